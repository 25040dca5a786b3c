// Another command run from a command's own typed parameters: its run entry called with the texts
// given, its answer handed on as it is (a dispatcher's options that belong to other commands).
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/cmd/kit/answer.hpp"
#include "engine/command.hpp"
#include "engine/error.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

// One text parameter of the call; an absent value leaves the key out.
struct TextArg {
    std::string_view key;
    std::optional<std::string> value;
};

// Runs the command's run entry directly (no availability check, no undo step of its own) with
// {key: text, ...} and answers what it answers.
std::expected<Answer, EngineError> call_with_texts(Session& session, const CommandSpec& command,
                                                   std::span<const TextArg> args);

}  // namespace brivok_engine::cmd::kit

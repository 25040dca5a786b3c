// Handing a call on: a command that ends by running another one with a value it found (XOPEN
// opens the file it found) and answers that command's result as it is.
#pragma once

#include <expected>
#include <string_view>

#include "engine/cmd/kit/answer.hpp"
#include "engine/error.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

// Runs `id` with the one text parameter {key: text}; its result, or its refusal, unchanged.
std::expected<Answer, EngineError> forward_text(Session& session, std::string_view id, std::string_view key,
                                                std::string_view text);

}  // namespace brivok_engine::cmd::kit

// Catalogue rows whose commands have not landed yet. Such a row is listed with its final id,
// label, menu path, aliases, parameter text and flags, so that the catalogue keeps its shape and
// order while the commands arrive one by one; its availability check refuses it with "not built
// yet" once a document is open (before that with the usual "no drawing open"), and its run
// function and machine factory, which the session never reaches past that check, refuse the
// same way. A command's issue replaces the row's machine, run function and check.
#pragma once

#include <algorithm>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The rows' run functions are defined here, so the JSON type must be complete; only the
// catalogue sources include this header.
#include "doc/json.hpp"
#include "engine/command.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"

namespace brivok_engine::cmd::draw::pending {

// "no drawing open" without a document, else "not built yet".
std::optional<std::string> enabled(const Session& session);
// `EngineError::unavailable` of the id with the reason `enabled` gives.
EngineError refusal(const Session& session, std::string_view id);

// A command id as a template argument, so that each row's functions know their id.
template <std::size_t N>
struct Id {
    char text[N];
    constexpr Id(const char (&s)[N]) { std::copy_n(s, N, text); }  // NOLINT: a literal is an id
    constexpr std::string_view view() const { return {text, N - 1}; }
};

template <Id id>
std::expected<Json, EngineError> run(Session& session, const Json&) {
    return std::unexpected(refusal(session, id.view()));
}

template <Id id>
std::expected<std::unique_ptr<Interactive>, EngineError> machine(Session& session) {
    return std::unexpected(refusal(session, id.view()));
}

// The row of a command that has not landed: undo flag set, not transparent, no shortcut.
template <Id id>
CommandSpec row(std::string_view label, std::vector<std::string_view> menu, std::vector<std::string_view> aliases,
                std::string_view params, bool interactive = true) {
    CommandSpec s;
    s.id = id.view();
    s.label = label;
    s.menu = std::move(menu);
    s.aliases = std::move(aliases);
    s.params = params;
    if (interactive) s.machine = &machine<id>;
    s.enabled = &enabled;
    s.run = &run<id>;
    s.undo = true;
    return s;
}

}  // namespace brivok_engine::cmd::draw::pending

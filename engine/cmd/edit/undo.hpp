// The undo and redo commands of the edit module: U, UNDO (count, marks, back, groups, Auto,
// Control), REDO and MREDO, with the machines UndoM and MredoM (edit/undo.cpp, edit/redo.cpp). They move snapshots between a
// document's undo and redo stacks and manage its marks, group and undo control
// (engine/doc_state.hpp); none of them records an undo step of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/command.hpp"
#include "engine/doc_state.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::edit {

// The parsed `mode` of UNDO.
enum class UndoMode : std::uint8_t { Count, Mark, Back, Begin, End, Auto, Control };
// "Count", "Mark", "Back", "Begin", "End", "Auto", "Control"
std::string_view undo_mode_name(UndoMode mode);

// `mode`: missing, null or blank text is Count; else trimmed and lower-cased one of count, mark,
// back, begin (or group), end, auto, control; anything else fails for `undo`.
std::expected<UndoMode, EngineError> read_mode(const Json& params);
// `count`: absent or null 1; a whole number, 0 read as 1 and above 1000 as 1000; anything else
// fails for the command id (a wrong count is never taken for one step).
std::expected<std::size_t, EngineError> read_count(std::string_view id, const Json& params);
// A three-way boolean: a JSON boolean; an integer (non-zero true); a text 1/y/on/yes/true or
// 0/n/no/off/false (trimmed, ASCII case ignored); anything else is not given.
std::optional<bool> on_param(const Json& params, std::string_view key);
// The refusal while undo is off.
EngineError undo_off();
// {"marks": UNDOMARKS, "message": message, "undoctl": UNDOCTL}
Json undo_state(const DocState& doc, std::string_view message);

// The UNDO options on one document, once the mode is read and a document is active.
std::expected<Json, EngineError> undo_in(DocState& doc, UndoMode mode, const Json& params);
// Up to `n` redo steps: {"message", "redone": [labels]}.
Json redo_in(DocState& doc, std::size_t n);

// ---- shared by the undo and redo commands ----

// The labels joined with ", ".
std::string joined(const std::vector<std::string>& labels);
// Cancels a running interactive command, as UNDO, REDO and MREDO do first.
void cancel_running(Session& session);
// Decimal digits with an optional leading "+", at least 1 (saturating); none for anything else.
std::optional<std::uint64_t> positive_integer(std::string_view text);

// UNDO and MREDO on their parameters as JSON, as their run functions and machines give them.
// UNDO, REDO and MREDO first cancel a running interactive command.
std::expected<Json, EngineError> undo_call(Session& session, const Json& params);
std::expected<Json, EngineError> mredo_call(Session& session, const Json& params);
std::expected<Json, EngineError> redo_steps(Session& session, std::size_t n);

// UNDO typed at the command line.
class UndoM final : public Interactive {
public:
    enum class State : std::uint8_t { Main, Auto, Control, Combine, Layer, BackConfirm };

    std::string name() const override { return "UNDO"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    // Echoes the run's message (or its error) and ends the command either way.
    static StepResult finish(Session& session, const std::expected<Json, EngineError>& result);

private:
    // While undo is off, the only question is the control option.
    State effective(const Session& session) const;
    State state_ = State::Main;
};

// MREDO typed at the command line.
class MredoM final : public Interactive {
public:
    std::string name() const override { return "MREDO"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
};

}  // namespace brivok_engine::cmd::edit

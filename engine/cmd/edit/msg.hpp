// The message texts of the edit commands, in one place: parameter messages (wrapped in
// `cmd::bad` of the command id) and the plain messages of machines (`kit::message`).
#pragma once

#include <string>
#include <string_view>

namespace brivok_engine::cmd::edit::msg {

// ---- undo and redo ----
inline constexpr std::string_view kUndoModes = "mode: count, mark, back, begin, end, auto or control";
inline constexpr std::string_view kUndoAutoOn = "`on` (true/false) is required for mode auto";
inline constexpr std::string_view kUndoControls = "control: all, none, one, combine or layer";
inline constexpr std::string_view kUndoOff =
    "Undo is turned off (UNDO Control None); UNDO Control All turns it on.";
// "UNDO {mode} needs UNDO Control All."
std::string undo_needs_all(std::string_view mode);
inline constexpr std::string_view kPositiveInteger = "Requires a positive integer.";
inline constexpr std::string_view kOnOrOff = "Enter ON or OFF.";
inline constexpr std::string_view kUndoControlChoice = "Enter All, None, One, Combine or Layer.";
inline constexpr std::string_view kYesOrNo = "Answer Yes or No.";

// ---- clipboard ----
inline constexpr std::string_view kClipboardEmpty = "Clipboard is empty.";

inline constexpr std::string_view kWindowCorners = "window needs 2 corners";

}  // namespace brivok_engine::cmd::edit::msg

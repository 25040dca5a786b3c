// The failure of a command, and every message template of the engine core in one place.
//
// `EngineError` is what a run function, a machine or a session operation returns when it fails.
// Its text form is its message; front ends print it as it is. The kinds, in their fixed order:
// unknown command, not available now, invalid parameters, no active document, a plain message,
// and an internal error (a fault caught by the session's guard; the drawing was restored).
//
// Code never formats a user-visible text inline: it calls one of the factories below, so that one
// breakpoint here sees every failure and tests compare whole texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/doc_fwd.hpp"

namespace brivok_engine {

class EngineError {
public:
    enum class Kind : std::uint8_t {
        UnknownCommand,  // id
        Unavailable,     // id, reason
        BadParams,       // id, message
        NoDocument,      //
        Message,         // text
        Internal,        // id, text
    };

    // "unknown command `{id}`"
    static EngineError unknown_command(std::string id);
    // "command `{id}` is not available right now: {reason}"
    static EngineError unavailable(std::string id, std::string reason);
    // "invalid parameters for `{id}`: {message}"
    static EngineError bad_params(std::string id, std::string message);
    // "no active document"
    static EngineError no_document();
    // the text as it is
    static EngineError message(std::string text);
    // "internal error in `{id}` (the drawing was kept as it was): {text}"
    static EngineError internal(std::string id, std::string text);
    // A failure of the document model becomes a plain message with its text. Defined with the
    // document model's error type.
    static EngineError from(const brivok_doc::DocError& error);

    Kind kind() const { return kind_; }
    // The command id (unknown command, unavailable, bad parameters, internal); empty otherwise.
    const std::string& id() const { return id_; }
    // The reason, the parameter message or the plain text; empty for no document.
    const std::string& detail() const { return detail_; }
    // The display text.
    std::string text() const;

    friend bool operator==(const EngineError&, const EngineError&) = default;

private:
    EngineError(Kind kind, std::string id, std::string detail)
        : kind_(kind), id_(std::move(id)), detail_(std::move(detail)) {}
    Kind kind_;
    std::string id_;
    std::string detail_;
};

// Message texts of the engine core: availability reasons, echoed lines and the parameter
// messages that run functions wrap in `EngineError::bad_params` or `EngineError::message`.
namespace msg {

// ---- availability reasons ----
inline constexpr std::string_view kNoDrawingOpen = "no drawing open";
inline constexpr std::string_view kNothingSelected = "nothing selected";
// A command typed with an apostrophe that may not run inside the one waiting for input.
inline constexpr std::string_view kNotTransparent = "it cannot be used transparently";

// ---- session echoes ----
inline constexpr std::string_view kCancel = "*Cancel*";
inline constexpr std::string_view kCommandPrompt = "Command:";
inline constexpr std::string_view kTooManyModifiers = "Too many point modifiers.";
inline constexpr std::string_view kNoSuchViewport = "No such viewport.";
inline constexpr std::string_view kNoSuchObject = "no such object";
inline constexpr std::string_view kInvalidPoint = "Invalid point.";
// "{handle}: the result has infinite or undefined coordinates; the drawing was kept as it was"
std::string non_finite(std::string_view handle);
// "object {handle}: a text may be at most {n} characters long, as a DWG file holds; the drawing
// was kept as it was"
std::string text_too_long(std::string_view handle, std::size_t most);
// "Internal error in {machine name}: {fault}" (a fault inside a machine's input)
std::string machine_fault(std::string_view machine, std::string_view fault);
// "No {snap display name} found for specified point."
std::string no_snap_found(std::string_view mode_name);
// "Angle Override: {angle text}"
std::string angle_override(std::string_view angle);

// ---- input limits (engine/input_limits.hpp) ----
// "parameters too large: {n} bytes (at most {max})"
std::string params_too_large(std::size_t bytes, std::size_t max);
// "line too long: {n} bytes (at most {max})"
std::string line_too_long(std::size_t bytes, std::size_t max);
// "too many entries on one line (more than {max})"
std::string too_many_entries(std::size_t max);
// A typed line whose bytes are not UTF-8 text: the drawing's texts are UTF-8.
inline constexpr std::string_view kLineNotUtf8 = "the line is not UTF-8 text";
// "script line {n}: {message}"
std::string script_line(std::size_t number, std::string_view message);

// ---- parameter readers ----
// "`{key}` ([x, y]) is required"
std::string point_required(std::string_view key);
// "`{key}` (number) is required"
std::string number_required(std::string_view key);
// "`{key}` ({what}) is required": the message of a parameter of the wrong type or range, present
// or not.
std::string required(std::string_view key, std::string_view what);
// "a whole number of {min} or more"
std::string whole_from(std::uint64_t min);
// "`{key}` must be positive" or "`{key}` must be zero or positive"
std::string must_be_positive(std::string_view key, bool zero_allowed);
// "`{key}` must be an array of object handles, got {json}"
std::string handles_not_array(std::string_view key, std::string_view json);
std::string handles_not_array(std::string_view json);  // of `handles`
// "`{key}`: {json} is not an object handle (a hex string such as "1A2")"
std::string not_a_handle(std::string_view key, std::string_view json);
// "`{key}` is larger than {mb} MB"
std::string text_too_large(std::string_view key, std::uint64_t mb);
// "`{key}` must be a file path"
std::string must_be_path(std::string_view key);
inline constexpr std::string_view kGivenText = "the given text";

// ---- symbols ----
// The refusal of the host drawing's own use or change of a symbol that belongs to an external
// reference (brivok_doc::tables::xref_dependent): "`{name}` is an xref-dependent {word}"; none for
// a symbol of the drawing's own.
std::optional<std::string> xref_refusal(std::string_view word, std::string_view name);

// ---- system variables (invalid parameters of `setvar`) ----
// "{NAME} is read-only"
std::string read_only(std::string_view name);
// "invalid value for {NAME}"
std::string invalid_value(std::string_view name);
// "invalid value for {NAME} (expected {values})": a variable with a range or a set of values
// names them, for example "a whole number from 0 to 8".
std::string invalid_value(std::string_view name, std::string_view values);
// The values of a whole-number range as messages name them: "0 or 1", "0, 1 or 2", else
// "a whole number from {min} to {max}".
std::string whole_numbers(std::int64_t min, std::int64_t max);
// The values of a variable naming a current record: "the name of a {word} of the drawing".
std::string record_of_drawing(std::string_view word);
// "unknown variable `{name}`"
std::string unknown_variable(std::string_view name);

// ---- files ----
// "{path}: {reason}" (a file that can't be read or written, with the system's text); the path
// as `brivok_base::quote::text` shows it, and the reason alone for an empty path.
std::string path_error(std::string_view path, std::string_view reason);

// ---- alias file ----
// "more than {n} aliases; the rest are skipped"
std::string too_many_aliases(std::size_t limit);

}  // namespace msg

}  // namespace brivok_engine

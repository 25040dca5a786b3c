/*
 * Builds the engine's failures and message texts. The factories store a kind with the raw id and
 * detail, and the display text is put together only when text() is called, so callers can still
 * test the parts. The msg functions return finished strings, some of them fragments meant to be
 * placed inside others. Nothing here keeps state.
 */
#include "engine/error.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"
#include "doc/error.hpp"
#include "doc/tables/name.hpp"

namespace brivok_engine {

namespace quote = brivok_base::quote;

EngineError EngineError::unknown_command(std::string id) {
    return EngineError(Kind::UnknownCommand, std::move(id), {});
}

EngineError EngineError::unavailable(std::string id, std::string reason) {
    return EngineError(Kind::Unavailable, std::move(id), std::move(reason));
}

EngineError EngineError::bad_params(std::string id, std::string message) {
    return EngineError(Kind::BadParams, std::move(id), std::move(message));
}

// Both strings stay empty, as the kind alone decides the text.
EngineError EngineError::no_document() { return EngineError(Kind::NoDocument, {}, {}); }

// The id is left empty, so text() returns the given words with nothing around them.
EngineError EngineError::message(std::string text) {
    return EngineError(Kind::Message, {}, std::move(text));
}

EngineError EngineError::internal(std::string id, std::string text) {
    return EngineError(Kind::Internal, std::move(id), std::move(text));
}

// Only the document error's text survives; its own kind can't be told from the result.
EngineError EngineError::from(const brivok_doc::DocError& error) { return message(error.message()); }

// Ids are quoted through quote::text, while details go in as they are, so a detail holding outside
// input must be quoted by whoever builds it. The switch has no default; the return after it covers
// a value outside the enum.
std::string EngineError::text() const {
    switch (kind_) {
        case Kind::UnknownCommand: return fmt::format("unknown command `{}`", quote::text(id_));
        case Kind::Unavailable:
            return fmt::format("command `{}` is not available right now: {}", quote::text(id_), detail_);
        case Kind::BadParams: return fmt::format("invalid parameters for `{}`: {}", quote::text(id_), detail_);
        case Kind::NoDocument: return "no active document";
        case Kind::Message: return detail_;
        case Kind::Internal:
            return fmt::format("internal error in `{}` (the drawing was kept as it was): {}", quote::text(id_),
                               detail_);
    }
    return detail_;
}

namespace msg {

std::string machine_fault(std::string_view machine, std::string_view fault) {
    return fmt::format("Internal error in {}: {}", machine, fault);
}

std::string text_too_long(std::string_view handle, std::size_t most) {
    return fmt::format("object {}: a text may be at most {} characters long, as a DWG file holds; the drawing was "
                       "kept as it was",
                       handle, most);
}

std::string non_finite(std::string_view handle) {
    return fmt::format(
        "object {}: the result has infinite or undefined coordinates; the drawing was kept as it was", handle);
}

std::string no_snap_found(std::string_view mode_name) {
    return fmt::format("No {} found for specified point.", mode_name);
}

std::string angle_override(std::string_view angle) {
    return fmt::format("Angle Override: {}", angle);
}

std::string point_required(std::string_view key) {
    return fmt::format("`{}` ([x, y]) is required", key);
}

std::string number_required(std::string_view key) {
    return fmt::format("`{}` (number) is required", key);
}

// The second argument is a description, often a fragment: key `count` with whole_from(1) gives
// "`count` (a whole number of 1 or more) is required".
std::string required(std::string_view key, std::string_view what) {
    return fmt::format("`{}` ({}) is required", key, what);
}

// A fragment, not a sentence; it needs a message such as required around it.
std::string whole_from(std::uint64_t min) { return fmt::format("a whole number of {} or more", min); }

std::string must_be_positive(std::string_view key, bool zero_allowed) {
    return fmt::format("`{}` must be {}", key, zero_allowed ? "zero or positive" : "positive");
}

// The JSON is the caller's own input and is quoted; the key is inserted as it is.
std::string handles_not_array(std::string_view key, std::string_view json) {
    return fmt::format("`{}` must be an array of object handles, got {}", key, quote::text(json));
}

std::string handles_not_array(std::string_view json) { return handles_not_array("handles", json); }

std::string not_a_handle(std::string_view key, std::string_view json) {
    return fmt::format("`{}`: {} is not an object handle (a hex string such as \"1A2\")", key, quote::text(json));
}

std::string params_too_large(std::size_t bytes, std::size_t max) {
    return fmt::format("parameters too large: {} bytes (at most {})", bytes, max);
}

std::string line_too_long(std::size_t bytes, std::size_t max) {
    return fmt::format("line too long: {} bytes (at most {})", bytes, max);
}

std::string too_many_entries(std::size_t max) { return fmt::format("too many entries on one line (more than {})", max); }

// Wraps a message that is already complete, so the number is added once, at the outermost level.
std::string script_line(std::size_t number, std::string_view message) {
    return fmt::format("script line {}: {}", number, message);
}

// The size is given in megabytes already; no conversion from bytes happens here.
std::string text_too_large(std::string_view key, std::uint64_t mb) {
    return fmt::format("`{}` is larger than {} MB", key, mb);
}

std::string must_be_path(std::string_view key) { return fmt::format("`{}` must be a file path", key); }

std::string read_only(std::string_view name) { return fmt::format("{} is read-only", name); }

// An empty result means the name is not xref-dependent and the caller may go on; a text is the
// reason to stop. The word for the kind of symbol comes first and the name second, and swapping
// the two would still compile.
std::optional<std::string> xref_refusal(std::string_view word, std::string_view name) {
    if (!brivok_doc::tables::xref_dependent(name)) return std::nullopt;
    return fmt::format("`{}` is an xref-dependent {}", quote::text(name), word);
}

std::string invalid_value(std::string_view name) { return fmt::format("invalid value for {}", name); }

// The values are a ready fragment: with whole_numbers(0, 2) the ending reads "(expected 0, 1 or
// 2)".
std::string invalid_value(std::string_view name, std::string_view values) {
    return fmt::format("invalid value for {} (expected {})", name, values);
}

std::string record_of_drawing(std::string_view word) { return fmt::format("the name of a {} of the drawing", word); }

// Ranges of two or three values are spelled out and others are given by their ends: 1 and 2 give
// "1 or 2", 3 and 5 give "3, 4 or 5", 3 and 6 give "a whole number from 3 to 6".
std::string whole_numbers(std::int64_t min, std::int64_t max) {
    if (max == min + 1) return fmt::format("{} or {}", min, max);
    if (max == min + 2) return fmt::format("{}, {} or {}", min, min + 1, max);
    return fmt::format("a whole number from {} to {}", min, max);
}

std::string unknown_variable(std::string_view name) { return fmt::format("unknown variable `{}`", quote::text(name)); }

std::string path_error(std::string_view path, std::string_view reason) {
    // An empty path names nothing to show.
    if (path.empty()) return std::string(reason);
    return fmt::format("{}: {}", quote::path(path), reason);
}

std::string too_many_aliases(std::size_t limit) {
    return fmt::format("more than {} aliases; the rest are skipped", limit);
}

}  // namespace msg

}  // namespace brivok_engine

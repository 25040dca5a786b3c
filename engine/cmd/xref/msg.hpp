// The texts of the external-reference commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/quote.hpp"

namespace brivok_engine::cmd::xref::msg {

// A name or pattern the user gave, and a path, as messages show them.
inline std::string q(std::string_view s) { return brivok_base::quote::text(s); }
// Messages write their own quotation marks around a q() result but place a qpath() result bare, so
// a new message has to follow the same split.
inline std::string qpath(std::string_view s) { return brivok_base::quote::path(s); }

// ---- loading outcomes ----
inline constexpr std::string_view kNoSuchXref = "no such xref";
// These texts have no capital and no full stop because they serve as details inside longer
// messages. not_loaded("A", kNotAnXref) gives: Xref "A" not loaded: not an xref.
inline constexpr std::string_view kNotAnXref = "not an xref";
inline constexpr std::string_view kNestedTooDeeply = "xrefs are nested too deeply";
inline constexpr std::string_view kCircular = "circular reference";
inline constexpr std::string_view kTooManyFiles = "too many referenced files";
inline constexpr std::string_view kNoFormats = "file formats are not available in this build";
inline std::string file_not_found(std::string_view path) { return fmt::format("{}: file not found", qpath(path)); }
// The number is printed as given, with no conversion from bytes: too_large(64) reads "the file is
// larger than 64 MB".
inline std::string too_large(std::uint64_t mib) { return fmt::format("the file is larger than {} MB", mib); }
inline std::string too_many_objects(std::uint64_t n) { return fmt::format("more than {} objects", n); }
// The result is itself a detail without a full stop, so it can be wrapped again by not_loaded() or
// by another nested_failed() for a deeper level.
inline std::string nested_failed(std::string_view name, std::string_view detail) {
    return fmt::format("nested xref \"{}\" not loaded: {}", name, detail);
}
inline std::string read_warning(std::string_view path, std::string_view text) {
    return fmt::format("{}: warning: {}", qpath(path), text);
}
inline std::string loaded(std::string_view name, std::string_view from) {
    return fmt::format("\"{}\" loaded from {}.", name, from);
}
// Adds the closing full stop itself; a detail that ended in one would show two.
inline std::string not_loaded(std::string_view name, std::string_view detail) {
    return fmt::format("Xref \"{}\" not loaded: {}.", name, detail);
}

// ---- listing ----
inline constexpr std::string_view kNoXrefs = "No xrefs are attached.";
inline std::string total(std::size_t n) { return fmt::format("Total xref(s): {}", n); }

// ---- attaching ----
inline constexpr std::string_view kPathRequired = "`path` is required";
// Used when the value can't be read as one or two factors. kScaleZero covers factors that were
// read but are zero, infinite or not a number.
inline constexpr std::string_view kScaleShape = "`scale` must be a number or [x, y]";
inline constexpr std::string_view kScaleZero = "scale must be a non-zero number";
inline std::string invalid_name(std::string_view n) { return fmt::format("\"{}\" is not a valid xref name", q(n)); }
inline std::string block_exists(std::string_view n) { return fmt::format("a block named \"{}\" already exists", q(n)); }
inline std::string other_file(std::string_view n) {
    return fmt::format("an xref named \"{}\" is already attached from another file", q(n));
}
// The detail comes last and no full stop is added, unlike not_loaded(), which makes a whole
// sentence.
inline std::string cannot_attach(std::string_view path, std::string_view detail) {
    return fmt::format("{} can't be attached: {}", qpath(path), detail);
}

// ---- -XREF ----
inline std::string unknown_option(std::string_view o) { return fmt::format("unknown option \"{}\"", q(o)); }
// This wording is the detail of an error, as named() returns it. no_match_echo() is the full
// sentence that the typed path option shows directly.
inline std::string no_match(std::string_view p) { return fmt::format("no xref matches \"{}\"", q(p)); }
inline std::string no_match_echo(std::string_view p) { return fmt::format("No xref matches \"{}\".", q(p)); }
inline std::string bound(std::string_view n) { return fmt::format("Xref \"{}\" bound.", q(n)); }
inline std::string detached(std::string_view n) { return fmt::format("Xref \"{}\" detached.", q(n)); }
inline std::string unloaded(std::string_view n) { return fmt::format("Xref \"{}\" unloaded.", q(n)); }
// Shared by the option prompt of -XREF and the type prompt of XBIND.
inline constexpr std::string_view kInvalidKeyword = "Invalid option keyword.";

// ---- binding ----
inline std::string no_xref(std::string_view n) { return fmt::format("no xref \"{}\"", q(n)); }
inline std::string is_not_xref(std::string_view n) { return fmt::format("\"{}\" is not an xref", q(n)); }
inline std::string xref_not_loaded(std::string_view n) { return fmt::format("xref \"{}\" is not loaded", q(n)); }
// The limit of 255 bytes is written into the text, so a change to the limit in the binding code
// needs a change here too. The same holds for the 10000 in names_exhausted().
inline std::string bound_too_long(std::string_view n) {
    return fmt::format("the bound name of \"{}\" would be longer than 255 bytes", q(n));
}
inline std::string names_exhausted(std::string_view n) {
    return fmt::format("no free bound name for \"{}\" (10000 numbers taken)", q(n));
}

// ---- XBIND ----
inline constexpr std::string_view kTypeRequired = "`type` must be block, dimstyle, layer, linetype or style";
inline constexpr std::string_view kNamesRequired = "`names` is required";
inline constexpr std::string_view kBlocksTooDeep = "blocks are nested too deeply";
inline constexpr std::string_view kKindRefused =
    "only blocks, dimension styles, layers, linetypes and text styles can be bound";
inline std::string no_dependent(std::string_view p) {
    return fmt::format("no xref-dependent symbol matches \"{}\"", q(p));
}
inline std::string not_dependent(std::string_view n) { return fmt::format("\"{}\" is not an xref-dependent name", q(n)); }
inline std::string no_symbol(std::string_view n) { return fmt::format("no symbol \"{}\"", q(n)); }
// Takes the count as it is and handles singular and plural with "(s)", so 0, 1 and 5 all read
// correctly.
inline std::string symbols_bound(std::size_t n) { return fmt::format("{} symbol(s) bound.", n); }

// ---- XOPEN ----
inline constexpr std::string_view kNotXrefSelected = "the selected object is not an xref";

}  // namespace brivok_engine::cmd::xref::msg

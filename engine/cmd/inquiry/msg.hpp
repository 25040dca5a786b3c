// The message texts of the inquiry commands, in one place: parameter messages (wrapped in
// `cmd::bad` of the command id).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::inquiry::msg {

// The warning of a drawing whose extents leave out blocks nested too deep; the picture writers
// say the same of what they draw.
inline constexpr std::string_view kNestingCut =
    "blocks nest more than 16 levels deep: the deeper levels are not counted in the extents";

// "`{key}` must be a string"
std::string must_be_string(std::string_view key);
inline constexpr std::string_view kWindowCorners = "`window` must be two corner points [[x0, y0], [x1, y1]]";
inline constexpr std::string_view kCrossingBool = "`crossing` must be true or false";

// "`space` must be current, model, all or a layout name, got {given}" (the value as JSON)
std::string space_words(std::string_view given);
// "`object`: {given} is not an object handle"
std::string not_an_object_handle(std::string_view given);

// ---- counting ----
// "Block {name}: {count} in {scope} ({nested} nested)." (no parentheses for 0 nested)
std::string block_count(std::string_view name, std::uint64_t count, std::string_view scope, std::uint64_t nested);
// "{kind}: {n} like the selected one in {scope}."
std::string like_count(std::string_view kind, std::size_t n, std::string_view scope);
// "No block references in {scope}."
std::string no_references(std::string_view scope);
// "Block references in {scope}:"
std::string references_in(std::string_view scope);
// "\n  {name}: {n} ({nested} nested)" (no parentheses for 0 nested)
std::string count_line(std::string_view name, std::uint64_t n, std::uint64_t nested);
// "\n  Total: {total}"
std::string total_line(std::uint64_t total);
inline constexpr std::string_view kPartialCounts = "\n  (nesting too large: counts are partial)";
// "no object with handle {hex}"
std::string no_object(std::string_view hex);
// "a {kind} can't be counted by shape"
std::string no_shape(std::string_view kind);
// "no layout named \"{name}\""
std::string no_layout(std::string_view name);
// "layout {name}"
std::string layout_scope(std::string_view name);
// "Table of {rows} block(s) inserted."
std::string table_inserted(std::size_t rows);
// "\nOnly the first {rows} of {names} block names fit in a table."
std::string table_cut(std::size_t rows, std::size_t names);

}  // namespace brivok_engine::cmd::inquiry::msg

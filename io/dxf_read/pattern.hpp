// Built-in hatch pattern names, whose inch lines a hatch refers to by name instead of carrying
// them: a hatch read with other lines under such a name (the metric sizes, a pattern file's own
// version) keeps the lines its file stored.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "doc/pattern_line.hpp"
#include "geom/vec.hpp"

namespace brivok_io::dxf_read {

// Whether the lines, in pattern space, are the built-in inch lines of the name (each number to
// within a millionth of its size); false for a name that is no built-in pattern.
bool builtin_lines(std::string_view name, std::span<const brivok_doc::PatternLine> lines);

// Where the first line of the built-in pattern of the name starts, in pattern space; none for a
// name that is no built-in pattern or one without lines.
std::optional<brivok_geom::Vec2> builtin_first_origin(std::string_view name);

}  // namespace brivok_io::dxf_read

// The text of a dimension built from its measurement: the value in the style's units with its
// prefix, the style's prefix-and-suffix pattern, tolerances or limits, alternate units, the
// user's text and the inspection label. The result is MTEXT: stacked tolerances and limits,
// their height and alignment are format codes that the dimension geometry lays out.
#pragma once

#include <string>
#include <string_view>

namespace brivok_doc::entity {
struct Dimension;
}
namespace brivok_doc::tables {
struct DimStyle;
}

namespace brivok_render::dim {

// The value a dimension's text shows before it is rounded, from its measurement (see
// `measured_value`) and its effective style: a length by the style's length factor, an angle of
// the angular kinds as measured, in radians. Files store this value as the measurement.
double shown_value(double measurement, const brivok_doc::entity::Dimension& dimension,
                   const brivok_doc::tables::DimStyle& style);

// The MTEXT text of a linear, radial or arc-length dimension: measurement in drawing units (not
// negative), the dimension, its effective style (overrides applied) and a value prefix ("%%c"
// for diameters, "R" for radii, the arc symbol for arc lengths, else empty).
std::string linear_text(double measurement, const brivok_doc::entity::Dimension& dimension,
                        const brivok_doc::tables::DimStyle& style, std::string_view prefix);

// The value inside a prefix-and-suffix pattern: every "<>" replaced by it, or the value followed
// by the pattern when it holds no "<>".
std::string post(std::string_view pattern, std::string_view value);

// The alternate value inside its pattern: every "[]" replaced by it; a pattern without "[]" is
// read as `post` reads one.
std::string alt_post(std::string_view pattern, std::string_view value);

// The "\H" height factor of stacked tolerances: scale / 0.7 (stacks are drawn at 0.7 of the
// height) with four decimals, trailing zeros dropped, then "x"; a scale that is not finite and
// above zero counts as 1.
std::string tol_height_code(double scale);

// The text with the dimension's inspection label and rate around it, joined by two blanks
// (empty parts left out); unchanged without an inspection mark.
std::string inspected(std::string_view text, const brivok_doc::entity::Dimension& dimension);

// The plain characters of a dimension text: MTEXT codes removed, percent codes decoded.
std::string decode_value(std::string_view text);

}  // namespace brivok_render::dim

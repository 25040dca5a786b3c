// The built-in stroke font "Brivok Stroke": single-stroke glyphs drawn for this project. Every
// character advances 0.9 text heights (the drawing extents rely on that), capitals are one text
// height tall, lower-case letters two thirds, descenders reach a third below the baseline.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "geom/vec.hpp"

namespace brivok_fonts::internal::stroke_font {

using Strokes = std::vector<std::vector<brivok_geom::Vec2>>;

// In text heights.
inline constexpr double kAdvance = 0.9;
inline constexpr double kDescent = 1.0 / 3.0;

// The strokes of a character in text heights, x from the pen position and y up from the baseline;
// null when the font has no glyph for it.
const Strokes* glyph(char32_t c);
// A letter with combining marks that no character of the font stands for, drawn as the font
// draws its accented letters: a glyph number of kMadeBase or above for glyph(), or none when the
// font lacks the letter or every one of the marks. Marks it has no strokes for are left out.
inline constexpr char32_t kMadeBase = 0x110000;  // past every Unicode character
std::optional<char32_t> compose(char32_t base, std::u32string_view marks);
// Drawn for a character the font lacks: an empty box.
const Strokes& missing();

}  // namespace brivok_fonts::internal::stroke_font

// Single-line text: placement with every alignment, and line measurement.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "fonts/shaped.hpp"
#include "fonts/text_font.hpp"

namespace brivok_fonts {

// The values are those of the DXF alignment groups 72 and 73.
enum class TextHAlign : std::uint8_t { Left = 0, Center = 1, Right = 2, Aligned = 3, Middle = 4, Fit = 5 };
enum class TextVAlign : std::uint8_t { Baseline = 0, Bottom = 1, Middle = 2, Top = 3 };

struct TextPlacement {
    std::optional<Vec2> align_point;
    Vec2 insert;
    double height = 1.0;       // capital height, drawing units
    double rotation = 0.0;     // radians
    double width_factor = 1.0;
    double oblique = 0.0;      // radians, slant to the right
    bool backwards = false;    // mirrored in x
    bool upside_down = false;  // mirrored in y
    TextVAlign valign = TextVAlign::Baseline;
    TextHAlign halign = TextHAlign::Left;
};

// The line of text (percent control codes decoded) in drawing coordinates. A height that is not
// a positive finite number counts as 1, a width factor likewise, a non-finite oblique or rotation
// as 0; obliques are limited to ±85 degrees. The anchor is the alignment point when one is given
// and the alignment is not left-baseline, else the insertion point. Aligned and fit run from the
// insertion point to the alignment point (aligned scales the height with the width, fit only the
// width); without a distinct alignment point they fall back to left-baseline. Out-of-range
// alignment values count as left and baseline. A face that cannot be read draws with the stroke
// font.
Shaped place(const TextFont& font, std::string_view text, const TextPlacement& placement);

// The advance width of a line in the stroke font: 0.9 × height × width factor per character
// after the control codes are decoded.
double line_width(std::string_view text, double height, double width_factor);

namespace ttf {

// The advance width of a line in a TrueType/OpenType font; none for the stroke font or a face
// that cannot be read.
std::optional<double> width(const TextFont& font, std::string_view text, double height, double width_factor);

}  // namespace ttf
}  // namespace brivok_fonts

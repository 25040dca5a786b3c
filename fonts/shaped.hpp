// A laid-out text in drawing coordinates: the strokes of the stroke font and of decorations
// (underlines, overlines, stack bars), the outline of each TrueType/OpenType glyph as closed
// contours, and for glyphs that show a known character their placement, so that PDF output can
// write them as real text. A glyph's axes are one em long: a writer that uses them as its text
// matrix sets the font size to 1.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fonts/ttf_face.hpp"
#include "geom/vec.hpp"

namespace brivok_fonts {

using brivok_geom::Vec2;

// The character value of a glyph that stands for no single character.
inline constexpr std::uint32_t kNoCharacter = 0xFFFFFFFF;

struct TextGlyph {
    std::shared_ptr<const FontBytes> font;  // the face's shared bytes
    std::uint32_t face = 0;                 // face index within them
    std::uint64_t outline = 0;              // index of its outline in the same Shaped
    Vec2 origin;                            // the glyph's origin on the baseline
    Vec2 x_axis;                            // image of one em along the glyph's x axis
    Vec2 y_axis;                            // image of one em along its y axis
    std::uint32_t character = kNoCharacter; // Unicode scalar value
    std::array<std::uint32_t, 2> more{};    // further characters of a ligature; 0: none
    std::uint16_t glyph = 0;                // glyph id in the face
    std::uint8_t spaces_before = 0;         // spaces and tabs just before it on its line (at most 255)
};

struct Shaped {
    std::vector<std::vector<Vec2>> strokes;                // open polylines
    std::vector<std::vector<std::vector<Vec2>>> outlines;  // per glyph: closed contours (first point repeated)
    std::vector<TextGlyph> glyphs;                         // in ascending outline index
    double advance = 0.0;                                  // advance width, drawing units

    // The text with every point mapped by f; each glyph's origin is mapped and its axes become
    // f(origin + axis) − f(origin), which is exact for the affine maps callers use.
    Shaped map(const std::function<Vec2(Vec2)>& f) const;
    bool empty() const { return strokes.empty() && outlines.empty(); }
};

}  // namespace brivok_fonts

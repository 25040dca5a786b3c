// From shaped clusters to placed glyphs and then to drawing coordinates. A line is built in its
// own frame (x along the baseline from the line's left edge, y up from the baseline, drawing
// units); emission maps that frame through an affine transform into a Shaped.
#pragma once

#include <cstdint>
#include <vector>

#include "fonts/internal/shaper.hpp"
#include "fonts/shaped.hpp"
#include "geom/bounds.hpp"
#include "geom/mat.hpp"

namespace brivok_fonts::internal {

using brivok_geom::Bounds2;
using brivok_geom::Mat3;
using brivok_geom::Vec2;

struct Placed {
    const LoadedFace* face = nullptr;  // null: the stroke font
    std::uint32_t glyph = 0;           // glyph id, or the character drawn by the stroke font
    char32_t ch = kNoChar;
    std::array<char32_t, 2> more{};  // further characters of a ligature; 0: none
    Vec2 origin;
    double em = 1.0;     // drawing units per em; the text height for the stroke font
    double wf = 1.0;     // width factor
    double shear = 0.0;  // tan(oblique)
    int color = -1;
    std::uint8_t spaces_before = 0;  // spaces and tabs just before it on its line (at most 255)
};

struct Deco {
    Vec2 a, b;
    int color = -1;
};

// Glyphs and decorations that travel together (an MTEXT stack, a whole line).
struct Placement {
    std::vector<Placed> glyphs;
    std::vector<Deco> decos;
};

struct TabStopRec {
    double pos = 0.0;       // from the line frame's x = 0
    std::uint8_t kind = 0;  // 0 left, 1 centre, 2 right, 3 decimal
};

struct LineSpec {
    double start_x = 0.0;
    const std::vector<TabStopRec>* tabs = nullptr;  // ascending
    double default_tab = 4.0;                       // interval of the stops past the last one
    int justify = 0;                                // 0 none, 1 stretch spaces, 2 stretch every gap
    double justify_extra = 0.0;                     // width to spread
    const std::vector<Placement>* objects = nullptr;  // inline objects by index, their width = advance
};

struct LineOut {
    Placement placement;
    double end_x = 0.0;     // after the last cluster that is not white space
    double advance_x = 0.0; // after the last cluster
    double cap = 0.0;       // largest capital height on the line (0 when empty)
    double descent = 0.0;   // largest descent below the baseline (positive)
};

// Descent of a style below the baseline, positive.
double style_descent(const StyleRec& st);

// The line of clusters [begin, end) of a paragraph.
void build_line(const ShapedPara& para, const std::vector<Atom>& atoms, const std::vector<StyleRec>& styles,
                std::size_t begin, std::size_t end, const LineSpec& spec, LineOut& out);

// The number of gaps justification spreads over for [begin, end): spaces between the first and
// the last visible cluster (mode 1) or gaps between visible clusters (mode 2).
std::size_t count_gaps(const ShapedPara& para, std::size_t begin, std::size_t end, int mode);

// Appends placed glyphs and decorations, shifted by offset and mapped by m, to a Shaped, and
// grows bounds by every point written.
void emit(const Placement& p, Vec2 offset, const Mat3& m, Shaped& out, Bounds2& bounds);
void emit_glyph(const Placed& g, Vec2 offset, const Mat3& m, Shaped& out, Bounds2& bounds);
// The points emit_glyph and emit_deco would add to the bounds, added, and nothing drawn.
void glyph_bounds(const Placed& g, Vec2 offset, const Mat3& m, Bounds2& bounds);
void deco_bounds(const Deco& d, Vec2 offset, const Mat3& m, Bounds2& bounds);
void emit_deco(const Deco& d, Vec2 offset, const Mat3& m, Shaped& out, Bounds2& bounds);

}  // namespace brivok_fonts::internal

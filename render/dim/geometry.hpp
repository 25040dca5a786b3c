// DimGeometry: everything drawn for one dimension (dimension lines and arcs, extension lines,
// arrowheads and ticks, leaders, centre marks, jogs, inspection frames and the laid-out text),
// computed from a dimension record and a dimension style. A plain value that refers to no
// drawing: the caller looks the style and the text font up and passes them in.
//
// The display-list drawing of dimensions, the object snaps, the dimension commands' previews and
// the DXF writer's anonymous dimension blocks all start from dim::dimension_geometry_with.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fonts/shaped.hpp"
#include "fonts/text_font.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {
struct Dimension;
}
namespace brivok_doc::tables {
struct DimStyle;
}

namespace brivok_render {

using brivok_geom::Vec2;

// The pen of a line: the dimension line's (dimension lines and arcs, arrowhead outlines, ticks,
// leaders, jogs, frames) or the extension lines' (extension lines, centre marks).
enum class LineRole : std::uint8_t { Dim = 0, Ext = 1 };

// The text settings a dimension is built with, from its style's text style.
struct DimTextSettings {
    brivok_fonts::TextFont font;  // the stroke font by default
    double height = 0.0;          // fixed text height of the text style; 0 when not fixed
    double width_factor = 1.0;
    double oblique = 0.0;         // radians
    // Whether the text's glyphs are laid out (text_outlines, text_fills, glyphs); false for a
    // caller that needs only where the text goes and how it reads.
    bool glyphs = true;
    // Whether plain_text is made; false for a caller that reads only the lines and the text as
    // built: without glyphs, decoding the text is about a tenth of a dimension's cost.
    bool plain = true;
    // The largest deviation of the chords of dimension arcs and round arrowheads from the true
    // curve, drawing units; 0 (or anything not finite and above 0) keeps the geometry's own rule
    // (arcs at 0.001 × radius, round arrowheads 24 chords). A display list passes its own chord
    // tolerance, so that a dimension's arcs are as smooth as the arcs drawn beside it.
    double chord_tolerance = 0.0;
};

// The circular arc a line of points follows: counter-clockwise from `start` to `end` (radians in
// [0, 2π); equal angles: the whole circle).
struct DimArc {
    Vec2 center;
    double radius = 0.0;
    double start = 0.0;
    double end = 0.0;

    friend bool operator==(const DimArc&, const DimArc&) = default;
};

struct DimGeometry {
    std::vector<std::vector<Vec2>> lines;               // every stroke, at least 2 points each
    std::vector<LineRole> roles;                        // one per line
    // One per line: the arc its points follow (dimension arcs, and what a cut leaves of them), so
    // that a writer can store a true arc where the points only stand for one.
    std::vector<std::optional<DimArc>> arcs;
    std::vector<std::array<Vec2, 3>> fills;             // solid parts of arrowheads
    std::vector<std::vector<Vec2>> text_outlines;       // stroke polylines of the text
    std::vector<std::vector<std::vector<Vec2>>> text_fills;  // glyph contour sets of the text
    std::vector<brivok_fonts::TextGlyph> glyphs;        // placed glyphs; `outline` indexes text_fills
    std::string plain_text;                             // MTEXT codes removed, %% codes decoded
    std::string text;                                   // as built, with MTEXT codes
    std::vector<std::size_t> ext2_lines;                // lines of the second extension line
    Vec2 text_pos;                                      // middle-centre point of the text
    double text_rotation = 0.0;                         // radians
    double text_height = 0.0;

    // Appends a line of at least 2 points with the role (shorter ones are dropped).
    void dim(std::vector<Vec2> line);
    // A dimension line that follows the arc, its points from start to end.
    void dim_arc(const DimArc& arc, std::vector<Vec2> line);
    void ext(std::vector<Vec2> line);
    // An extension line; the second one's index goes into ext2_lines.
    void ext_n(std::optional<std::vector<Vec2>> line, bool second);
    // Removes every part of the selected lines inside the circle: which 0 the Dim lines, 1 the Ext
    // lines, 2 all. Nothing happens unless the radius is finite and > 0 and the centre finite. The
    // pieces of a line that follows an arc follow that arc between their own ends.
    void cut(Vec2 center, double radius, std::uint8_t which);
};

namespace dim {

// The geometry of a dimension with a style (the record's overrides are applied here) and the
// caller's dimension scale (used when the style's own scale is not finite and > 0). Never fails:
// degenerate input draws less.
DimGeometry dimension_geometry_with(const brivok_doc::entity::Dimension& dimension,
                                    const brivok_doc::tables::DimStyle& style, double scale,
                                    const DimTextSettings& settings);
// The same with the default text settings (the stroke font).
DimGeometry dimension_geometry(const brivok_doc::entity::Dimension& dimension,
                               const brivok_doc::tables::DimStyle& style, double scale);

}  // namespace dim
}  // namespace brivok_render

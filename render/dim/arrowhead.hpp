// Arrowheads of dimension and leader lines: the twenty built-in kinds, named after the arrow
// blocks that dimension styles and DXF files store ("_ClosedBlank"), and the geometry of one
// arrowhead at a tip, in a direction and at a size. The geometry is plain 2D data in the caller's
// coordinates (strokes and filled triangles); the caller gives it its pens. Dimension geometry,
// leaders and the DXF writer's dimension blocks all draw arrowheads through dim::arrowhead.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "geom/vec.hpp"

namespace brivok_render {

using brivok_geom::Vec2;

class Arrowhead {
public:
    enum Value : std::uint8_t {
        ClosedFilled, ClosedBlank, Closed, Dot, DotSmall, DotBlank, Oblique, ArchTick, Open, Open90,
        Open30, Origin, Origin2, Small, BoxFilled, BoxBlank, DatumFilled, DatumBlank, Integral, None,
    };
    static constexpr std::size_t kCount = 20;

    constexpr Arrowhead(Value v = ClosedFilled) : v_(v) {}  // NOLINT: a value is its kind
    constexpr operator Value() const { return v_; }          // NOLINT: usable in switch and comparisons

    // The kind an arrow block name stands for: white space trimmed, every character but ASCII
    // letters and digits dropped, letters folded ("_Open90", "right angle", "Closed-Blank"). An
    // empty or unknown name is ClosedFilled.
    static Arrowhead parse(std::string_view name);
    // Whether the name stands for a built-in arrow, as parse reads it ("_Dot", "right angle"), the
    // closed filled one included when named ("_ClosedFilled", "filled"); false for an empty or
    // unknown name.
    static bool is_builtin_name(std::string_view name);

private:
    Value v_;
};

// One arrowhead: open strokes (a closed outline repeats its first point) and filled triangles,
// three points each.
struct ArrowGeom {
    std::vector<std::vector<Vec2>> lines;
    std::vector<Vec2> fill;

    friend bool operator==(const ArrowGeom&, const ArrowGeom&) = default;
};

namespace dim {

// The arrowhead with its tip at `tip`, pointing along `dir` (from its base towards the tip; unit
// length expected, not normalised here). A zero or non-finite direction counts as (1, 0); the
// size is |size|, 0 when not finite. Round kinds are cut into chords at `tolerance` (drawing
// units) when it is finite and above 0, else into 24.
ArrowGeom arrowhead(Arrowhead kind, Vec2 tip, Vec2 dir, double size, double tolerance = 0.0);

// The closed arrow triangle tip, B + n·w/6, B − n·w/6 with B = tip − w·dir and n = dir turned a
// quarter turn counter-clockwise; dir and w used as given.
std::vector<Vec2> arrow(Vec2 tip, Vec2 dir, double w);

// 25 points of a circle, starting at angle 0 and closed (24 segments); with a chord tolerance
// (finite, above 0) as many segments as a circle of that radius drawn at that tolerance gets.
std::vector<Vec2> circle_pts(Vec2 center, double radius, double tolerance = 0.0);
// A filled disc as 24 triangles (centre, P(i), P(i + 1)), 72 points; with a chord tolerance, one
// triangle per segment of `circle_pts`.
std::vector<Vec2> disc(Vec2 center, double radius, double tolerance = 0.0);

}  // namespace dim
}  // namespace brivok_render

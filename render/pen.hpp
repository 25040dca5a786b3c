// Lineweight pens: a plot style's end, join and fill styles turned into filled geometry. Wide
// polylines whose pen asks for an explicit end or join style become triangles outlining the line
// with those caps and joins; fills whose pen asks for a pattern become the pattern's triangles
// inside the filled area. Writers call apply on a finished list, with the paper millimetres per
// drawing unit of the page it lands on.
//
// Triangle lists are flat (three points per triangle). Every triangle made here is
// counter-clockwise, and one whose area is not finite or vanishes (|cross| ≤ 1e-300) is left out.
// Nothing here fails: what cannot be built is skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geom/vec.hpp"
#include "render/display_list.hpp"

namespace brivok_render::pen {

// Pen byte values (the order of the plot style enumerations).
enum End : std::uint8_t { kEndObject = 0, kEndButt = 1, kEndSquare = 2, kEndRound = 3, kEndDiamond = 4 };
enum Join : std::uint8_t { kJoinObject = 0, kJoinMiter = 1, kJoinBevel = 2, kJoinRound = 3, kJoinDiamond = 4 };
enum Fill : std::uint8_t {
    kFillObject = 0,
    kFillSolid = 1,
    kFillCheckerboard = 2,
    kFillCrosshatch = 3,
    kFillDiamonds = 4,
    kFillHorizontalBars = 5,
    kFillSlantLeft = 6,
    kFillSlantRight = 7,
    kFillSquareDots = 8,
    kFillVerticalBars = 9,
};

// Pattern cells one apply may cut, over all its patterned primitives.
inline constexpr std::uint64_t kCellBudget = 2'000'000;
// Polylines at most this wide (millimetres) keep their line whatever the pen.
inline constexpr double kThinMm = 0.25;

// Replaces, in place, every polyline wider than 0.25 mm whose pen has an end or join style by
// its outline, and every fill whose pen has a fill pattern (2 to 9) by the pattern. The list's
// pens are taken out whatever happens; nothing else changes when mm_per_unit is not positive and
// finite. A primitive whose new triangles would not fit the list's 32-bit indices or its vertex
// budget stays as it was. Tags, colours and the contrast flag are kept; extents are not changed.
void apply(DisplayList& list, double mm_per_unit);

// The triangles of the polyline drawn with a line 2 × half_width wide, with the end style at both
// ends of an open line and the join style at each inner vertex (every vertex of a closed one,
// whose first and last points coincide). Non-finite points and points within half_width × 1e-9
// of the previous one are dropped; a lone point gets both caps.
std::vector<brivok_geom::Vec2> stroke(std::span<const brivok_geom::Vec2> points, double half_width, std::uint8_t end,
                                      std::uint8_t join);

// Appends the cap of one end: direction is the unit vector pointing out of the line there.
void cap(std::vector<brivok_geom::Vec2>& out, brivok_geom::Vec2 point, brivok_geom::Vec2 direction, double half_width,
         std::uint8_t end);

// Appends a fan covering the circular sector about centre from the direction of `from` to that of
// `to` (the shorter way; a half turn is kept as computed), 12 steps per half turn.
void round_fan(std::vector<brivok_geom::Vec2>& out, brivok_geom::Vec2 centre, double radius, brivok_geom::Vec2 from,
               brivok_geom::Vec2 to);

// The fill pattern's triangles inside the given triangles; unit is one millimetre in drawing
// units. Each triangle and stripe family spends its cells from the budget; none when a family
// would need more than is left, or a bound is not finite. Fill styles without a pattern give an
// empty list.
std::optional<std::vector<brivok_geom::Vec2>> pattern(std::span<const brivok_geom::Vec2> triangles, std::uint8_t fill,
                                                      double unit, std::uint64_t& budget);

}  // namespace brivok_render::pen

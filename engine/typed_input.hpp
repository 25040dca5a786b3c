// Typed input: how one command-line token becomes one `Input` for the running machine's prompt,
// and the point text that JSON parameters also accept.
//
// Point text: "x,y" (a third coordinate is read and dropped), "d<angle" (polar), each optionally
// preceded by "@" (relative to the reference point). Coordinates and distances are read as
// distances (plain numbers, fractions, feet and inches); the polar angle is read as a direction
// in the drawing's angle conventions ("d<<angle" and "d<<<angle" bypass ANGBASE and ANGDIR).
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "engine/interactive.hpp"
#include "engine/units.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::prompt {

// Point text relative to `last` ("@" forms; the origin when there is none).
std::optional<Vec2> parse_point_with(std::string_view text, std::optional<Vec2> last,
                                     const AngleSettings& angles);
// Point text as JSON parameters give it: no last point, decimal degrees counter-clockwise.
std::optional<Vec2> parse_point(std::string_view text);
// Whether the text is point text whose numbers, or whose point relative to `last`, lie beyond
// the doubles ("1e999,1e999", "@1e308,0" from x = 1e308: no point then) or beyond the range of a
// drawing, ±1e12 ("2e12,0").
bool point_beyond_range(std::string_view text, std::optional<Vec2> last, const AngleSettings& angles);

// Direct distance entry: the point at `distance` from `base` toward `toward`, along +X when the
// two coincide (or the direction is not finite).
Vec2 direct_distance(Vec2 base, Vec2 toward, double distance);
// The ortho constraint without isometric drafting: the cursor moved onto the horizontal or the
// vertical through the base, whichever its move is longer along (horizontal on a tie).
Vec2 ortho(Vec2 base, Vec2 cursor);

// What the session knows about the input situation when a token arrives.
struct TypedContext {
    // The reference of relative point text: the session's last point, else the prompt's base.
    std::optional<Vec2> last_point;
    AngleSettings angles;
    // Where a bare typed distance points: the cursor, already constrained by ortho or the
    // isometric plane when those are on.
    Vec2 toward;
    // A single tracking alignment under the cursor (origin, unit direction); a typed distance
    // then measures from its origin along it, before the prompt's base is considered.
    std::optional<std::pair<Vec2, Vec2>> alignment;
};

// One token at a prompt, in this order: an empty (or blank) token is Enter; a token that selects
// one of the prompt's keywords is that keyword, unless the prompt accepts numbers and the token
// is a number; at a prompt that accepts points, point text is a point, and a bare distance is
// direct distance entry when the prompt does not accept numbers and has a base point (or a
// tracking alignment is present); everything else is text, as typed.
Input classify(const Prompt& prompt, std::string_view token, const TypedContext& context);

// Whether typed text is a pair of double quotes (blanks around them allowed): how an empty text is
// typed for a text value, since an empty token is Enter.
bool is_empty_text(std::string_view text);

}  // namespace brivok_engine::prompt

// Deferred tangent and perpendicular snaps: when the first point of a line is snapped Tangent or
// Perpendicular before the other end is known, the snap answers with the object instead of a
// point; once the other end is known, the two picks become the two ends of a line tangent or
// perpendicular as asked at each deferred end. LINE resolves its first segment and its preview
// this way.
#pragma once

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "engine/interactive.hpp"
#include "engine/snap/modes.hpp"

namespace brivok_engine::snap {

// A plain point or a deferred tangent or perpendicular pick.
using Pick = std::variant<Vec2, DeferredSnap>;
// A candidate line: (end at the first pick, end at the second pick).
using EndPair = std::pair<Vec2, Vec2>;

// The line between the two picks, its ends in the order of the picks: two plain points give
// themselves (when finite); a deferred end is the tangent point on its circle or the foot of the
// perpendicular on its line or circle; when both are deferred, the candidate pairs of the two
// objects. Among several candidates the one nearest the pick point(s) wins (the earlier on ties).
// None when no such line exists: a tangent from inside a circle, a tangent to a straight line,
// lines perpendicular to two crossing lines, a degenerate or non-finite result.
std::optional<EndPair> resolve_deferred(const Pick& a, const Pick& b);

// The candidate pairs for two deferred picks in this order, or none when the order is not handled
// (the caller then tries the reversed order and swaps each pair). A zero or non-finite direction
// gives an empty list, which counts as handled.
std::optional<std::vector<EndPair>> deferred_pairs(const DeferredSnap& a, const DeferredSnap& b);

// The pair whose ends lie nearest the two pick points (sum of the distances), the earlier on
// ties; pairs with a non-finite point or ends closer than 1e-9 are left out.
std::optional<EndPair> pick_best(const std::vector<EndPair>& pairs, Vec2 pick_a, Vec2 pick_b);

}  // namespace brivok_engine::snap

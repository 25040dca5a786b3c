// Where a numbered point of a curve went when a command changed the curve: the points of a line
// (start, end), a lightweight polyline (its vertices) and a spline (its fit points when it is
// fitted through them exactly, else its control points), counted from the start. Dimension
// associations and constraint references name points by such numbers, and commands that number
// them anew (REVERSE, a vertex inserted or straightened away, a corner filleted, pieces joined on)
// would otherwise leave them naming other points.
#pragma once

#include <cstddef>
#include <optional>

#include "doc/entity/entity.hpp"

namespace brivok_engine::assoc {

// How many numbered points the kind has (0 for a kind without).
std::size_t numbered_points(const brivok_doc::entity::EntityKind& kind);

// Where the point numbered `k` of `was` is numbered in `is`: the same number while the points are
// where they were or have moved (a transform, a vertex moved), the other end's number when they
// only run the other way, and found past the points added or removed before it when their count
// changed (in one place or in several, as a Fit or a fillet of every corner adds them); on a
// closed polyline opened at a vertex, counted from where its points now start. None when the count
// changed and the point is gone.
std::optional<std::size_t> renumbered_point(const brivok_doc::entity::EntityKind& was,
                                            const brivok_doc::entity::EntityKind& is, std::size_t k);

}  // namespace brivok_engine::assoc

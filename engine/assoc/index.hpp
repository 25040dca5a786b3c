// Which points of an object a dimension point can follow, and finding them: the snap candidates
// of an entity, the closeness rule every comparison of this module uses, a one-off lookup and a
// prepared index (`SnapIndex`) of one space, the binding of a whole dimension by its kind, and the
// evaluation of an existing association against a drawing. Nothing here changes a drawing and
// nothing fails: a miss is an empty list or none.
//
// Only the top-level entities of a space count (model space, or the first layout whose name is
// byte-wise equal; none for a missing layout); block contents, layer state and visibility play
// no part. Of the candidates within the tolerance the nearest wins; a candidate's rank decides
// only between those equally near (to rounding), as several under one point: a first point (a
// line's start, a point, a polyline's first vertex) ranks 0, later ends and vertices 1, centres
// 50 + k and midpoints 100 + k for its position k in its entity's list, and the lower rank wins,
// the earlier entity among equals.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/entity/dimension.hpp"
#include "engine/doc_fwd.hpp"
#include "geom/curve.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {
struct Arc;
}

namespace brivok_engine::assoc {

using brivok_doc::entity::AssocSnap;
using brivok_doc::entity::DimAssoc;
using brivok_geom::Vec2;

// A polyline offers its first vertices only, up to this many.
inline constexpr std::size_t kMaxVertexCandidates = 10'000;

// One point of an object that a dimension point can follow.
struct Candidate {
    AssocSnap snap;
    Vec2 point;
};
// A found snap: the object and which of its points.
struct Snap {
    Handle handle;
    AssocSnap snap;
};
// A named dimension point ("p13", ...) to bind.
using NamedPoint = std::pair<std::string_view, Vec2>;

// The candidates of an entity kind in order: a line's start, end and middle; a point's position;
// a circle's centre; an arc's start, end, centre and angular middle; a lightweight polyline's
// vertices. None for every other kind.
std::vector<Candidate> candidates(const brivok_doc::entity::EntityKind& kind);

// Whether q is close to the reference point p: |q − p| ≤ (max(|p.x|, |p.y|) + 1) × 1e-6.
bool close(Vec2 p, Vec2 q);
// Whether q is nearer to p than r is by more than rounding (a millionth of the tolerance at p):
// of several points close to p, the nearest is the one meant.
bool nearer(Vec2 p, Vec2 q, Vec2 r);
// Whether the radius r is close to the expected radius g: |g − r| ≤ (|g| + 1) × 1e-6.
bool close_radius(double g, double r);

// The arc's centre, |radius| and its start and end angles brought into [0, 2π).
brivok_geom::curve::Arc arc_geom(const brivok_doc::entity::Arc& arc);

// A snapshot of the candidates of one space, sorted by x and then y: one pass and one sort to
// build, then a binary search of the window of x around each point looked up and, within each x
// of it, of the window of y.
class SnapIndex {
public:
    SnapIndex(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space);

    // The nearest candidate within the closeness tolerance of p (p the reference), the best
    // ranked among equally near ones.
    std::optional<Snap> find(Vec2 p) const;
    // One association per point that finds a snap, in the given order.
    std::vector<DimAssoc> auto_assoc(std::span<const NamedPoint> points) const;

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        Vec2 point;
        std::uint32_t rank = 0;
        std::uint64_t seq = 0;
        Handle handle;
        AssocSnap snap;
    };
    std::vector<Entry> entries_;
};

// The choice a SnapIndex of the space would make, by one scan.
std::optional<Snap> find_snap(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space, Vec2 p);
std::vector<DimAssoc> auto_assoc(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                 std::span<const NamedPoint> points);

// The associations that bind a dimension's definition points to the geometry of the space,
// chosen by the dimension's kind (radius and diameter dimensions by the circle or arc they lie
// on). The drawing is not changed.
std::vector<DimAssoc> reassociate(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                  const brivok_doc::entity::Dimension& dimension);

// Of the circles and arcs whose centre is close to `center` (the entity's centre the reference)
// and, when a radius is given, whose stored radius is close to it: the one with the nearest
// centre, then the nearest radius, then the first in store order.
std::optional<Handle> circle_at(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space, Vec2 center,
                                std::optional<double> radius);

// Where the association's point is now in the drawing (the object looked up in model space, then
// each layout); none when the object is gone or no longer offers that snap.
std::optional<Vec2> snap_point(const brivok_doc::Drawing& drawing, const DimAssoc& association);

// The association's snap read again from `at`, where its dimension point now lies, for a point
// that a turn or a mirror carried together with its object: the angle on a circle or an arc, or
// which end of an arc (a mirror swaps an arc's ends), angles in [0, 2π) as bindings make them.
// None when the point is not there or the snap is of another sort.
std::optional<AssocSnap> reread(const brivok_doc::Drawing& drawing, const DimAssoc& association, Vec2 at);

}  // namespace brivok_engine::assoc

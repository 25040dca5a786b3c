// Selection geometry for one space of a drawing: the candidates near a rectangle, an entity's
// hit geometry and its distance from a point, picking, the window and crossing test, and the
// selections by window, polygon, fence and group.
//
// Only visible entities are selected (a locked layer hides nothing). Results come in store
// order, which is draw order; a pick prefers the entity drawn last. Stores of 256 entities or
// more are searched through their spatial index (engine/spatial/index.hpp), smaller ones by a
// plain scan; both give the same answers. Nothing here changes the drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"
#include "engine/doc_fwd.hpp"
#include "geom/bounds.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::spatial {
class SpatialIndex;
}

namespace brivok_engine::select {

using brivok_geom::Bounds2;
using brivok_geom::Vec2;

// An entity's drawn geometry for hit tests: open point lists (a closed shape repeats its first
// point; a list of one point stands for that point).
using Polylines = std::vector<std::vector<Vec2>>;

// A candidate entity, with its box when it came from the spatial index.
struct Candidate {
    const brivok_doc::entity::Entity* entity = nullptr;
    std::optional<Bounds2> bounds;
};

// Stores of at least this many entities are searched through the spatial index.
inline constexpr std::uint64_t kIndexFrom = 256;

// The spatial index of the space's store when it holds at least 256 entities, else none.
std::shared_ptr<const spatial::SpatialIndex> index_for(const brivok_doc::Drawing& drawing,
                                                       const brivok_doc::Space& space);

// Visits the candidates near `rect` (a superset: every caller applies its exact test): with an
// index, the entities whose boxes meet the rectangle and, with the flag, every ray and
// construction line, each with its box; without one (or for a rectangle the index declines),
// every entity of the store. Store order, or reverse draw order with `reverse`. The visitor
// answers false to stop. False when the space names no layout.
bool candidates(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                const spatial::SpatialIndex* index, const Bounds2& rect, bool include_unbounded, bool reverse,
                brivok_base::FunctionRef<bool(const Candidate&)> visit);

// The candidates for an object snap near `rect`, in store order, rays and construction lines
// included: with an index, also the entities whose outlying snap points (engine/snap/reach.hpp)
// come near, each with its drawn box.
bool reaching_candidates(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                         const spatial::SpatialIndex* index, const Bounds2& rect,
                         brivok_base::FunctionRef<bool(const Candidate&)> visit);

// The given box, else the entity's measured box.
Bounds2 bounds_of(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e,
                  const std::optional<Bounds2>& given);

// The hit geometry, curves cut into chords at the tolerance (drawing units): box kinds (texts,
// attribute definitions, block references, dimensions, multileaders, images, tables, tolerance
// frames) give their box outline, after what the renderer draws of a block reference, dimension
// or multileader (texts left out); a dimension that draws something gives only that. Other kinds
// give their primitives, and a pattern hatch its pattern lines as well.
Polylines hit_polylines(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e, double tolerance);

// The lines the entity draws, as an area's boundary meets them: the hit geometry without the box
// outline a block reference or multileader is picked by (nobody sees it, so nothing may end at it)
// and without the fills inside a block.
Polylines drawn_polylines(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e, double tolerance);

// The distance from the point to the hit geometry (+infinity when there is none); 0 inside the
// box of a text, multiline text, attribute definition, 2D solid, table, tolerance frame or
// solid-filled hatch, and inside the box of the text a dimension or a multileader draws.
double entity_distance(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e, Vec2 p,
                       double tolerance);

// The visible entity nearest the point within the aperture (drawing units); among distances
// within 1e-12 the one drawn later, and a curve drawn later keeps the pick from one nearer by
// less than a quarter of the aperture (the chord tolerance its distance is measured with). None
// for a negative or undefined aperture or point.
std::optional<Handle> pick(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space, Vec2 p,
                           double aperture);

// The visible entity made last: the greatest handle, as handles only grow. Not the last in draw
// order, where commands that put what they make behind others (hatches) would leave it out.
// None when the space holds nothing visible or names no layout.
std::optional<Handle> last_visible(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space);

// Of an earlier selection, in its order, what the space still holds visible: an object erased
// since is not found again, and one made invisible since would be changed unseen.
std::vector<Handle> still_visible(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                  std::span<const Handle> handles);

// Whether a window (or crossing window) selects the entity.
bool in_window(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e,
               const std::optional<Bounds2>& given, const Bounds2& rect, bool crossing, double tolerance);

std::vector<Handle> select_window(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                  const Bounds2& rect, bool crossing);
// Window or crossing polygon; fewer than three points select nothing.
std::vector<Handle> select_polygon(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                   std::span<const Vec2> points, bool crossing);
// The entities an open fence line crosses; fewer than two points select nothing.
std::vector<Handle> select_fence(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                 std::span<const Vec2> points);
// The members of the first group whose name matches (trimmed, ASCII case ignored) that the
// space holds and that are visible, in member order; none when no group has the name or the
// space names no layout.
std::optional<std::vector<Handle>> select_group(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                                std::string_view name);

// Whether segments p→p2 and q→q2 meet (parameters within [-1e-9, 1 + 1e-9]); parallel ones
// meet only where they lie on one line and overlap, and zero-length segments never do.
bool segments_meet(Vec2 p, Vec2 p2, Vec2 q, Vec2 q2);
// Even-odd rule.
bool inside_polygon(Vec2 pt, std::span<const Vec2> polygon);

}  // namespace brivok_engine::select

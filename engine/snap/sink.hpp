// The stages of one object snap search of a space (engine/snap/snap.hpp): the Sink that turns
// entities into candidate points and primitives, block contents and dimensions, the pieces that
// intersections and nearest points work on, and finish, which chooses the answer.
//
// Entity kinds give their points through their display primitives (doc/entity/prim.hpp); under
// a block transform each primitive is transformed first (circles and arcs stay circles and arcs
// under a conformal transform and become ellipses otherwise) and dropped when it cannot come
// within the radius of the cursor.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/function_ref.hpp"
#include "doc/entity/prim.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/snap/snap.hpp"
#include "geom/bounds.hpp"
#include "geom/curve.hpp"
#include "geom/mat.hpp"

namespace brivok_doc::entity {
struct Insert;
struct Dimension;
struct Text;
}  // namespace brivok_doc::entity

namespace brivok_engine::snap {

using brivok_doc::entity::Prim;
using brivok_geom::Mat3;
using brivok_geom::Segment;

// Caps of one space search.
inline constexpr std::size_t kMaxEntities = 2000;       // entities gathered
inline constexpr std::size_t kMaxIntersectPrims = 200;  // primitives paired for intersections
inline constexpr std::uint32_t kBlockBudget = 20000;    // block entities and array cells visited
inline constexpr std::uint32_t kMaxBlockDepth = 15;     // the deepest nesting searched (16 levels)
inline constexpr std::uint32_t kMaxArrayCount = 10000;  // columns, and rows, of one reference

// A candidate point with its one mode bit.
struct Candidate {
    std::uint32_t mode = 0;
    Vec2 point;

    friend bool operator==(const Candidate&, const Candidate&) = default;
};

// The block traversal budget shared by the whole search of one space.
struct Budget {
    std::uint32_t left = kBlockBudget;
    // Takes one unit; false (and nothing taken) when none is left.
    bool take() {
        if (left == 0) return false;
        --left;
        return true;
    }
};

struct Sink {
    std::vector<Candidate> candidates;
    std::vector<Prim> prims;   // every primitive met, after transformation
    double radius = 0.0;       // drawing units
    Bounds2 box;               // cursor ± radius
    std::uint32_t modes = 0;   // including kHatches

    Sink(Vec2 cursor, double radius_, std::uint32_t modes_);

    // Adds the candidate when its bit is among the modes.
    void add(std::uint32_t mode, Vec2 p);
    bool wants(std::uint32_t mode) const { return (modes & mode) != 0; }
    // Whether a box, padded by the radius, meets the query box (an empty box never does).
    bool near(const Bounds2& b) const;

    // The candidates and primitives of one entity kind, under a block transform or none.
    void object(const brivok_doc::entity::EntityKind& kind, const std::optional<Mat3>& transform);
    // A dimension of the searched space as it is drawn there: its block's contents, or the ends,
    // two-point midpoints and pieces of its computed lines when it has no block (an annotative one
    // at its annotation scale); then with Node its definition points.
    void dimension(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& entity, Budget& budget,
                   std::span<const std::string> frozen);
};

// The straight and arc pieces of a primitive: a segment itself; a circle one full arc (start and
// end 0); an ellipse its chords at 0.001 × its major axis, a spline at 0.001; a ray the piece
// from its base to base + 1e7·direction, a construction line base ∓ 1e7·direction; a polygon
// its edges, the closing one included; a point nothing.
void prim_segments(const Prim& prim, std::vector<Segment>& out);
std::vector<Segment> prim_segments(const Prim& prim);

// A primitive mapped by a block transform.
Prim xform_prim(const Prim& prim, const Mat3& m);
// The ellipse (or elliptical arc) mapped by m, with its new axes and parameters; a mirroring
// transform keeps the arc on the same side by swapping and negating its parameters.
brivok_geom::curve::Ellipse xform_ellipse(const brivok_geom::curve::Ellipse& e, const Mat3& m);

// What the visit of a block entity does: the sink, the entity's kind and its composed transform.
using LeafFn = brivok_base::FunctionRef<void(Sink&, const brivok_doc::entity::EntityKind&, const Mat3&)>;

// The entities of the referenced block, each array cell placed by the reference and the parent
// transform, nested references followed to the depth limit; every cell and every entity visited
// takes one unit of the budget. Entities on layer "0" show whenever the reference does; others
// need a visible layer outside the frozen names. Attribute definitions are left out.
void block_leaves(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Insert& ref, const Mat3& parent,
                  std::uint32_t depth, Budget& budget, std::span<const std::string> frozen, Sink& sink, LeafFn leaf);

// The definition points of a dimension by its kind (never the text midpoint), x and y, those
// with a non-finite coordinate left out.
std::vector<Vec2> dim_def_points(const brivok_doc::entity::Dimension& dim);

// Where a text or attribute snaps for Insertion: its alignment point when it has one and its
// justification is neither left-baseline nor aligned or fit; else its insertion point.
Vec2 text_insertion(const brivok_doc::entity::Text& text);

// The choice: intersections, perpendicular and tangent points from the base, the best
// qualifying candidate, else a deferred tangent or perpendicular (no base, deferral allowed),
// else the nearest point (with Nearest), else nothing.
SnapResult finish(const Sink& sink, Vec2 cursor, std::optional<Vec2> base, bool deferral,
                  const std::optional<Bounds2>& clip, const brivok_render::PolyClip* region = nullptr);

}  // namespace brivok_engine::snap

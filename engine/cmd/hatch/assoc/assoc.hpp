// Associative hatches follow the objects that bound them: after every command that changed the
// drawing, the hatches whose boundary objects changed are refilled from the objects' new
// geometry (one the command changed with them into the outline they give stays as it is),
// hatches whose own loops the command changed (or that were made with loops their objects don't
// give) are released silently, and a hatch whose boundary was erased or no longer encloses an
// area is released with a message.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "doc/entity/hatch.hpp"
#include "engine/doc_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::hatch::assoc {

using DrawingPtr = std::shared_ptr<const brivok_doc::Drawing>;
using brivok_doc::entity::HatchLoop;
using brivok_geom::PolyVertex;
using brivok_geom::Vec2;

// At most this many boundary objects are followed per loop.
inline constexpr std::size_t kMaxSources = 4096;
// At most this many new associative hatches are tested in one pass; later ones are released.
inline constexpr std::size_t kMaxNewHatches = 1000;
// Loop lists of different lengths are matched only up to this product of their lengths.
inline constexpr std::size_t kMaxLoopPairs = 4'000'000;

// The outcome of rebuilding one loop.
struct Erased {};  // none of its objects is left
struct Open {};    // the objects left enclose no area
using Refill = std::variant<std::vector<PolyVertex>, Erased, Open>;

// The step after every command: refills, releases and the lines to echo, in order. `drawing` is
// replaced by a changed copy only when a hatch changes.
std::vector<std::string> update(const brivok_doc::Drawing& before, DrawingPtr& drawing);

// Whether the object was erased from a to b, or its geometry (kind record) changed.
bool changed(const brivok_doc::Drawing& a, const brivok_doc::Drawing& b, Handle h);
// The handles, in order, whose objects are present in the hatch's own space and not hatches; the
// first 4096. An object moved to another space bounds the hatch no more.
std::vector<Handle> follow(std::span<const Handle> sources, const brivok_doc::Drawing& drawing,
                           const brivok_doc::store::EntityStore& space);
// The loops of one hatch and how many of them name each object: an object several loops name
// (the pieces of an exploded block) draws the others' outlines among its own.
struct HatchLoops {
    // `measure` gives the chord tolerance a pick point cut the hatch's space at; it walks the
    // whole space, so it runs only when a loop shared by several asks, and once.
    HatchLoops(std::span<const HatchLoop> loops, std::function<double()> measure);
    double pick() const;
    // The box of loop i, measured once for all the loops when first asked.
    const brivok_geom::Bounds2& box(std::size_t i) const;
    std::span<const HatchLoop> loops;
    std::unordered_map<Handle, std::size_t> naming;

private:
    std::function<double()> measure_;
    mutable std::optional<double> pick_;
    mutable std::vector<brivok_geom::Bounds2> boxes_;
};
// Rebuilds the loop from its objects in `current` (those of `space`, the hatch's space there);
// `old` is where their earlier extent is measured. `hatch`, the loops the loop is one of, tells
// a loop whose objects draw others too, found again around a point of its old area clear of the
// holes inside it.
Refill refill(const brivok_doc::Drawing& old, const brivok_doc::Drawing& current, const HatchLoop& loop,
              const brivok_doc::store::EntityStore& space, const HatchLoops* hatch = nullptr);
// Gives each linked loop of the hatch the outline its objects give in the drawing now, where they
// give one; the hatch stays as it is otherwise (the step after the command then judges it).
void refit(brivok_doc::Drawing& drawing, Handle hatch);
// The closed bulge polyline of the vertices, tessellated at the tolerance.
std::vector<Vec2> outline_of(std::span<const PolyVertex> vertices, double tolerance);
// Whether two closed vertex lists give the same outline, within a tolerance scaled to the first,
// widened by `slack`: the chord tolerance either list may have been cut from its curves at (a
// loop found around a pick point is cut at the space's pick tolerance, far coarser than the
// fixed part of the tolerance for a small object in a large drawing).
bool same_shape(std::span<const PolyVertex> a, std::span<const PolyVertex> b, double slack = 0.0);
// The slack a loop's vertices are compared with what its objects give: the pick tolerance of
// the space, plus the chord `closed_loop` cuts a single closed object at.
double loop_slack(const brivok_doc::Drawing& drawing, const HatchLoop& loop, double pick,
                  const brivok_doc::store::EntityStore& space);
// Not associative any more: the flag cleared and every loop's sources emptied.
void detach(brivok_doc::entity::Hatch& hatch);

}  // namespace brivok_engine::cmd::hatch::assoc

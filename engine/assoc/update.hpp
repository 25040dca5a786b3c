// The update after every command that keeps associative dimensions on their geometry, then
// runs the associative hatch step through its slot, then echoes that step's messages. The
// session calls `after_command` last of its after-command hooks (the annotate module installs
// it), before the non-finite check and the undo step, so what it changes belongs to the
// command's own undo step.
//
// It costs one pointer comparison when the command left the drawing the very same value, and
// otherwise one pass over the dimensions with associations, deciding by shared-pointer identity
// before comparing records; the drawing is copied only when a dimension really moves.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/doc_fwd.hpp"

namespace brivok_doc::entity {
struct Dimension;
struct DimAssoc;
struct AssocSnap;
}
namespace brivok_doc::store {
class EntityStore;
}
namespace brivok_geom {
struct Vec3;
}

namespace brivok_engine {
class Session;
}

namespace brivok_engine::assoc {

using DrawingPtr = std::shared_ptr<const brivok_doc::Drawing>;

// The hook: `before` is the drawing when the command started (none without a document then),
// `doc_uid` the identity of the document active then (none at the end of an interactive
// command). Never fails.
void after_command(Session& session, const DrawingPtr& before, std::optional<std::uint64_t> doc_uid);

// Moves every dimension of the drawing (model space, then the layouts) whose associated objects
// changed since `before`; the drawing is replaced by a changed copy only when one moved. Answers
// how many moved.
std::size_t update(DrawingPtr& drawing, const brivok_doc::Drawing& before);

// The dimension as its kept associations place it now: associations that no longer hold are
// dropped, the associated points follow their objects, and when they all moved by one offset the
// dimension's other points and its marks (jogs, breaks) move with them; a point the command
// turned or mirrored together with its object keeps its place, its snap read again there. `before_dim` is the dimension as it was
// before the command, when it existed. `space` is the dimension's space in `drawing`: an object
// it does not hold (moved to another space) frees its point.
brivok_doc::entity::Dimension recompute(const brivok_doc::entity::Dimension& dim,
                                        const brivok_doc::entity::Dimension* before_dim,
                                        const brivok_doc::Drawing& before, const brivok_doc::Drawing& drawing,
                                        const brivok_doc::store::EntityStore& space);

// The snap of one of the dimension's associations read again from where its point now lies, when
// the held snap no longer lands there and the new one differs (see `reread`): for a point a turn
// or a mirror carried together with its object.
std::optional<brivok_doc::entity::AssocSnap> carried_snap(const brivok_doc::entity::Dimension& dim,
                                                          const brivok_doc::entity::DimAssoc& association,
                                                          const brivok_doc::Drawing& drawing);

// The definition point of that name ("defpt", "p13" ... "p16"); null for any other name.
brivok_geom::Vec3* def_point_mut(brivok_doc::entity::Dimension& dim, std::string_view name);
// The same, only read.
const brivok_geom::Vec3* point_named(const brivok_doc::entity::Dimension& dim, std::string_view name);

// The associative hatch step that runs after the dimensions: the drawing before the command and
// the document's drawing, which it may replace by a changed copy; it answers the lines to echo.
// A set-once slot, filled by the hatch commands' module; empty, the step is skipped.
using HatchStepFn = std::vector<std::string> (*)(const brivok_doc::Drawing& before, DrawingPtr& drawing);
void set_hatch_step(HatchStepFn fn);
HatchStepFn hatch_step();

// Gives each linked loop of the hatch the outline its boundary objects give in the drawing now,
// where they give one: for a hatch placed with its objects by an uneven scale, under which its
// loops' arcs and the objects' curves are mapped by different rules. A set-once slot, filled by
// the hatch commands' module; empty, nothing is done.
using HatchRefitFn = void (*)(brivok_doc::Drawing& drawing, Handle hatch);
void set_hatch_refit(HatchRefitFn fn);
HatchRefitFn hatch_refit();

// The step that keeps clipped viewports on their boundaries, run before the hatch step: the
// drawing before the command and the document's drawing, which it may replace by a changed copy.
// A set-once slot, filled by the layout commands' module; empty, the step is skipped.
using ViewportStepFn = void (*)(const brivok_doc::Drawing& before, DrawingPtr& drawing);
void set_viewport_step(ViewportStepFn fn);
ViewportStepFn viewport_step();

}  // namespace brivok_engine::assoc

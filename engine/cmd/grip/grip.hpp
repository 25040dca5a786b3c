// Grip editing in the drawing: the grip.* commands, the multi-grip stretch they share with
// the hot-grip editor, and the editor's machine factory. The geometry is engine/grips/.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/cmd/kit/command.hpp"
#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"
#include "geom/mat.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::gripcmds {

using brivok_geom::Vec2;

// The row fields the grip commands share.
inline constexpr kit::Defaults kRowDefaults{.enabled = &has_doc, .undo = true};

// A grip by its entity and its number in that entity's grip list.
struct HotGrip {
    Handle handle;
    std::size_t index = 0;

    friend bool operator==(const HotGrip&, const HotGrip&) = default;
};

// At most this many hot grips, and allowed entities, take part in one multi-grip stretch.
inline constexpr std::size_t kMaxGrips = 1000;

// What dragging the hot grips by `d` would make, without changing the drawing: for each entity
// touched (in the order first touched), its kind after its grips were dragged one after the
// other. The entity of each hot grip is touched, and so is every allowed entity (other than the
// hot grip's own) having a grip at the hot grip's position, through its first such grip.
// Entities on locked layers, and entities none of whose drags succeeded, are left out. Empty
// without an active document. Each entity's grip list is computed once per call.
std::vector<std::pair<Handle, brivok_doc::entity::EntityKind>> stretched(const Session& session,
                                                                         std::span<const HotGrip> hot,
                                                                         std::span<const Handle> allowed, Vec2 d);
// Writes `stretched` into the active drawing: in place, or with `copy` as new entities (fresh
// handles, the sources' properties, the sources' spaces) leaving the sources alone. Gives the
// handles written. "no active document" without one; drawing errors are converted.
std::expected<std::vector<Handle>, EngineError> stretch_grips(Session& session, std::span<const HotGrip> hot,
                                                              std::span<const Handle> allowed, Vec2 d, bool copy);

// The hot grips of GRIP.STRETCH's `grips` value (null when absent), at most kMaxGrips of them;
// else the refusal's text.
std::expected<std::vector<HotGrip>, std::string> hot_grips(const Json* list);

// The base point of a transform: `base`, else grip `index` of `baseHandle` or of the first
// target.
std::expected<Vec2, EngineError> base_point(const Session& session, const kit::Params& p,
                                            std::span<const Handle> targets);
// The targets transformed (or copied) by the matrix: {"handles": [...]}.
std::expected<kit::Answer, EngineError> apply(Session& session, std::span<const Handle> targets,
                                              const brivok_geom::Mat3& matrix, bool copy);
// The single-grip stretch of the call's command: {"handle", "handles"}.
std::expected<kit::Answer, EngineError> stretch(Session& session, const kit::Params& p);

}  // namespace brivok_engine::cmd::gripcmds

namespace brivok_engine::cmd::griphot {

// The `grip` command's machine (engine/cmd/grip/edit.hpp): the hot-grip editor, selecting.
MachineResult factory(Session& session);

}  // namespace brivok_engine::cmd::griphot

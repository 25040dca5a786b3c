// What the dimension edit commands share: applying one edit to a list of dimensions, and the
// handles of a machine passed on to a JSON face.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/function_ref.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"
#include "engine/json_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {
struct Dimension;
struct Prim;
}  // namespace brivok_doc::entity
namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::annotate::dimedit {

// The edit of one dimension; true when it changed it.
using Edit = brivok_base::FunctionRef<bool(brivok_doc::entity::Dimension&)>;

// Applies the edit to each dimension of the active drawing in order (copy on write) and counts
// the changed ones, whose drawn block is dropped so they are drawn again. Other entities are
// left alone; a handle no space holds stops with its error.
std::expected<std::size_t, EngineError> edit_dims(Session& session, const std::vector<Handle>& handles, Edit edit);
// The end of an edit machine: the edit's failure, or its count echoed as "{} dimension(s)
// changed.", the selection emptied and the command done.
StepResult echo_changed(Session& session, const std::expected<std::size_t, EngineError>& changed);
// ["1A2", ...] in list order.
Json handles_json(const std::vector<Handle>& handles);

// A jogged radius dimension of the circle about `center` (nothing added): measured towards `at`,
// drawn from `override_at`, the jog at `jog` or halfway from the override to the circle, the
// text at `at` when that lies outside the circle. None when `at` is the centre or the radius is
// not above 0.
std::optional<brivok_doc::entity::EntityKind> jogged_kind(const Session& session, brivok_geom::Vec2 center,
                                                          double radius, brivok_geom::Vec2 override_at,
                                                          brivok_geom::Vec2 at, std::optional<brivok_geom::Vec2> jog,
                                                          std::string text);

// Where the strokes (point lists) meet the straight and arc pieces, circles, rays and
// construction lines among the primitives, stroke piece by piece, each point once (1e-9), at
// most 1000. Other primitives cross nothing.
std::vector<brivok_geom::Vec2> crossings(const std::vector<std::vector<brivok_geom::Vec2>>& lines,
                                         std::span<const brivok_doc::entity::Prim> prims);

}  // namespace brivok_engine::cmd::annotate::dimedit

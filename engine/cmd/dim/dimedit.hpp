// What the dimension edit commands share: applying one edit to a list of dimensions, and the
// handles of a machine passed on to a JSON face.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/function_ref.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {
struct Dimension;
}

namespace brivok_engine::cmd::annotate::dimedit {

// The edit of one dimension; true when it changed it.
using Edit = brivok_base::FunctionRef<bool(brivok_doc::entity::Dimension&)>;

// Applies the edit to each dimension of the active drawing in order (copy on write) and counts
// the changed ones, whose drawn block is dropped so they are drawn again. Other entities are
// left alone; a handle no space holds stops with its error.
std::expected<std::size_t, EngineError> edit_dims(Session& session, const std::vector<Handle>& handles, Edit edit);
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

}  // namespace brivok_engine::cmd::annotate::dimedit

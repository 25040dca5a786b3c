// What the dimension edit commands share: applying one edit to a list of dimensions, and the
// handles of a machine passed on to a JSON face.
#pragma once

#include <cstddef>
#include <expected>
#include <vector>

#include "base/function_ref.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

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

}  // namespace brivok_engine::cmd::annotate::dimedit

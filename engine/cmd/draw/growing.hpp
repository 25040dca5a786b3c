// An entity that a machine grows in place (PLINE, 3DPOLY): it enters the drawing once it has
// enough to show, is rewritten under the same handle after every change, and leaves the drawing
// again when an Undo takes it below that.
#pragma once

#include <expected>
#include <optional>

#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::draw {

// Writes `kind` into the active drawing: added with the current properties when `handle` is
// empty (the new handle is kept there), else put in place of the entity's kind. No kind removes
// the entity (a missing one is no error) and empties `handle`. A rewrite of an entity that no
// longer exists fails with the drawing's missing-entity text.
std::expected<void, EngineError> sync_growing(Session& session, std::optional<Handle>& handle,
                                              std::optional<brivok_doc::entity::EntityKind> kind);

}  // namespace brivok_engine::cmd::draw

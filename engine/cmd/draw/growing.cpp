#include "engine/cmd/draw/growing.hpp"

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::draw {

std::expected<void, EngineError> sync_growing(Session& session, std::optional<Handle>& handle,
                                              std::optional<brivok_doc::entity::EntityKind> kind) {
    if (!kind) {
        if (!handle) return {};
        auto drawing = session.doc_mut();
        if (!drawing) return std::unexpected(drawing.error());
        (void)(*drawing)->remove_entity(*handle);
        handle.reset();
        return {};
    }
    if (handle) {
        auto drawing = session.doc_mut();
        if (!drawing) return std::unexpected(drawing.error());
        auto done = (*drawing)->modify_entity(*handle, [&](brivok_doc::entity::Entity& e) { e.kind = std::move(*kind); });
        if (!done) return std::unexpected(EngineError::from(done.error()));
        return {};
    }
    auto h = session.add_entity(std::move(*kind));
    if (!h) return std::unexpected(h.error());
    handle = *h;
    return {};
}

}  // namespace brivok_engine::cmd::draw

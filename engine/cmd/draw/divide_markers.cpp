// DIVIDE's and MEASURE's markers. A block marker is inserted through the block family's insertion,
// which takes its attribute values as JSON: this file alone passes it the empty set.
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/kit/block_refs.hpp"
#include "engine/cmd/kit/object_edit.hpp"
#include "engine/cmd/kit/plane.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::draw2 {

std::expected<std::vector<Handle>, EngineError> place_markers(Session& session, const std::vector<Marker>& markers,
                                                              const std::optional<std::string>& block, bool align,
                                                              const brivok_doc::entity::EntityKind& curve,
                                                              Handle source) {
    std::vector<Handle> made;
    made.reserve(markers.size());
    const Json no_tags = Json::object();
    for (const auto& [at, dir] : markers) {
        const double z = curves::height_at(curve, at);
        auto h = block ? kit::insert_with(session, *block, at, 1.0, 1.0, align ? dir.angle() : 0.0,
                                             std::nullopt, no_tags)
                       : session.add_entity(brivok_doc::entity::Point{at.to3(z), 0.0});
        if (!h) return std::unexpected(h.error());
        if (block && z != 0.0) {
            // The reference and its attributes go up to the curve's height.
            auto d = session.doc_mut();
            if (!d) return std::unexpected(d.error());
            (void)(*d)->modify_entity(*h, [&](brivok_doc::entity::Entity& e) {
                e.kind.transform(brivok_geom::Mat3::identity(), brivok_doc::entity::TextMirror::Readable, z);
            });
        }
        made.push_back(*h);
    }
    if (auto moved = kit::beside_source(session, source, made); !moved) return std::unexpected(moved.error());
    return made;
}

}  // namespace brivok_engine::cmd::draw2

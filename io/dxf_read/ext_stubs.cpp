// The hand-off points of ext.hpp and objects_ext.hpp as they stand while no module fills them:
// extension entities are not handled (the reader keeps their records as Unknown entities),
// and the multileaders that wait for their styles are left as they are.
#include "io/dxf_read/ext.hpp"

#include "doc/entity/entity.hpp"
#include "doc/json_object.hpp"
#include "io/dxf_read/objects_ext.hpp"
#include "io/dxf_read/state.hpp"

namespace brivok_io::dxf_read::ext {

namespace entity = brivok_doc::entity;

std::optional<entity::EntityKind> mline_entity(Tags) { return std::nullopt; }
std::optional<entity::EntityKind> image_entity(Tags) { return std::nullopt; }
std::optional<entity::EntityKind> mleader_entity(Tags) { return std::nullopt; }

std::optional<entity::EntityKind> region_from_polyline(Tags, entity::LwPolyline poly) {
    return entity::EntityKind(std::move(poly));
}

void mleader_resolve(Tags, entity::MLeader&, Rx&, brivok_doc::Handle) {}

// Multileaders wait for their module.
void apply_mleaders(brivok_doc::Drawing&, std::vector<std::pair<brivok_doc::Handle, MLeaderPending>>&,
                    const StrMap<std::string>&) {}

void resolve_images(Sections, brivok_doc::Drawing&) {}
void resolve_mlines(Sections, brivok_doc::Drawing&) {}

}  // namespace brivok_io::dxf_read::ext

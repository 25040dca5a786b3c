// The hand-off points of ext.hpp and objects_ext.hpp as they stand while no module fills them:
// extension entities are not handled (the reader keeps their records as Unknown entities),
// extension data adds nothing, and the payload records install nothing.
#include "io/dxf_read/ext.hpp"

#include "doc/entity/entity.hpp"
#include "doc/json_object.hpp"
#include "doc/table_style.hpp"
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

void table_xdata(Tags, entity::Table&) {}
brivok_color::LayerColors viewport_layer_colors(Tags) { return {}; }
void dimension_overrides(Tags, const Rx&, brivok_doc::json::Object&) {}
std::vector<entity::DimAssoc> dimension_assoc(Tags) { return {}; }
std::optional<brivok_geom::Vec3> dimension_arclen(Tags) { return std::nullopt; }
void dimension_marks(Tags, entity::DimMarks&) {}

std::optional<brivok_doc::ArrayParams> block_array(Tags) { return std::nullopt; }
void dimstyle_fields(Tags, const Rx&, brivok_doc::json::Object&) {}

// The contents of the OBJECTS records that the extension objects read (objects_ext.hpp): until
// the table-style reader fills in the settings, a table style keeps the defaults under its name;
// payloads install nothing and multileaders wait for their module.
std::optional<brivok_doc::tables::TableStyle> table_style(std::string name, Tags) {
    brivok_doc::tables::TableStyle s;
    s.name = std::move(name);
    return s;
}
void install_constraints(std::string_view, brivok_doc::Drawing&) {}
void install_annotation(std::string_view, brivok_doc::Drawing&) {}
void install_layer_states(std::string_view, brivok_doc::Drawing&) {}
void install_plot_styles(std::string_view, brivok_doc::Drawing&) {}
void apply_mleaders(brivok_doc::Drawing&, std::vector<std::pair<brivok_doc::Handle, MLeaderPending>>&,
                    const StrMap<std::string>&) {}

void resolve_images(Sections, brivok_doc::Drawing&) {}
void resolve_mlines(Sections, brivok_doc::Drawing&) {}

}  // namespace brivok_io::dxf_read::ext

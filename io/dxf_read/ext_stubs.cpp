// The hand-off points of ext.hpp as they stand while no module fills them: extension entities
// are not handled (the reader keeps their records as Unknown entities), extension data adds
// nothing, and no object other than layouts is collected or applied.
#include "io/dxf_read/ext.hpp"

#include "doc/entity/entity.hpp"
#include "doc/json_object.hpp"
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

void plot_style_names(Tags, Rx&) {}
void collect_object(std::string_view, Tags, Objects&) {}
std::optional<std::uint64_t> handle_seed(const Objects&) { return std::nullopt; }
void apply_sort_tables(brivok_doc::Drawing&, const Objects&, const Rx&, const Placement&) {}
void apply_table_styles_and_constraints(brivok_doc::Drawing&, Objects&, Rx&) {}
void apply_annotation_to_mleaders(brivok_doc::Drawing&, Objects&, Rx&) {}
void apply_groups_and_associations(brivok_doc::Drawing&, Objects&, Rx&) {}

void resolve_images(Sections, brivok_doc::Drawing&) {}
void resolve_mlines(Sections, brivok_doc::Drawing&) {}
void capture_round_trip(Sections, brivok_doc::Drawing&) {}

}  // namespace brivok_io::dxf_read::ext

// The hand-off points of ext.hpp that read the program's own extension data of entities and
// table records: dimension overrides and style variables, dimension associations and marks,
// viewport layer colours, array parameters of blocks and the extra data of tables; and those of
// objects_ext.hpp that read table styles and the drawing's own payload records.
#include <nlohmann/json.hpp>

#include "doc/entity/dimension.hpp"
#include "doc/entity/table.hpp"
#include "doc/json_object.hpp"
#include "doc/table_style.hpp"
#include "io/dxf_ext/dimvars.hpp"
#include "io/dxf_ext/keywords.hpp"
#include "io/dxf_ext/payloads.hpp"
#include "io/dxf_read/ext.hpp"
#include "io/dxf_read/objects_ext.hpp"
#include "io/dxf_read/state.hpp"
#include "io/dxf_table/table_data.hpp"

namespace brivok_io::dxf_read::ext {

namespace entity = brivok_doc::entity;

void table_xdata(Tags tags, entity::Table& table) { dxf_table::read_table_xdata(tags, table); }

brivok_color::LayerColors viewport_layer_colors(Tags tags) { return dxf_ext::read_layer_colors(tags); }

void dimension_overrides(Tags tags, const Rx& rx, brivok_doc::json::Object& out) {
    nlohmann::json v = dxf_ext::read_dstyle(tags, dxf_ext::handle_maps(rx));
    if (!v.empty()) out = brivok_doc::json::Object(std::move(v));
}

std::vector<entity::DimAssoc> dimension_assoc(Tags tags) { return dxf_ext::read_assoc(tags); }

std::optional<brivok_geom::Vec3> dimension_arclen(Tags tags) { return dxf_ext::read_arclen(tags); }

void dimension_marks(Tags tags, entity::DimMarks& out) {
    entity::DimMarks m = dxf_ext::read_marks(tags);
    m.oblique = out.oblique;
    out = std::move(m);
}

std::optional<brivok_doc::ArrayParams> block_array(Tags tags) { return dxf_ext::read_array(tags); }

void dimstyle_fields(Tags tags, const Rx& rx, brivok_doc::json::Object& out) {
    out = brivok_doc::json::Object(dxf_ext::read_dimstyle_fields(tags, dxf_ext::handle_maps(rx)));
}

std::optional<brivok_doc::tables::TableStyle> table_style(std::string name, Tags tags) {
    return dxf_table::read_table_style(std::move(name), tags);
}

void install_constraints(std::string_view text, brivok_doc::Drawing& d) { dxf_ext::install_constraints(text, d); }
void install_annotation(std::string_view text, brivok_doc::Drawing& d) { dxf_ext::install_annotation(text, d); }
void install_layer_states(std::string_view text, brivok_doc::Drawing& d) { dxf_ext::install_layer_states(text, d); }
void install_plot_styles(std::string_view text, brivok_doc::Drawing& d) { dxf_ext::install_plot_styles(text, d); }
void install_variables(std::string_view text, brivok_doc::Drawing& d) { dxf_ext::install_variables(text, d); }

}  // namespace brivok_io::dxf_read::ext

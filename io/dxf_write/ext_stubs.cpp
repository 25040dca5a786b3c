// The hand-off points of ext.hpp as they stand while no extension module fills them: no payload
// and no xdata. (Images, multilines, multileaders and regions: ext_extensions.cpp.)
#include "io/dxf_write/ext.hpp"

#include "doc/tables/name.hpp"
#include "dxf/number.hpp"

namespace brivok_io::dxf_write::ext {

std::optional<Texts> constraint_chunks(const brivok_doc::Drawing&) { return std::nullopt; }
std::optional<Texts> layer_state_chunks(const brivok_doc::Drawing&) { return std::nullopt; }
std::optional<Texts> plot_style_chunks(const brivok_doc::Drawing&) { return std::nullopt; }
std::optional<Texts> anno_chunks(const brivok_doc::Drawing&) { return std::nullopt; }

TagList assoc_xdata(const std::vector<brivok_doc::entity::DimAssoc>&) { return {}; }
TagList marks_xdata(const brivok_doc::entity::Dimension&) { return {}; }
TagList arclen_xdata(const brivok_geom::Vec3&) { return {}; }
TagList frozen_xdata(const std::vector<std::string>&) { return {}; }
TagList layer_colors_xdata(const brivok_color::LayerColors&) { return {}; }

Texts table_xdata(const brivok_doc::entity::Table&) { return {}; }
TagList cell_type_tags(const brivok_doc::tables::cellstyle::CellStyle&, std::string_view) { return {}; }
Texts cell_styles_xdata(const brivok_doc::tables::TableStyle&) { return {}; }

}  // namespace brivok_io::dxf_write::ext

namespace brivok_io::dxf_write::ext {

std::string MlinePlan::handle(std::string_view name) const {
    const std::string_view n = brivok_dxf::trim(name);
    for (const auto& [style, h] : styles)
        if (brivok_doc::tables::same_name(style, n)) return h;
    for (const auto& [style, h] : styles)
        if (brivok_doc::tables::same_name(style, "STANDARD")) return h;
    return "0";
}

}  // namespace brivok_io::dxf_write::ext

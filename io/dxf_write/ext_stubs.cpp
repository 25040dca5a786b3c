// The hand-off points of ext.hpp filled by the extension-data modules. (Images, multilines,
// multileaders and regions: ext_extensions.cpp.)
#include "io/dxf_write/ext.hpp"

#include "doc/entity/entity.hpp"
#include "doc/tables/name.hpp"
#include "dxf/number.hpp"
#include "io/dxf_ext/keywords.hpp"
#include "io/dxf_ext/payloads.hpp"
#include "io/dxf_table/table_data.hpp"

namespace brivok_io::dxf_write::ext {

// This function and its three neighbours pass an optional straight through, so "no value" stays
// distinct from an empty list of chunks for the caller.
std::optional<Texts> constraint_chunks(const brivok_doc::Drawing& d) { return dxf_ext::constraint_chunks(d); }
std::optional<Texts> layer_state_chunks(const brivok_doc::Drawing& d) { return dxf_ext::layer_state_chunks(d); }
std::optional<Texts> plot_style_chunks(const brivok_doc::Drawing& d) { return dxf_ext::plot_style_chunks(d); }
std::optional<Texts> anno_chunks(const brivok_doc::Drawing& d) { return dxf_ext::anno_chunks(d); }

TagList assoc_xdata(const std::vector<brivok_doc::entity::DimAssoc>& a) { return dxf_ext::assoc_xdata(a); }
// Only the marks are handed on; no other field of the dimension can change these tags.
TagList marks_xdata(const brivok_doc::entity::Dimension& dim) { return dxf_ext::marks_xdata(dim.marks); }
TagList arclen_xdata(const brivok_geom::Vec3& p) { return dxf_ext::arclen_xdata(p); }
TagList frozen_xdata(const std::vector<std::string>& l) { return dxf_ext::frozen_xdata(l); }
TagList layer_colors_xdata(const brivok_color::LayerColors& c) { return dxf_ext::layer_colors_xdata(c); }

Texts table_xdata(const brivok_doc::entity::Table& t) { return dxf_table::table_xdata(t); }
TagList cell_type_tags(const brivok_doc::tables::cellstyle::CellStyle& c, std::string_view s) {
    return dxf_table::cell_type_tags(c, s);
}
Texts cell_styles_xdata(const brivok_doc::tables::TableStyle& s) { return dxf_table::cell_styles_xdata(s); }

}  // namespace brivok_io::dxf_write::ext

namespace brivok_io::dxf_write::ext {

// With styles ("Standard", "2A") and ("Walls", "2B"), " walls " gives "2B" and "Doors" gives "2A".
// The first match in list order wins when two styles bear the same name.
std::string MlinePlan::handle(std::string_view name) const {
    const std::string_view n = brivok_dxf::trim(name);
    for (const auto& [style, h] : styles)
        if (brivok_doc::tables::same_name(style, n)) return h;
    // A pass of its own, run only once the whole list has been searched: in a single loop a
    // STANDARD early in the list would win over the wanted style further down.
    for (const auto& [style, h] : styles)
        if (brivok_doc::tables::same_name(style, "STANDARD")) return h;
    // The null handle, reached when the plan holds neither the name nor STANDARD, an empty plan
    // included.
    return "0";
}

}  // namespace brivok_io::dxf_write::ext

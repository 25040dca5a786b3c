// The writer's hand-off points (ext.hpp, and plan.hpp's saved view and array groups), each
// handing the work to the module that owns the data: the drawing's own payloads and xdata,
// images, multilines, multileaders, table data and table style cells, saved views of
// drawings with external references, associative arrays.
#include "io/dxf_write/ext.hpp"

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/name.hpp"
#include "dxf/number.hpp"
#include "io/dxf_ext/image.hpp"
#include "io/dxf_ext/keywords.hpp"
#include "io/dxf_ext/mline.hpp"
#include "io/dxf_ext/payloads.hpp"
#include "io/dxf_table/table_data.hpp"
#include "io/dxf_write/plan.hpp"
#include "io/dxf_xref/saved_view.hpp"

namespace brivok_io::dxf_write::ext {

namespace entity = brivok_doc::entity;

// Passes each request of the writer on to the module that knows the data, mostly unchanged. Images
// and multiline styles work in two steps: a plan call first draws handles from the writer, and an
// objects call later turns that same plan into records. Between the two, the plan's copied fields
// tell other code which handles were given.
std::optional<Texts> constraint_chunks(const brivok_doc::Drawing& d) { return dxf_ext::constraint_chunks(d); }
std::optional<Texts> layer_state_chunks(const brivok_doc::Drawing& d) { return dxf_ext::layer_state_chunks(d); }
std::optional<Texts> plot_style_chunks(const brivok_doc::Drawing& d) { return dxf_ext::plot_style_chunks(d); }
std::optional<Texts> variable_chunks(const brivok_doc::Drawing& d) { return dxf_ext::variable_chunks(d); }
std::optional<Texts> anno_chunks(const brivok_doc::Drawing& d, std::span<const entity::Entity* const> objects) {
    return dxf_ext::anno_chunks(d, objects);
}
bool has_anno_scales(const entity::Entity& e) { return dxf_ext::has_anno_scales(e); }

TagList assoc_xdata(const std::vector<brivok_doc::entity::DimAssoc>& a) { return dxf_ext::assoc_xdata(a); }
// Only the marks go on, not the dimension.
TagList marks_xdata(const brivok_doc::entity::Dimension& dim) { return dxf_ext::marks_xdata(dim.marks); }
TagList arclen_xdata(const brivok_geom::Vec3& p) { return dxf_ext::arclen_xdata(p); }
TagList frozen_xdata(const std::vector<std::string>& l) { return dxf_ext::frozen_xdata(l); }
TagList layer_colors_xdata(const brivok_color::LayerColors& c) { return dxf_ext::layer_colors_xdata(c); }

Texts table_xdata(const brivok_doc::entity::Table& t) { return dxf_table::table_xdata(t); }
TagList cell_type_tags(const brivok_doc::tables::cellstyle::CellStyle& c, std::string_view s) {
    return dxf_table::cell_type_tags(c, s);
}
Texts cell_styles_xdata(const brivok_doc::tables::TableStyle& s) { return dxf_table::cell_styles_xdata(s); }

ImagePlan image_plan(const std::vector<const entity::Entity*>& all, W& w) {
    // Handles come from the writer's own counter through the callback, so the planned objects
    // number along with the records. The full plan is held by shared ownership, so copies of the
    // short plan keep it alive.
    auto full = std::make_shared<dxf_image::Plan>(dxf_image::plan(all, [&w] { return w.h(); }));
    ImagePlan p;
    p.dictionary = full->dictionary;
    p.variables = full->variables;
    p.images = full->images;
    p.definitions = full->defs.size();
    // Moved last: the lines above still read through full, which is null afterwards.
    p.full = std::move(full);
    return p;
}

TagList image_objects(const ImagePlan& plan, std::string_view owner) {
    // A plan made by default holds no full plan and gives no objects.
    return plan.full ? dxf_image::objects(*plan.full, owner) : TagList{};
}

MlinePlan mline_plan(const brivok_doc::Drawing& d, const std::vector<const entity::Entity*>& all, W& w) {
    auto full = std::make_shared<dxf_mline::Plan>(dxf_mline::plan(d.mline_styles, all, [&w] { return w.h(); }));
    MlinePlan p;
    p.dictionary = full->dictionary;
    // The short plan keeps name and handle pairs in the order of the full plan, which handle()
    // below searches.
    for (const auto& [style, handle] : full->styles) p.styles.emplace_back(style.name, handle);
    p.full = std::move(full);
    return p;
}

TagList mline_objects(const MlinePlan& plan, std::string_view owner) {
    // The colour choice is read from the plan here, so it must be set before this call.
    return plan.full ? dxf_mline::objects(*plan.full, owner, plan.true_colours) : TagList{};
}

std::string MlinePlan::handle(std::string_view name) const {
    // Only the name asked for is trimmed; the planned names are compared as they stand.
    const std::string_view n = brivok_dxf::trim(name);
    for (const auto& [style, h] : styles)
        if (brivok_doc::tables::same_name(style, n)) return h;
    // A second pass, so that STANDARD wins only after the whole list has failed to match. With
    // styles STANDARD and ROAD, asking for ROAD gives its own handle and asking for an unknown
    // name gives that of STANDARD.
    for (const auto& [style, h] : styles)
        if (brivok_doc::tables::same_name(style, "STANDARD")) return h;
    // Handle 0 points at no object.
    return "0";
}

}  // namespace brivok_io::dxf_write::ext

namespace brivok_io::dxf_write {

std::optional<Drawing> saved_view(const Drawing& d) { return dxf_xref::saved_view(d); }

// The whole ARRAY list: the groups after the 1001 of the block.
TagList array_xdata(const brivok_doc::ArrayParams& params) { return dxf_ext::array_xdata(params); }

}  // namespace brivok_io::dxf_write

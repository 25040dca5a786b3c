// The writer's hand-off points for images, multilines, multileaders and regions.
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "io/dxf_ext/image.hpp"
#include "io/dxf_ext/mleader.hpp"
#include "io/dxf_ext/mline.hpp"
#include "io/dxf_ext/region.hpp"
#include "io/dxf_write/ext.hpp"

namespace brivok_io::dxf_write::ext {

namespace entity = brivok_doc::entity;

// Connects the writer with the modules for images, multilines, multileaders and regions. Plans
// come first and take handles from the writer; the entity records then name those handles, and the
// objects calls write what they point at. The remaining functions turn one entity into groups and
// keep no state.
ImagePlan image_plan(const std::vector<const entity::Entity*>& all, W& w) {
    auto full = std::make_shared<dxf_image::Plan>(dxf_image::plan(all, [&w] { return w.h(); }));
    ImagePlan p;
    p.dictionary = full->dictionary;
    p.variables = full->variables;
    p.images = full->images;
    p.definitions = full->defs.size();
    // Handing over full empties it, so the summary fields are copied out before.
    p.full = std::move(full);
    return p;
}

TagList image_objects(const ImagePlan& plan, std::string_view owner) {
    return plan.full ? dxf_image::objects(*plan.full, owner) : TagList{};
}

TagList image_tags(const entity::Image& image, std::string_view def, std::string_view reactor) {
    return dxf_image::entity_tags(image, def, reactor);
}

MlinePlan mline_plan(const brivok_doc::Drawing& d, const std::vector<const entity::Entity*>& all, W& w) {
    auto full = std::make_shared<dxf_mline::Plan>(dxf_mline::plan(d.mline_styles, all, [&w] { return w.h(); }));
    MlinePlan p;
    p.dictionary = full->dictionary;
    for (const auto& [style, handle] : full->styles) p.styles.emplace_back(style.name, handle);
    p.full = std::move(full);
    return p;
}

TagList mline_objects(const MlinePlan& plan, std::string_view owner) {
    return plan.full ? dxf_mline::objects(*plan.full, owner) : TagList{};
}

// An optional result keeps an entity without a record apart from one whose list of groups is
// empty.
std::optional<TagList> mline_tags(const entity::MLine& m, std::string_view style_handle) {
    return dxf_mline::entity_tags(m, style_handle);
}

std::optional<TagList> mleader_tags(const brivok_doc::Drawing& d, const entity::MLeader& m, const MleaderRefs& refs) {
    // The references are passed by position: style, text style, block. Changing that order on one
    // side alone would swap handles.
    return dxf_mleader::entity_tags(d, m, {refs.style, refs.text_style, refs.block});
}

// One list of groups per polyline; the region writer gives each its own record.
std::vector<TagList> region_polylines(const entity::Region& r) { return dxf_region::polylines(r); }

}  // namespace brivok_io::dxf_write::ext

// Regions (as polylines), VIEWPORT (with the paper view a layout needs) and IMAGE records.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "base/ascii.hpp"
#include "doc/entity/entity.hpp"
#include "doc/gdt.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_write/ext.hpp"
#include "io/dxf_write/internal_kinds.hpp"
#include "render/paper.hpp"

namespace brivok_io::dxf_write::kinds {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::EntityKind;
using Type = EntityKind::Type;

namespace {


void region(W& w, const Entity& e, std::string_view owner, bool paper) {
    std::vector<TagList> pieces = ext::region_polylines(*e.kind.get_if<Type::Region>());
    const brivok_doc::entity::KindDescriptor& polyline = brivok_doc::entity::describe(Type::LwPolyline);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        w.s(gc::kType, polyline.dxf_name);
        if (i == 0) {
            common_x(w, e, owner, paper, polyline.subclasses[0], nullptr);
        } else {
            // A further piece: the region's properties under a new handle (only those are read).
            Entity part{brivok_doc::Handle(w.h_value()), e.common, EntityKind(brivok_doc::entity::Wipeout{})};
            common_x(w, part, owner, paper, polyline.subclasses[0], nullptr);
        }
        append(w, std::move(pieces[i]));
    }
}

// The extra viewport that shows a layout's whole sheet, for a layout without a viewport of id 1.
void paper_view(W& w, const Drawing& d, std::size_t layout, std::string_view owner) {
    double width = 12.0, height = 9.0;
    if (auto sheet = brivok_render::paper::sheet(d, d.layouts[layout].name)) {
        width = sheet->size.x;
        height = sheet->size.y;
    }
    w.s(gc::kType, brivok_doc::entity::describe(Type::Viewport).dxf_name);
    w.handle(gc::kHandle, w.h_value());
    w.s(gc::kOwner, owner);
    w.s(gc::kSubclass, "AcDbEntity");
    w.i(67, 1);
    w.s(8, "0");
    w.s(gc::kSubclass, "AcDbViewport");
    w.p(10, width / 2, height / 2, 0.0);
    w.f(40, width);
    w.f(41, height);
    w.i(68, 1);
    w.i(69, 1);
    w.p2(12, width / 2, height / 2);
    w.f(45, height);
    w.i(90, 32768);
    w.s(gc::kXdataApp, "BRIVOK");
    w.s(gc::kXdataString, "PAPERVIEW");
}

void viewport(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper, const Ctx& ctx) {
    const auto& v = *e.kind.get_if<Type::Viewport>();
    if (auto pv = ctx.paper_views.find(e.handle.value()); pv != ctx.paper_views.end() && pv->second < d.layouts.size())
        paper_view(w, d, pv->second, owner);
    head(w, e, owner, paper);
    w.p(10, v.center);
    w.f(40, v.width);
    w.f(41, v.height);
    std::int64_t status = 0;
    if (v.on) status = v.id == 0 ? 1 : std::min<std::int64_t>(v.id, 32767);
    w.i(68, status);
    w.i(69, v.id);
    w.f(12, v.viewCenter.x);
    w.f(22, v.viewCenter.y);
    w.f(45, v.viewHeight);
    // Layers frozen here are named by their layer records, where every reader looks; a name with
    // no record (nothing to point at) stays in the extended data.
    std::vector<std::string> unlisted;
    std::unordered_set<std::string> written;
    for (const std::string& name : v.frozenLayers) {
        const std::string key = brivok_base::ascii::upper(name);
        if (const auto it = ctx.layer_handles.find(key); it != ctx.layer_handles.end()) {
            if (written.insert(it->second).second) w.s(331, it->second);
        } else {
            unlisted.push_back(name);
        }
    }
    const bool clipped = v.clip && *v.clip != e.handle && d.entity(*v.clip) != nullptr;
    w.i(90, 32768 + (v.locked ? 16384 : 0) + (clipped ? 65536 : 0) + (v.on ? 0 : 131072));
    if (clipped) w.handle(340, v.clip->value());
    bool xdata = false;
    if (!unlisted.empty()) {
        TagList frozen = ext::frozen_xdata(unlisted);
        if (!frozen.empty()) {
            w.s(gc::kXdataApp, "BRIVOK");
            append(w, std::move(frozen));
            xdata = true;
        }
    }
    if (!v.layerColors.empty()) {
        TagList colors = ext::layer_colors_xdata(v.layerColors);
        if (!colors.empty()) {
            if (!xdata) w.s(gc::kXdataApp, "BRIVOK");
            append(w, std::move(colors));
        }
    }
}

}  // namespace

bool other(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper, const Ctx& ctx) {
    switch (e.kind.type()) {
    case Type::Region: region(w, e, owner, paper); return true;
    case Type::Viewport: viewport(w, d, e, owner, paper, ctx); return true;
    case Type::Image: {
        auto planned = ctx.image_plan.images.find(e.handle.value());
        if (planned == ctx.image_plan.images.end()) return false;
        head(w, e, owner, paper);
        append(w, ext::image_tags(*e.kind.get_if<Type::Image>(), planned->second.first, planned->second.second));
        return true;
    }
    default: return false;
    }
}

}  // namespace brivok_io::dxf_write::kinds

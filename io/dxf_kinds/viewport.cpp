// VIEWPORT: its place on the sheet from the table; its view, number, status bits, clipping
// entity and the extended data of its frozen layers and layer colours by hand. The paper view
// of a layout (marked in the extended data) is no entity; the writer writes one before the
// first viewport of a layout that needs it. Frozen layers named by handle (331) are resolved
// once the layer table is known, by the sequence reader's later steps.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/descriptor.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_ext/framing.hpp"
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"
#include "io/dxf_read/ext.hpp"
#include "io/dxf_write/ext.hpp"
#include "render/paper.hpp"

namespace brivok_io::dxf_kinds {

namespace {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::EntityKind;
using brivok_doc::entity::Viewport;

constexpr std::size_t kMaxFrozenNames = 4096;  // extended-data groups looked at for frozen layers

constexpr std::array<Field<Viewport>, 3> kViewportFields = {{
    {.code = 10, .value = Value::Point, .point = &Viewport::center},
    {.code = 40, .value = Value::Real, .real = &Viewport::width, .absent = 1.0},
    {.code = 41, .value = Value::Real, .real = &Viewport::height, .absent = 1.0},
}};

std::optional<EntityKind> read_viewport(Tags tags, const brivok_doc::entity::Common&) {
    if (dxf_ext::is_paper_view(tags)) return std::nullopt;
    Viewport v = read_fields<kViewportFields>(tags);
    const dxf_read::T g(tags);
    v.viewCenter = dxf_read::view_center(g, 12, 17);
    v.viewHeight = g.f(45, 1.0);
    v.twist = g.f(51) * dxf_read::kDeg;
    v.id = static_cast<std::uint32_t>(static_cast<std::uint64_t>(g.i(69).value_or(0)) & 0xFFFFFFFFu);
    const std::int64_t status = g.i(90).value_or(0);
    v.locked = (status & 0x4000) != 0;
    v.on = (status & 0x20000) == 0;
    if ((status & 0x10000) != 0) {
        if (const brivok_dxf::Tag* t = g.find(340)) {
            std::string buf;
            if (auto h = dxf_read::parse_handle(dxf_read::text_view(*t, buf)); h && h->value() != 0) v.clip = *h;
        }
    }
    // Frozen layers: the 1000 groups among the first 4096 groups after the keyword.
    const Tags frozen = dxf_read::xdata_list(dxf_read::xdata(tags, "BRIVOK"), "VPFROZEN");
    const std::size_t n = std::min(frozen.size(), kMaxFrozenNames);
    for (std::size_t i = 0; i < n; ++i)
        if (frozen[i].code == gc::kXdataString) v.frozenLayers.push_back(dxf_read::text_of(frozen[i]));
    v.layerColors = dxf_read::ext::viewport_layer_colors(tags);
    return EntityKind(std::move(v));
}

// The extra viewport that shows a layout's whole sheet, for a layout without a viewport of id 1.
void paper_view(dxf_write::W& w, const brivok_doc::Drawing& d, std::size_t layout, std::string_view owner) {
    double width = 12.0, height = 9.0;
    if (auto sheet = brivok_render::paper::sheet(d, d.layouts[layout].name)) {
        width = sheet->size.x;
        height = sheet->size.y;
    }
    w.s(gc::kType, brivok_doc::entity::describe(EntityKind::Type::Viewport).dxf_name);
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

void write_viewport(dxf_write::W& w, const brivok_doc::Drawing& d, const brivok_doc::entity::Entity& e,
                    std::string_view owner, bool paper, const dxf_write::Ctx& ctx) {
    const Viewport& v = *e.kind.get_if<EntityKind::Type::Viewport>();
    if (auto pv = ctx.paper_views.find(e.handle.value()); pv != ctx.paper_views.end() && pv->second < d.layouts.size())
        paper_view(w, d, pv->second, owner);
    dxf_write::head(w, e, owner, paper);
    write_fields(w, e, v, kViewportFields);
    std::int64_t status = 0;
    if (v.on) status = v.id == 0 ? 1 : std::min<std::int64_t>(v.id, 32767);
    w.i(68, status);
    w.i(69, v.id);
    w.f(12, v.viewCenter.x);
    w.f(22, v.viewCenter.y);
    w.f(45, v.viewHeight);
    // An untwisted view writes no twist, as it always has.
    if (v.twist != 0.0 && std::isfinite(v.twist)) w.f(51, dxf_write::degrees(v.twist));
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
    // Clipped by a boundary on its own sheet only, as it is drawn.
    const bool clipped = v.clip && *v.clip != e.handle && d.entity(*v.clip) != nullptr &&
                         d.space_of(*v.clip) == d.space_of(e.handle);
    w.i(90, 32768 + (v.locked ? 16384 : 0) + (clipped ? 65536 : 0) + (v.on ? 0 : 131072));
    if (clipped) w.handle(340, v.clip->value());
    bool xdata = false;
    if (!unlisted.empty()) {
        brivok_dxf::TagList frozen = dxf_write::ext::frozen_xdata(unlisted);
        if (!frozen.empty()) {
            w.s(gc::kXdataApp, "BRIVOK");
            dxf_write::append(w, std::move(frozen));
            xdata = true;
        }
    }
    if (!v.layerColors.empty()) {
        brivok_dxf::TagList colors = dxf_write::ext::layer_colors_xdata(v.layerColors);
        if (!colors.empty()) {
            if (!xdata) w.s(gc::kXdataApp, "BRIVOK");
            dxf_write::append(w, std::move(colors));
        }
    }
}

}  // namespace

extern const KindIo kViewportIo{.type = Type::Viewport, .read_or_none = read_viewport, .write_with = write_viewport};

}  // namespace brivok_io::dxf_kinds

#include "io/dxf_read/layouts.hpp"

#include <algorithm>
#include <cmath>

#include "doc/header.hpp"
#include "doc/tables/name.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "render/paper.hpp"

namespace brivok_io::dxf_read {

namespace gc = brivok_dxf::gc;

using brivok_doc::tables::PageSetup;

namespace {

constexpr std::size_t kMaxLayoutViews = 1'000'000;

// The plot settings part of a LAYOUT record: the groups before its AcDbLayout marker.
void read_plot_settings(Tags plot, LayoutEntry& e) {
    PageSetup& p = e.page_setup;
    const T g(plot);
    auto paper_size = [&](std::int32_t code) {
        const double v = g.f(code);
        return v >= 0.0 && v <= 100000.0 ? v : 0.0;
    };
    const double w = paper_size(44), h = paper_size(45);
    const bool known = w > 0.0 && h > 0.0;
    if (known) {
        p.widthMm = std::min(w, h);
        p.heightMm = std::max(w, h);
        // A layout never set up (no paper size) is set up afresh by whoever opens it: its scale
        // is the default one, in no units of its own.
        e.paper_units = g.i(72);
    }
    for (int i = 0; i < 4; ++i) {
        if (const Tag* t = g.find(40 + i)) {
            const double v = t->f64();
            if (v >= 0.0 && v <= 100000.0) p.marginsMm[static_cast<std::size_t>(i)] = v;
        }
    }
    if (const auto r = g.i(73)) {
        const bool rotated = *r == 1 || *r == 3;
        p.landscape = known ? (rotated != (w > h)) : rotated;
    } else if (known) {
        p.landscape = false != (w > h);
    }
    if (auto paper = g.s(4); paper && !paper->empty()) {
        std::replace(paper->begin(), paper->end(), '_', ' ');
        p.paper = std::move(*paper);
    }
    std::string buf;
    const Tag* dev = g.find(2);
    const std::string_view device = dev != nullptr ? brivok_dxf::trim(text_view(*dev, buf)) : std::string_view();
    p.device = device.empty() || brivok_doc::tables::same_name(device, "none_device") ? std::string("None") : std::string(device);
    if (const auto f = g.i(70)) {
        p.showPlotStyles = (*f & 2) != 0;
        p.center = (*f & 4) != 0;
        p.lineweights = (*f & 128) != 0;
        const auto fit = g.i(75);
        p.scaleToFit = (*f & 16) != 0 && fit && *fit == 0;
    }
    const Tag *num = g.find(142), *den = g.find(143), *std_scale = g.find(147);
    auto positive = [](double v) { return v > 0.0 && std::isfinite(v); };
    if (num && den && positive(num->f64()) && positive(den->f64()) && positive(num->f64() / den->f64()))
        p.scale = num->f64() / den->f64();
    else if (std_scale && positive(std_scale->f64()))
        p.scale = std_scale->f64();
    static constexpr const char* areas[] = {"display", "extents", "limits", "layout", "window"};
    const std::int64_t area = g.i(74).value_or(-1);
    p.plotArea = area >= 0 && area <= 4 ? areas[area] : "layout";
    p.plotStyleTable = g.s(7).value_or("");
}

// The sheet's limits from its AcDbLayout groups 10/20 and 11/21; a coordinate absent or not
// finite keeps the default.
void read_sheet_limits(const T& own, brivok_doc::tables::SheetLimits& lim) {
    auto take = [&own](std::int32_t code, double& v) {
        if (const Tag* t = own.find(code); t != nullptr && std::isfinite(t->f64())) v = t->f64();
    };
    take(10, lim.minX);
    take(20, lim.minY);
    take(11, lim.maxX);
    take(21, lim.maxY);
}

// A header point's x and y, when the variable is a finite point.
bool header_xy(const brivok_doc::Drawing& d, std::string_view name, double& x, double& y) {
    const std::optional<brivok_geom::Vec3> p = d.header.point(name);
    if (!p || !std::isfinite(p->x) || !std::isfinite(p->y)) return false;
    x = p->x;
    y = p->y;
    return true;
}

}  // namespace

void layout_object(Tags tags, std::vector<LayoutEntry>& entries, Objects& objects) {
    std::string buf;
    std::size_t m = 0;
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (tags[i].code == gc::kSubclass && text_view(tags[i], buf) == "AcDbLayout") {
            m = i;
            break;
        }
    const T own(tags.subspan(m));
    const std::optional<std::string> name = own.s(1);

    if (name && objects.layout_views.size() < kMaxLayoutViews) {
        const T view(xdata_list(xdata(tags, "BRIVOK"), "PSVIEW"));
        const Tag *x = view.find(gc::kXdataPoint), *y = view.find(gc::kXdataPoint + 10), *h = view.find(gc::kXdataReal);
        if (x && y && h) objects.layout_views.push_back(LayoutView{*name, x->f64(), y->f64(), h->f64()});
    }

    LayoutEntry e;
    for (std::size_t i = tags.size(); i-- > 0;)
        if (tags[i].code == gc::kOwner) {
            e.block_record = upper(text_view(tags[i], buf));
            break;
        }
    e.name = name.value_or("");
    if (const auto tab = own.i(71)) e.tab_order = static_cast<std::uint32_t>(static_cast<std::uint64_t>(*tab) & 0xFFFFFFFFu);
    if (m > 0) {
        read_plot_settings(tags.first(m), e);
        read_sheet_limits(own, e.limits);
    }
    entries.push_back(std::move(e));
}

namespace {

// A paper-space view's layout name is written cut: a long one comes back as its beginning, which
// names the layout again when exactly one layout's name begins with it.
void complete_view_layouts(brivok_doc::Drawing& d) {
    for (auto& v : d.views) {
        if (!v.layout || v.layout->size() < kXdataMayBeCut || d.layout(*v.layout) != nullptr) continue;
        const brivok_doc::tables::Layout* whole = nullptr;
        std::size_t found = 0;
        for (const auto& l : d.layouts) {
            if (l.name.size() > v.layout->size() && l.name.starts_with(*v.layout)) {
                whole = &l;
                ++found;
            }
        }
        if (found == 1) v.layout = whole->name;
    }
}

}  // namespace

Placement build_layouts(std::vector<LayoutEntry>& entries, brivok_doc::Drawing& d, const Rx& rx) {
    Placement place;
    // A file gives a layout's plot scale in its own plot paper units; the drawing's paper units
    // are millimetres when it is metric, else inches.
    const double drawing_mm = brivok_render::paper::paper_unit_mm(d);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LayoutEntry& a, const LayoutEntry& b) { return a.tab_order < b.tab_order; });
    for (LayoutEntry& e : entries) {
        if (brivok_doc::tables::same_name(e.name, "Model")) continue;
        brivok_doc::tables::Layout l(e.name, e.tab_order);
        l.pageSetup = std::move(e.page_setup);
        l.limits = e.limits;
        if (e.paper_units == 0 || e.paper_units == 1) l.pageSetup.scale *= (*e.paper_units == 1 ? 1.0 : 25.4) / drawing_mm;
        d.layouts.push_back(std::move(l));
        auto it = rx.block_records_by_handle.find(e.block_record);
        if (it != rx.block_records_by_handle.end()) place.paper_blocks[upper(it->second)] = e.name;
    }
    if (d.layouts.empty()) {
        // A sheet the file never set up starts as a new drawing's does: on A4 when metric.
        brivok_doc::tables::Layout& l = d.layouts.emplace_back("Layout1", 1);
        l.pageSetup = brivok_render::paper::default_page(d);
        // A file without layouts gives the paper-space limits in its header alone.
        brivok_doc::tables::SheetLimits lim;
        if (header_xy(d, "PLIMMIN", lim.minX, lim.minY) && header_xy(d, "PLIMMAX", lim.maxX, lim.maxY)) l.limits = lim;
        place.paper_blocks["*PAPER_SPACE"] = "Layout1";
    }
    place.default_layout = d.layouts.front().name;
    for (std::size_t i = 0; i < d.layouts.size(); ++i) place.layouts.try_emplace(d.layouts[i].name, i);
    complete_view_layouts(d);
    return place;
}

void apply_layout_views(brivok_doc::Drawing& d, const Objects& objects) {
    if (objects.layout_views.empty()) return;
    StrMap<std::size_t> first;
    for (std::size_t i = 0; i < d.layouts.size(); ++i) first.try_emplace(d.layouts[i].name, i);
    for (const LayoutView& v : objects.layout_views) {
        auto it = first.find(v.layout);
        if (it != first.end()) d.layouts[it->second].paperView = brivok_doc::tables::PaperView{v.x, v.y, v.height};
    }
}

}  // namespace brivok_io::dxf_read

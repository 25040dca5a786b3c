// The handle plan of the OBJECTS section and the objects written: the root dictionary, the group
// dictionary, the named XRECORDs of the drawing's own data, and the layouts with their plot
// settings.
#include <cmath>

#include "dxf/number.hpp"
#include "io/dxf_write/plan.hpp"

namespace brivok_io::dxf_write {

namespace {

void dictionary_head(W& w, std::string_view handle, std::string_view owner) {
    w.s(0, "DICTIONARY");
    w.s(5, handle);
    w.s(330, owner);
    w.s(100, "AcDbDictionary");
    w.i(281, 1);
}

void entry(W& w, std::string_view name, std::string_view handle) {
    w.s(3, name);
    w.s(350, handle);
}

// 0 type, 5 handle, the reactor group and 330 of the owner.
void owned_head(W& w, std::string_view type, std::string_view handle, std::string_view owner) {
    w.s(0, type);
    w.s(5, handle);
    w.group("ACAD_REACTORS", 330, owner);
    w.s(330, owner);
}

}  // namespace

void plan_objects(const Drawing& d, W& w, Ctx& /*ctx*/, Plan& plan) {
    ObjectPlan& o = plan.objects;
    o.root = w.h();
    o.group_dict = w.h();
    o.layout_dict = w.h();
    o.xrecords.push_back(XrecordPlan{w.h(), "BRIVOK_HANDSEED", {hex(d.next_handle.next())}});
    o.model_layout = w.h();
    for (LayoutEntry& l : plan.layouts) l.object_handle = w.h();
}

void objects_section(W& w, const Drawing& /*d*/, const Ctx& /*ctx*/, const Plan& plan) {
    const ObjectPlan& o = plan.objects;
    w.s(0, "SECTION");
    w.s(2, "OBJECTS");

    dictionary_head(w, o.root, "0");
    entry(w, "ACAD_GROUP", o.group_dict);
    entry(w, "ACAD_LAYOUT", o.layout_dict);
    for (const XrecordPlan& x : o.xrecords) entry(w, x.name, x.handle);

    dictionary_head(w, o.group_dict, o.root);

    for (const XrecordPlan& x : o.xrecords) {
        owned_head(w, "XRECORD", x.handle, o.root);
        w.s(100, "AcDbXrecord");
        w.i(280, 1);
        for (const std::string& c : x.chunks) w.s(1, c);
    }

    dictionary_head(w, o.layout_dict, o.root);
    entry(w, "Model", o.model_layout);
    for (const LayoutEntry& l : plan.layouts) entry(w, l.layout->name, l.object_handle);
    layout_object(w, o.layout_dict, o.model_layout, "Model", 0, plan.model_record, brivok_doc::tables::PageSetup{},
                  std::nullopt);
    for (const LayoutEntry& l : plan.layouts) {
        std::uint32_t tab = l.layout->tabOrder == 0 ? 1 : l.layout->tabOrder;
        layout_object(w, o.layout_dict, l.object_handle, l.layout->name, tab, l.record_handle, l.layout->pageSetup,
                      l.layout->paperView);
    }
    w.s(0, "ENDSEC");
}

void layout_object(W& w, std::string_view owner, std::string_view handle, std::string_view name,
                   std::uint32_t tab_order, std::string_view record, const brivok_doc::tables::PageSetup& page,
                   const std::optional<brivok_doc::tables::PaperView>& view) {
    w.s(0, "LAYOUT");
    w.s(5, handle);
    w.s(330, owner);
    w.s(100, "AcDbPlotSettings");
    w.s(1, "");
    std::string device = upper(brivok_dxf::trim(page.device));
    w.s(2, device.empty() || device == "NONE" ? std::string_view("none_device") : brivok_dxf::trim(page.device));
    std::string paper = page.paper;
    for (char& c : paper) {
        if (c == ' ') c = '_';
    }
    w.s(4, paper);
    w.s(6, "");
    w.f(40, page.marginsMm[0]);
    w.f(41, page.marginsMm[1]);
    w.f(42, page.marginsMm[2]);
    w.f(43, page.marginsMm[3]);
    w.f(44, page.widthMm);
    w.f(45, page.heightMm);
    for (std::int32_t code : {46, 47, 48, 49, 140, 141}) w.f(code, 0.0);
    double scale = std::isfinite(page.scale) && page.scale > 0.0 ? page.scale : 1.0;
    w.f(142, scale);
    w.f(143, 1.0);
    w.i(70, 512 + 32 + (page.scaleToFit || scale == 1.0 ? 16 : 0) + (page.lineweights ? 128 : 0) +
                (page.center ? 4 : 0) + (page.showPlotStyles ? 2 : 0));
    w.i(72, 0);
    w.i(73, page.landscape ? 1 : 0);
    std::int64_t type = 5;
    if (page.plotArea == "display") type = 0;
    else if (page.plotArea == "extents") type = 1;
    else if (page.plotArea == "limits") type = 2;
    else if (page.plotArea == "window") type = 4;
    w.i(74, type);
    w.s(7, page.plotStyleTable);
    w.i(75, page.scaleToFit ? 0 : 16);
    w.f(147, scale);
    w.f(148, 0.0);
    w.f(149, 0.0);
    w.s(100, "AcDbLayout");
    w.s(1, name);
    w.i(70, 1);
    w.i(71, tab_order);
    w.p2(10, 0.0, 0.0);
    w.p2(11, 12.0, 9.0);
    w.p(12, 0.0, 0.0, 0.0);
    w.p(14, 0.0, 0.0, 0.0);
    w.p(15, 0.0, 0.0, 0.0);
    w.f(146, 0.0);
    w.p(13, 0.0, 0.0, 0.0);
    w.p(16, 1.0, 0.0, 0.0);
    w.p(17, 0.0, 1.0, 0.0);
    w.i(76, 0);
    w.s(330, record);
    if (view && std::isfinite(view->centerX) && std::isfinite(view->centerY) && std::isfinite(view->height)) {
        w.s(1001, "BRIVOK");
        w.s(1000, "PSVIEW");
        w.s(1002, "{");
        w.f(1010, view->centerX);
        w.f(1020, view->centerY);
        w.f(1030, 0.0);
        w.f(1040, view->height);
        w.s(1002, "}");
    }
}

}  // namespace brivok_io::dxf_write

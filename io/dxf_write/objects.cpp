// The OBJECTS section: the root dictionary and the dictionaries it names, groups, multileader,
// multiline and table styles, the plot style names, the named XRECORDs of the drawing's own data,
// the scales, the dimension associations, and the layouts with their plot settings.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "base/utf8.hpp"
#include "doc/entity/entity.hpp"
#include "doc/table_style.hpp"
#include "doc/tables/layout.hpp"
#include "doc/tables/name.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_write/ext.hpp"
#include "io/dxf_write/plan.hpp"

namespace brivok_io::dxf_write {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::EntityKind;

namespace {

// Counted in bytes, not characters. Scale names and the CANNOSCALE value are cut by the same
// limit, so a long value still equals the cut name of its scale.
constexpr std::size_t kMaxNameBytes = 255;

// Leaves the record open: the caller's entry() calls must follow at once, before another record's
// head is written. Unlike owned_head it writes no reactor group.
void dictionary_head(W& w, std::string_view handle, std::string_view owner) {
    w.s(gc::kType, "DICTIONARY");
    w.s(gc::kHandle, handle);
    w.s(gc::kOwner, owner);
    w.s(gc::kSubclass, "AcDbDictionary");
    w.i(281, 1);
}

// The 3 and 350 tags form a pair that readers match by position, so nothing may come between them.
// 350 is the soft owner form; associations() writes its one entry by hand because it needs the
// hard owner code.
void entry(W& w, std::string_view name, std::string_view handle) {
    w.s(3, name);
    w.s(350, handle);
}

// 0 type, 5 handle, the reactor group and 330 of the owner.
void owned_head(W& w, std::string_view type, std::string_view handle, std::string_view owner) {
    w.s(gc::kType, type);
    w.s(gc::kHandle, handle);
    // The owner is given twice: inside the group as a reactor, then on its own as the owner
    // proper. The group has to come first, as the 330 after it is the one read as owner.
    w.group("ACAD_REACTORS", gc::kOwner, owner);
    w.s(gc::kOwner, owner);
}

// Types of kept entity records the round trip writes back (the others it leaves out).
bool placed_unknown(std::string_view type) {
    // A type with outer blanks is refused rather than trimmed, so "LIGHT " counts as not written.
    if (type.empty() || type != brivok_dxf::trim(type)) return false;
    const std::string u = upper(type);
    // These words open or close parts of the file, or belong to the sequence of a parent entity,
    // so they cannot stand as entities of their own. The comparison is on the upper-case form,
    // which refuses "Seqend" too.
    for (const char* no : {"EOF", "SECTION", "ENDSEC", "TABLE", "ENDTAB", "BLOCK", "ENDBLK", "CLASS", "SEQEND", "VERTEX",
                           "ATTRIB"})
        if (u == no) return false;
    return true;
}

// The members of the groups that a group may name: those that are records written so far or
// unknown entities of model space and the layouts, which the round trip writes back after this
// section. Only the members are looked up: a drawing holds far more records than group members.
std::unordered_set<std::uint64_t> written_members(const W& w, const Drawing& d) {
    // The wanted handles are collected first, and `out` then takes those that prove to be written.
    // As both are sets, an entity shared by several groups is held once.
    std::unordered_set<std::uint64_t> members, out;
    for (const auto& g : d.groups)
        if (!g.name.empty())
            for (brivok_doc::Handle m : g.members) members.insert(m.value());
    // Without members there is nothing to find, which spares the walk over the record handles and
    // stores.
    if (members.empty()) return out;
    // The runs hold only what has been written up to this call, so the entity records must be in
    // place before the groups are written.
    for (const std::span<const std::uint64_t> run : w.record_handle_runs())
        for (std::uint64_t v : run)
            if (members.contains(v)) out.insert(v);
    auto note = [&](const brivok_doc::store::EntityStore& s) {
        for (const auto& ep : s)
            if (const auto* u = ep->kind.get_if<EntityKind::Type::Unknown>(); u != nullptr && placed_unknown(u->dxf_type))
                if (members.contains(ep->handle.value())) out.insert(ep->handle.value());
    };
    // Only model space and the layouts are searched. An unknown entity inside a block is not noted
    // here and counts only if its handle is in the runs.
    note(d.model);
    for (const auto& l : d.layouts) note(l.entities);
    return out;
}

// `handles` holds one handle for each named group, in the order of d.groups. Both loops skip
// unnamed groups without advancing k, so the entry and the object agree: for groups "A", "" and
// "B", A takes handles[0] and B takes handles[1] in each loop.
void groups(W& w, const Drawing& d, const ObjectPlan& o, const std::vector<std::string>& handles) {
    dictionary_head(w, o.group_dict, o.root);
    std::size_t k = 0;
    for (const auto& g : d.groups)
        if (!g.name.empty()) entry(w, g.name, handles[k++]);
    const std::unordered_set<std::uint64_t> written = written_members(w, d);
    k = 0;
    for (const auto& g : d.groups) {
        if (g.name.empty()) continue;
        owned_head(w, "GROUP", handles[k++], o.group_dict);
        w.s(gc::kSubclass, "AcDbGroup");
        w.caret_text(300, g.description);
        // front() is valid because empty names were skipped above. A leading '*' marks an
        // anonymous group.
        w.i(70, g.name.front() == '*' ? 1 : 0);
        w.i(71, g.selectable ? 1 : 0);
        // Members without a written record are dropped, so that no 340 points at a missing entity.
        // The others keep the order of the group.
        for (brivok_doc::Handle m : g.members)
            if (written.contains(m.value())) w.handle(340, m.value());
    }
}

void mleader_styles(W& w, const Drawing& d, const Ctx& ctx, const Plan& plan, std::string_view dict) {
    dictionary_head(w, dict, plan.objects.root);
    // A drawing without styles still gets one, made of the default values.
    const std::vector<brivok_doc::tables::MLeaderStyle> styles =
        d.mleader_styles.empty() ? std::vector<brivok_doc::tables::MLeaderStyle>{{}} : d.mleader_styles;
    // Styles and handles are paired by index, and the smaller count bounds both loops. A style
    // beyond the planned handles gets neither an entry nor an object, so the dictionary and the
    // records stay in step.
    const std::size_t n = std::min(styles.size(), ctx.mleader_style_handles.size());
    for (std::size_t i = 0; i < n; ++i) entry(w, styles[i].name, ctx.mleader_style_handles[i].second);
    auto byblock = plan.section_linetypes.find("BYBLOCK");
    constexpr std::int64_t kByBlockColor = -1056964608;  // 0xC1000000: by block, as a true colour
    for (std::size_t i = 0; i < n; ++i) {
        const auto& s = styles[i];
        owned_head(w, "MLEADERSTYLE", ctx.mleader_style_handles[i].second, dict);
        w.s(gc::kSubclass, "AcDbMLeaderStyle");
        // From here on only the landing gap, dogleg, arrow size, text style, text height and
        // annotative flag come from the style; the other values are the same for each one. The
        // style's name is not in the record: it is found through the dictionary entry alone.
        w.i(179, 2);
        w.i(170, 2);
        w.i(171, 1);
        w.i(172, 0);
        w.i(90, 2);
        w.f(40, 0.0);
        w.f(41, 0.0);
        w.i(173, 1);
        w.i(91, kByBlockColor);
        // The leader linetype is left out when the plan has no BYBLOCK record, as there is no
        // handle to give.
        if (byblock != plan.section_linetypes.end()) w.s(340, byblock->second);
        w.i(92, -2);
        w.i(290, 1);
        w.f(42, s.landingGap);
        w.i(291, 1);
        w.f(43, s.dogleg);
        w.s(3, "");
        w.f(44, s.arrowSize);
        w.s(300, "");
        if (auto ts = ctx.style(s.textStyle)) w.s(342, *ts);
        w.i(174, 1);
        w.i(178, 1);
        w.i(175, 1);
        w.i(176, 0);
        w.i(93, kByBlockColor);
        w.f(45, s.textHeight);
        w.i(292, 0);
        w.i(297, 0);
        w.f(46, 4.0);
        w.i(94, kByBlockColor);
        w.f(47, 1.0);
        w.f(49, 1.0);
        w.f(140, 1.0);
        w.i(293, 1);
        w.f(141, 0.0);
        w.i(294, 1);
        w.i(177, 0);
        w.f(142, 1.0);
        w.i(295, 0);
        w.i(296, s.annotative ? 1 : 0);
        w.f(143, 0.125);
        w.i(271, 0);
        w.i(272, 9);
        w.i(273, 9);
    }
}

// The entries take their names from ctx while the objects take their content from the drawing by
// index, so ctx.table_style_handles has to keep the order of d.table_styles.
void table_styles(W& w, const Drawing& d, const Ctx& ctx, const ObjectPlan& o) {
    dictionary_head(w, o.table_style_dict, o.root);
    for (const auto& [name, handle] : ctx.table_style_handles) entry(w, name, handle);
    const std::vector<brivok_doc::tables::TableStyle> styles =
        d.table_styles.empty() ? std::vector<brivok_doc::tables::TableStyle>{{}} : d.table_styles;
    const std::size_t n = std::min(styles.size(), ctx.table_style_handles.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto& s = styles[i];
        owned_head(w, "TABLESTYLE", ctx.table_style_handles[i].second, o.table_style_dict);
        w.s(gc::kSubclass, "AcDbTableStyle");
        w.caret_text(3, s.description);
        w.i(70, 0);
        w.i(71, 0);
        w.f(40, s.margin);
        w.f(41, s.margin);
        // These two groups say that a row is suppressed, hence the inversion: a style that shows
        // its title writes 0.
        w.i(280, s.title ? 0 : 1);
        w.i(281, s.header ? 0 : 1);
        // The cell-type blocks in the order the files of other programs give them.
        for (const char* type : {"Data", "Title", "Header"}) {
            const auto cell = s.cell_style(type);
            // A text style the drawing does not have is replaced by "Standard". The view may point
            // into `cell`, so it must be used before this pass of the loop ends.
            const std::string_view text_style =
                d.text_style(cell.textStyle) != nullptr ? std::string_view(cell.textStyle) : std::string_view("Standard");
            append(w, ext::cell_type_tags(cell, text_style));
        }
        // Extended data has to close the record, after the cell blocks. The application name is
        // written only when strings follow it.
        const ext::Texts xdata = ext::cell_styles_xdata(s);
        if (!xdata.empty()) {
            w.s(gc::kXdataApp, "BRIVOK");
            for (const std::string& t : xdata) w.s(gc::kXdataString, t);
        }
    }
}

// The record has two parts: the names under the plain dictionary marker, then the default under
// the marker of the derived class. A 340 placed before the second marker would not be read as the
// default.
void plot_style_names(W& w, const ObjectPlan& o) {
    owned_head(w, "ACDBDICTIONARYWDFLT", o.plot_style_dict, o.root);
    w.s(gc::kSubclass, "AcDbDictionary");
    w.i(281, 1);
    for (const auto& [name, handle] : o.plot_styles) entry(w, name, handle);
    w.s(gc::kSubclass, "AcDbDictionaryWithDefault");
    // The first plot style is the dictionary's default, so the order of o.plot_styles carries
    // meaning beyond the order of writing.
    w.s(340, o.plot_styles.empty() ? std::string_view() : std::string_view(o.plot_styles.front().second));
    // A placeholder has no content besides its head; the style's name stands only in the
    // dictionary entry with the same handle.
    for (const auto& [name, handle] : o.plot_styles) owned_head(w, "ACDBPLACEHOLDER", handle, o.plot_style_dict);
}

void xrecords(W& w, const ObjectPlan& o) {
    // Taken by reference, since the first record is recognised below by its address, which a copy
    // would not share.
    for (const XrecordPlan& x : o.xrecords) {
        owned_head(w, "XRECORD", x.handle, o.root);
        w.s(gc::kSubclass, "AcDbXrecord");
        w.i(280, 1);
        // The handle seed's record holds the seed, which the driver knows only at the end.
        if (&x == &o.xrecords.front()) w.seed_record = w.tags.size();
        // The position noted above is that of the first record's first chunk. A tag added in
        // between would make seed_record point at the wrong one.
        for (const std::string& c : x.chunks) w.s(1, c);
    }
}

void scales(W& w, const ObjectPlan& o) {
    owned_head(w, "DICTIONARY", o.scale_dict, o.root);
    w.s(gc::kSubclass, "AcDbDictionary");
    w.i(281, 1);
    std::string key;
    // The keys are made from the position, so the third scale is "S2"; two scales of the same name
    // still get separate entries. The name itself is written in group 300 of the object.
    for (std::size_t i = 0; i < o.scales.size(); ++i) {
        key = 'S';
        key += std::to_string(i);
        entry(w, key, o.scales[i].second);
    }
    for (const auto& [s, handle] : o.scales) {
        owned_head(w, "SCALE", handle, o.scale_dict);
        w.s(gc::kSubclass, "AcDbScale");
        w.i(70, 0);
        w.s(300, brivok_base::utf8::prefix_bytes(s.name, kMaxNameBytes));
        w.f(140, s.paperUnits);
        w.f(141, s.drawingUnits);
        // Refuses NaN and infinities as well as zero and negative values.
        auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
        double factor = s.drawingUnits / s.paperUnits;
        // The quotient is tested too, since two valid units can still overflow or underflow: 1e300
        // / 1e-300 is infinite, and the reverse is 0. Any failure makes the factor 1, which also
        // sets the flag below.
        if (!positive(s.paperUnits) || !positive(s.drawingUnits) || !positive(factor)) factor = 1.0;
        // Set for a scale of one to one. The tolerance is relative above 1 and absolute below it:
        // 1 paper unit to 50 drawing units gives a difference of 49 against 5e-8, so 0 is written.
        w.i(290, std::fabs(factor - 1.0) <= 1e-9 * std::max(factor, 1.0) ? 1 : 0);
    }
}

void associations(W& w, const Ctx& ctx) {
    // Holds pointers into ctx.assoc_plan, which stays unchanged while they are in use.
    std::vector<std::pair<std::uint64_t, const AssocObj*>> planned;
    planned.reserve(ctx.assoc_plan.size());
    for (const auto& [dim, obj] : ctx.assoc_plan) planned.emplace_back(dim, &obj);
    // Sorting by dimension handle makes the order of the records independent of the order in which
    // the plan is walked.
    std::stable_sort(planned.begin(), planned.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [dim_handle, obj] : planned) {
        const std::string dim = hex(dim_handle);
        // The chain runs from the dimension to its extension dictionary and from there to the
        // DIMASSOC object, which points back at the dimension by the 330 after its subclass
        // marker. All handles come from the plan, so the dimension's own record can name the
        // dictionary before it is written.
        owned_head(w, "DICTIONARY", obj->xdict, dim);
        w.s(gc::kSubclass, "AcDbDictionary");
        w.i(280, 1);
        w.i(281, 1);
        w.s(3, "ACAD_DIMASSOC");
        // A hard owner handle, in line with the 280 flag of 1 above, which declares the entries
        // hard owned.
        w.s(gc::kHardOwner, obj->handle);
        owned_head(w, "DIMASSOC", obj->handle, obj->xdict);
        w.s(gc::kSubclass, "AcDbDimAssoc");
        w.s(gc::kOwner, dim);
        w.i(90, obj->flags);
        w.i(70, 0);
        w.i(71, 0);
        for (const OsnapRef& r : obj->refs) {
            w.s(1, "AcDbOsnapPointRef");
            w.i(72, r.snap);
            w.handle(331, r.object);
            w.i(73, 0);
            w.i(91, 0);
            w.s(301, "");
            w.f(40, r.param);
            w.p(10, r.point);
            // Only a snap to an intersection involves a second object; for the other snaps the
            // whole 332 run is absent.
            if (r.intersection) {
                w.handle(332, r.other);
                w.i(74, 0);
                w.i(92, 0);
                w.s(302, "");
            }
            // Ends each reference, with or without an intersection; the next one starts again at
            // group 1.
            w.i(75, 0);
        }
    }
}

}  // namespace

void objects_section(W& w, const Drawing& d, const Ctx& ctx, const Plan& plan) {
    const ObjectPlan& o = plan.objects;
    // The handles are drawn before anything is written because the dictionaries name objects that
    // come later. The skip of unnamed groups must match the one in groups(), which counts through
    // this list.
    std::vector<std::string> group_handles;
    for (const auto& g : d.groups)
        if (!g.name.empty()) group_handles.push_back(w.h());
    const std::string mleader_dict = w.h();

    w.s(gc::kType, "SECTION");
    w.s(gc::kName, "OBJECTS");
    // The root dictionary has no owner, hence "0". Each entry below needs its object written
    // further down under the same handle, so the conditions on optional entries are repeated
    // there.
    dictionary_head(w, o.root, "0");
    entry(w, "ACAD_GROUP", o.group_dict);
    if (ctx.image_plan.any()) {
        entry(w, "ACAD_IMAGE_DICT", ctx.image_plan.dictionary);
        entry(w, "ACAD_IMAGE_VARS", ctx.image_plan.variables);
    }
    entry(w, "ACAD_LAYOUT", o.layout_dict);
    entry(w, "ACAD_MLEADERSTYLE", mleader_dict);
    entry(w, "ACAD_MLINESTYLE", ctx.mline_plan.dictionary);
    entry(w, "ACAD_PLOTSTYLENAME", o.plot_style_dict);
    entry(w, "ACAD_TABLESTYLE", o.table_style_dict);
    if (o.wipeout_vars) entry(w, "ACAD_WIPEOUT_VARS", o.wipeout_vars->second);
    for (const XrecordPlan& x : o.xrecords) entry(w, x.name, x.handle);
    entry(w, "ACAD_SCALELIST", o.scale_dict);
    if (o.anno_scale_var) entry(w, "AcDbVariableDictionary", o.anno_scale_var->dict);

    // Writes the dictionary first and the groups after it; the records written so far decide which
    // members they may name.
    groups(w, d, o, group_handles);
    mleader_styles(w, d, ctx, plan, mleader_dict);
    append(w, ext::mline_objects(ctx.mline_plan, o.root));
    table_styles(w, d, ctx, o);
    plot_style_names(w, o);
    xrecords(w, o);
    scales(w, o);
    associations(w, ctx);
    if (o.wipeout_vars) {
        owned_head(w, "WIPEOUTVARIABLES", o.wipeout_vars->second, o.root);
        w.s(gc::kSubclass, "AcDbWipeoutVariables");
        w.i(70, o.wipeout_vars->first);
    }
    // Three levels: the root names this dictionary, the dictionary names the variable, and the
    // variable holds the value as text.
    if (const auto& v = o.anno_scale_var) {
        owned_head(w, "DICTIONARY", v->dict, o.root);
        w.s(gc::kSubclass, "AcDbDictionary");
        w.i(281, 1);
        entry(w, "CANNOSCALE", v->var);
        owned_head(w, "DICTIONARYVAR", v->var, v->dict);
        w.s(gc::kSubclass, "DictionaryVariables");
        w.i(280, 0);
        w.s(1, brivok_base::utf8::prefix_bytes(v->value, kMaxNameBytes));
    }

    dictionary_head(w, o.layout_dict, o.root);
    entry(w, "Model", o.model_layout);
    for (const LayoutEntry& l : plan.layouts) entry(w, l.layout->name, l.object_handle);
    // Paper units are millimetres in a metric drawing: the plot scale is written in them.
    const bool mm_paper = brivok_doc::tables::metric_paper(d.header);
    // Model space has no page setup, limits or paper view of its own here, so default ones are
    // passed. It takes tab 0.
    layout_object(w, o.layout_dict, o.model_layout, "Model", 0, plan.model_record, brivok_doc::tables::PageSetup{},
                  brivok_doc::tables::SheetLimits{}, std::nullopt, mm_paper);
    for (const LayoutEntry& l : plan.layouts) {
        // Tab 0 belongs to Model, so a layout with no order set is written as 1.
        std::uint32_t tab = l.layout->tabOrder == 0 ? 1 : l.layout->tabOrder;
        layout_object(w, o.layout_dict, l.object_handle, l.layout->name, tab, l.record_handle, l.layout->pageSetup,
                      l.layout->limits, l.layout->paperView, mm_paper);
    }
    append(w, ext::image_objects(ctx.image_plan, o.root));
    w.s(gc::kType, "ENDSEC");
}

// Writes plot settings, then the layout proper. The subclass markers divide them, and codes such
// as 70 mean different things on either side, so a tag must not be moved across the second marker.
void layout_object(W& w, std::string_view owner, std::string_view handle, std::string_view name,
                   std::uint32_t tab_order, std::string_view record, const brivok_doc::tables::PageSetup& page,
                   const brivok_doc::tables::SheetLimits& limits,
                   const std::optional<brivok_doc::tables::PaperView>& view, bool mm_paper) {
    w.s(gc::kType, "LAYOUT");
    w.s(gc::kHandle, handle);
    w.s(gc::kOwner, owner);
    w.s(gc::kSubclass, "AcDbPlotSettings");
    w.s(1, "");
    std::string device = upper(brivok_dxf::trim(page.device));
    // The upper-case copy serves only the test; a real device keeps its own case and loses just
    // its outer blanks. Both "" and " None " give "none_device".
    w.s(2, device.empty() || device == "NONE" ? std::string_view("none_device") : brivok_dxf::trim(page.device));
    std::string paper = page.paper;
    // Blanks become underscores, so "ISO A4" is written as "ISO_A4".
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
    // A scale that is zero, negative or not finite is written as 1.
    double scale = std::isfinite(page.scale) && page.scale > 0.0 ? page.scale : 1.0;
    w.f(142, scale);
    w.f(143, 1.0);
    // The bits are summed, which works because each is added at most once. At scale 1 with
    // lineweights and centring on, and fitting and plot styles off, the sum is 544 + 16 + 128 + 4
    // = 692. Bit 16 tells readers to use the standard scale of group 75 instead of the ratio in
    // 142 and 143.
    w.i(70, 512 + 32 + (page.scaleToFit || scale == 1.0 ? 16 : 0) + (page.lineweights ? 128 : 0) +
                (page.center ? 4 : 0) + (page.showPlotStyles ? 2 : 0));
    w.i(72, mm_paper ? 1 : 0);
    w.i(73, page.landscape ? 1 : 0);
    // The layout itself is the area plotted unless one of the names below matches, so an unknown
    // or empty plotArea also gives 5.
    std::int64_t type = 5;
    if (page.plotArea == "display") type = 0;
    else if (page.plotArea == "extents") type = 1;
    else if (page.plotArea == "limits") type = 2;
    else if (page.plotArea == "window") type = 4;
    w.i(74, type);
    w.s(7, page.plotStyleTable);
    // 0 is scale to fit and 16 is 1:1. At a scale of 0.5 without fitting 16 is still written, but
    // the standard scale bit in group 70 is off, so the ratio applies.
    w.i(75, page.scaleToFit ? 0 : 16);
    w.f(147, scale);
    w.f(148, 0.0);
    w.f(149, 0.0);
    w.s(gc::kSubclass, "AcDbLayout");
    w.s(1, name);
    w.i(70, 1);
    w.i(71, tab_order);
    w.p2(10, limits.minX, limits.minY);
    w.p2(11, limits.maxX, limits.maxY);
    w.p(12, 0.0, 0.0, 0.0);
    w.p(14, 0.0, 0.0, 0.0);
    w.p(15, 0.0, 0.0, 0.0);
    w.f(146, 0.0);
    w.p(13, 0.0, 0.0, 0.0);
    w.p(16, 1.0, 0.0, 0.0);
    w.p(17, 0.0, 1.0, 0.0);
    w.i(76, 0);
    // This 330 comes after the layout marker and names the block record that holds the sheet's
    // entities, not the owner given in the head.
    w.s(gc::kOwner, record);
    // The view is kept as extended data at the end of the record. One value that is not finite
    // leaves the whole block out, so a reader finds either a complete view or none.
    if (view && std::isfinite(view->centerX) && std::isfinite(view->centerY) && std::isfinite(view->height)) {
        w.s(gc::kXdataApp, "BRIVOK");
        w.s(gc::kXdataString, "PSVIEW");
        w.s(gc::kXdataControl, "{");
        w.f(gc::kXdataPoint, view->centerX);
        w.f(gc::kXdataPoint + 10, view->centerY);
        // The view has no z, but a point in extended data takes three coordinates, so 0 fills the
        // third.
        w.f(gc::kXdataPoint + 20, 0.0);
        w.f(gc::kXdataReal, view->height);
        w.s(gc::kXdataControl, "}");
    }
}

}  // namespace brivok_io::dxf_write

// The tables: VPORT, LTYPE, LAYER and STYLE; VIEW, UCS, APPID and DIMSTYLE.
#include <algorithm>
#include <cmath>

#include "base/utf8.hpp"
#include "doc/dim_style.hpp"
#include "doc/foreign.hpp"
#include "doc/header.hpp"
#include "doc/json.hpp"
#include "doc/tables/name.hpp"
#include "dxf/caret.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_read/objects_raw.hpp"
#include "io/dxf_write/dimstyle_fields.hpp"
#include "io/dxf_write/plan.hpp"

namespace brivok_io::dxf_write {

namespace gc = brivok_dxf::gc;

using brivok_color::Color;
using brivok_doc::tables::same_name;
using brivok_doc::tables::VportTile;

namespace {

bool fin(double v) { return std::isfinite(v); }

// Per axis: the midpoint without overflow.
double mid(double lo, double hi) { return std::signbit(lo) == std::signbit(hi) ? lo + (hi - lo) / 2 : lo / 2 + hi / 2; }

struct StyleFixup {
    std::optional<std::string> style;
    std::size_t pos;  // the 340 placeholder
    bool shape;
};

// A layer's description as its extended data text holds it: caret escaped, as the reader
// undoes, and cut to the 255 bytes of such a text between characters and escapes.
std::string layer_description_xdata(std::string_view description) {
    const std::string escaped = brivok_dxf::caret_escaped(description);
    std::string_view cut = brivok_base::utf8::prefix_bytes(escaped, 255);
    std::size_t i = 0;
    while (i < cut.size()) i += cut[i] == '^' ? 2 : 1;
    if (i > cut.size()) cut.remove_suffix(1);  // a caret whose escaped character was cut off
    return std::string(cut);
}

}  // namespace

void vport_table(W& w, const Drawing& d, const Plan& plan) {
    std::vector<std::pair<std::string, VportTile>> records;
    const brivok_doc::tables::VportConfig* active = nullptr;
    for (const auto& c : d.vport_configs) {
        if (same_name(c.name, "*Active") && c.tiles.size() >= 2) {
            active = &c;
            break;
        }
    }
    if (active != nullptr) {
        for (const VportTile& t : active->tiles) records.emplace_back("*Active", t);
    } else {
        VportTile t;
        t.lowerLeft = {0.0, 0.0};
        t.upperRight = {1.0, 1.0};
        t.aspect = 1.6;
        const auto& x = plan.extents;
        if (!x.is_empty()) {
            t.viewCenter = {mid(x.min.x, x.max.x), mid(x.min.y, x.max.y)};
            // The height that shows the whole width too, at the aspect written: a wide drawing
            // opened elsewhere showed only a slice of its middle.
            t.viewHeight = std::max({1.1 * (x.max.y - x.min.y), 1.1 * (x.max.x - x.min.x) / t.aspect, 1e-6});
        } else {
            t.viewCenter = {6.0, 4.5};
            t.viewHeight = 9.0;
        }
        records.emplace_back("*Active", t);
    }
    for (const auto& c : d.vport_configs) {
        if (c.name.empty() || same_name(c.name, "*Active")) continue;
        for (const VportTile& t : c.tiles) records.emplace_back(c.name, t);
    }

    const auto& h = d.header;
    brivok_geom::Vec2 snap_base{0.0, 0.0};
    if (auto p = h.point("SNAPBASE"); p && fin(p->x) && fin(p->y)) snap_base = {p->x, p->y};
    brivok_geom::Vec2 snap = h.snap_unit();
    brivok_geom::Vec2 grid = h.grid_unit();
    double snap_angle = 0.0;
    if (const auto* v = h.get("SNAPANG")) {
        if (auto r = v->as_f64(); r && fin(*r)) snap_angle = *r;
    }

    w.s(gc::kType, "SECTION");
    w.s(gc::kName, "TABLES");
    std::string table = table_head(w, "VPORT", static_cast<std::int64_t>(records.size()));
    for (const auto& [name, t] : records) {
        record_head(w, "VPORT", table, "AcDbViewportTableRecord");
        w.s(2, name);
        w.i(70, 0);
        bool ll = fin(t.lowerLeft.x) && fin(t.lowerLeft.y);
        w.p2(10, ll ? t.lowerLeft.x : 0.0, ll ? t.lowerLeft.y : 0.0);
        bool ur = fin(t.upperRight.x) && fin(t.upperRight.y);
        w.p2(11, ur ? t.upperRight.x : 1.0, ur ? t.upperRight.y : 1.0);
        bool vc = fin(t.viewCenter.x) && fin(t.viewCenter.y);
        w.p2(12, vc ? t.viewCenter.x : 0.0, vc ? t.viewCenter.y : 0.0);
        w.p2(13, snap_base.x, snap_base.y);
        w.p2(14, snap.x, snap.y);
        w.p2(15, grid.x, grid.y);
        w.p(16, 0.0, 0.0, 1.0);
        w.p(17, 0.0, 0.0, 0.0);
        w.f(40, fin(t.viewHeight) && t.viewHeight > 0.0 ? t.viewHeight : 1.0);
        w.f(41, fin(t.aspect) && t.aspect > 0.0 ? t.aspect : 1.0);
        w.f(42, 50.0);
        w.f(50, snap_angle);
    }
    w.s(gc::kType, "ENDTAB");
}

void annotative_xdata(W& w) {
    w.s(gc::kXdataApp, "AcadAnnotative");
    w.s(gc::kXdataString, "AnnotativeData");
    w.s(gc::kXdataControl, "{");
    w.i(gc::kXdataInt16, 1);
    w.i(gc::kXdataInt16, 1);
    w.s(gc::kXdataControl, "}");
}

void ltype_layer_style_tables(W& w, const Drawing& d, Ctx& ctx, Plan& plan) {
    // ---- LTYPE ----
    std::vector<StyleFixup> fixups;
    std::string table = table_head(w, "LTYPE", static_cast<std::int64_t>(d.linetypes.size()));
    for (const auto& lt : d.linetypes) {
        std::string handle = record_head(w, "LTYPE", table, "AcDbLinetypeTableRecord");
        std::string key = upper(lt.name);
        plan.section_linetypes.emplace(key, handle);
        ctx.linetype_handles.emplace(std::move(key), handle);
        w.s(2, lt.name);
        w.i(70, 0);
        w.caret_text(3, lt.description);
        w.i(72, 65);
        w.i(73, static_cast<std::int64_t>(lt.elements.size()));
        double length = -0.0;
        for (const auto& el : lt.elements) length += std::fabs(el.length);
        w.f(40, length);
        for (const auto& el : lt.elements) {
            w.f(49, el.length);
            bool text = el.text.has_value();
            bool shape = !text && el.shape.has_value();
            if (!text && !shape) {
                w.i(74, 0);
                continue;
            }
            w.i(74, (text ? 2 : 4) + (el.absolute ? 1 : 0));
            w.i(75, text ? 0 : *el.shape);
            fixups.push_back(StyleFixup{el.style, w.tags.size(), shape});
            w.s(340, "0");
            w.f(46, el.scale);
            w.f(50, el.rotation);
            w.f(44, el.xOffset);
            w.f(45, el.yOffset);
            if (text) w.s(9, *el.text);
        }
    }
    w.s(gc::kType, "ENDTAB");

    // ---- LAYER ----
    table = table_head(w, "LAYER", static_cast<std::int64_t>(d.layers.size()));
    std::optional<std::string> normal;
    if (auto it = w.plot_style_handles.find("NORMAL"); it != w.plot_style_handles.end()) normal = it->second;
    for (const auto& l : d.layers) {
        ctx.layer_handles.emplace(upper(l.name), record_head(w, "LAYER", table, "AcDbLayerTableRecord"));
        w.s(2, l.name);
        w.i(70, (l.frozen ? 1 : 0) + (l.vpFreezeNew ? 2 : 0) + (l.locked ? 4 : 0));
        std::int64_t aci;
        switch (l.color.kind()) {
        case Color::Kind::ByLayer: aci = 256; break;
        case Color::Kind::ByBlock: aci = 0; break;
        default: aci = l.color.to_aci(); break;
        }
        aci = std::clamp<std::int64_t>(aci, 1, 255);
        w.i(62, l.on ? aci : -aci);
        if (l.color.kind() == Color::Kind::True) {
            auto rgb = l.color.rgb();
            w.i(420, std::int64_t{rgb.r} * 65536 + std::int64_t{rgb.g} * 256 + rgb.b);
        }
        w.s(6, l.linetype);
        if (!l.plot) w.i(290, 0);
        w.i(370, l.lineweight.to_dxf());
        if (!w.plot_style_handles.empty()) {
            auto it = w.plot_style_handles.find(upper(brivok_dxf::trim(l.plotStyle)));
            if (it != w.plot_style_handles.end()) {
                w.s(390, it->second);
            } else if (normal) {
                w.s(390, *normal);
            }
        }
        if (l.transparency != 0) {
            std::int64_t t = std::min<std::int64_t>(l.transparency, 90);
            w.s(gc::kXdataApp, "AcCmTransparency");
            w.i(gc::kXdataInt32, 0x02000000 + (100 - t) * 255 / 100);
        }
        if (!l.description.empty()) {
            w.s(gc::kXdataApp, "AcAecLayerStandard");
            w.s(gc::kXdataString, "");
            w.s(gc::kXdataString, layer_description_xdata(l.description));
        }
    }
    w.s(gc::kType, "ENDTAB");

    // ---- STYLE ----
    // The shape files the drawing was read with, as they were (their font file names upper-cased
    // for the linetypes below), then those the linetypes' shapes name besides.
    static const std::vector<std::vector<brivok_doc::entity::RawTag>> kNoShapes;
    const auto& kept_shapes = d.foreign ? d.foreign->shape_styles : kNoShapes;
    std::vector<std::string> kept_files;
    for (const auto& groups : kept_shapes) {
        std::string file;
        for (const auto& g : groups)
            if (g.code == 3) file = upper(brivok_dxf::trim(g.value));
        kept_files.push_back(std::move(file));
    }
    std::vector<std::string> shape_files;
    for (const StyleFixup& f : fixups) {
        if (!f.shape || !f.style) continue;
        std::string_view name = brivok_dxf::trim(*f.style);
        if (name.empty() || d.text_style(name) != nullptr) continue;
        bool listed = std::find(kept_files.begin(), kept_files.end(), upper(name)) != kept_files.end();
        for (const auto& s : shape_files) listed = listed || same_name(s, name);
        if (!listed) shape_files.emplace_back(name);
    }
    table = table_head(w, "STYLE", static_cast<std::int64_t>(d.text_styles.size() + kept_shapes.size() + shape_files.size()));
    for (const auto& ts : d.text_styles) {
        std::string handle = record_head(w, "STYLE", table, "AcDbTextStyleTableRecord");
        ctx.text_style_handles.emplace(upper(ts.name), handle);
        w.s(2, ts.name);
        w.i(70, ts.vertical ? 4 : 0);
        w.f(40, ts.height);
        w.f(41, ts.widthFactor);
        w.f(50, degrees(ts.oblique));
        w.i(71, (ts.backwards ? 2 : 0) + (ts.upsideDown ? 4 : 0));
        w.f(42, 0.2);
        // The built-in stroke font is no font file other programs have: they get their own
        // simple font, and the real name rides along as xdata.
        bool stroke = ts.font == "Brivok Stroke";
        w.s(3, stroke ? std::string_view("txt") : std::string_view(ts.font));
        w.s(4, ts.bigFont);
        if (ts.annotative) annotative_xdata(w);
        if (stroke) {
            w.s(gc::kXdataApp, "BRIVOK");
            w.s(gc::kXdataString, "FONT");
            w.s(gc::kXdataString, brivok_base::utf8::prefix_bytes(ts.font, 255));
        }
    }
    std::unordered_map<std::string, std::string> shape_handles;
    for (std::size_t i = 0; i < kept_shapes.size(); ++i) {
        std::string handle = record_head(w, "STYLE", table, "AcDbTextStyleTableRecord");
        if (!kept_files[i].empty()) shape_handles.try_emplace(kept_files[i], handle);
        for (const auto& g : kept_shapes[i]) w.tags.push_back(dxf_raw::written_tag(g));
    }
    for (const auto& name : shape_files) {
        std::string handle = record_head(w, "STYLE", table, "AcDbTextStyleTableRecord");
        shape_handles.emplace(upper(name), handle);
        w.s(2, "");
        w.i(70, 1);
        w.f(40, 0.0);
        w.f(41, 1.0);
        w.f(50, 0.0);
        w.i(71, 0);
        w.f(42, 0.2);
        w.s(3, name);
        w.s(4, "");
    }
    w.s(gc::kType, "ENDTAB");

    std::string fallback = "0";
    if (auto h = ctx.style("Standard")) {
        fallback = *h;
    } else if (!d.text_styles.empty()) {
        if (auto h1 = ctx.style(d.text_styles.front().name)) fallback = *h1;
    }
    for (const StyleFixup& f : fixups) {
        std::string handle = fallback;
        if (f.style) {
            std::string_view name = brivok_dxf::trim(*f.style);
            if (f.shape) {
                if (auto it = shape_handles.find(upper(name)); it != shape_handles.end()) {
                    handle = it->second;
                } else if (auto h = ctx.style(name)) {
                    handle = *h;
                }
            } else if (auto h = ctx.style(name)) {
                handle = *h;
            }
        }
        w.tags[f.pos] = Tag::text(340, handle);
    }
}

// ---- VIEW, UCS, APPID and DIMSTYLE ----

using brivok_doc::json::Value;

namespace {

// A style as the DIMSTYLE table reads it: its name, its annotative switch and its JSON form.
struct StyleJson {
    std::string name;
    bool annotative = false;
    Value fields;
};

std::vector<StyleJson> dim_styles(const Drawing& d) {
    std::vector<StyleJson> out;
    out.reserve(d.dim_styles.size());
    for (const auto& st : d.dim_styles) out.push_back(StyleJson{st.name, st.annotative, brivok_doc::json::to_value(st)});
    return out;
}

void dimstyle_table(W& w, const Drawing& d, const Ctx& ctx) {
    std::vector<StyleJson> styles = dim_styles(d);
    const Value def = brivok_doc::json::to_value(brivok_doc::tables::DimStyle{});
    std::string table = w.h();
    w.s(gc::kType, "TABLE");
    w.s(gc::kName, "DIMSTYLE");
    w.s(gc::kHandle, table);
    w.s(gc::kOwner, "0");
    w.s(gc::kSubclass, "AcDbSymbolTable");
    w.i(70, static_cast<std::int64_t>(styles.size()));
    w.s(gc::kSubclass, "AcDbDimStyleTable");
    w.i(71, 0);
    for (const StyleJson& st : styles) {
        record_head(w, "DIMSTYLE", table, "AcDbDimStyleTableRecord");
        w.s(2, st.name);
        w.i(70, 0);
        std::vector<std::pair<std::int32_t, DimVal>> ext;
        if (st.fields.is_object()) {
            for (const DimField& row : kDimFields) {
                auto it = st.fields.find(row.field);
                if (it == st.fields.end()) continue;
                std::optional<DimVal> v = ctx.encode(row.kind, *it);
                if (!v) continue;
                if (v->kind == DimVal::Kind::Int && (v->integer < -32768 || v->integer > 32767)) continue;
                if (row.extension) {
                    auto dit = def.find(row.field);
                    bool same = dit != def.end() && *dit == *it;
                    if (!same) ext.emplace_back(row.code, std::move(*v));
                    continue;
                }
                w.dimval(row.code, *v, false);
            }
        }
        auto blank = [&](const char* key) {
            auto it = st.fields.is_object() ? st.fields.find(key) : st.fields.end();
            return it == st.fields.end() || !it->is_string() || brivok_dxf::trim(it->get_ref<const std::string&>()).empty();
        };
        if (!blank("arrowBlock1") || !blank("arrowBlock2")) w.i(173, 1);
        if (st.annotative) annotative_xdata(w);
        if (!ext.empty()) {
            w.s(gc::kXdataApp, "BRIVOK");
            w.s(gc::kXdataString, "DIMVARS");
            w.s(gc::kXdataControl, "{");
            for (const auto& [code, v] : ext) {
                w.i(gc::kXdataInt16, code);
                w.dimval(code, v, true);
            }
            w.s(gc::kXdataControl, "}");
        }
    }
    w.s(gc::kType, "ENDTAB");
}

}  // namespace

void view_ucs_appid_dimstyle_tables(W& w, const Drawing& d, const Ctx& ctx) {
    std::string table = table_head(w, "VIEW", static_cast<std::int64_t>(d.views.size()));
    for (const auto& v : d.views) {
        record_head(w, "VIEW", table, "AcDbViewTableRecord");
        w.s(2, v.name);
        w.i(70, v.layout ? 1 : 0);
        w.f(40, v.height);
        w.f(10, v.centerX);
        w.f(20, v.centerY);
        w.f(41, v.width);
        w.p(11, 0.0, 0.0, 1.0);
        w.p(12, 0.0, 0.0, 0.0);
        w.f(42, 50.0);
        w.f(43, 0.0);
        w.f(44, 0.0);
        w.f(50, v.twist * kDegPerRad);
        w.i(71, 0);
        w.i(281, 0);
        w.i(72, 0);
        bool layout = v.layout && !v.layout->empty();
        if (v.layerState || layout) {
            w.s(gc::kXdataApp, "BRIVOK");
            if (v.layerState) {
                w.s(gc::kXdataString, "LAYERSTATE");
                w.s(gc::kXdataString, brivok_base::utf8::prefix_bytes(*v.layerState, 255));
            }
            if (layout) {
                w.s(gc::kXdataString, "LAYOUT");
                w.s(gc::kXdataString, brivok_base::utf8::prefix_bytes(*v.layout, 255));
            }
        }
    }
    w.s(gc::kType, "ENDTAB");

    table = table_head(w, "UCS", static_cast<std::int64_t>(d.ucss.size()));
    for (const auto& u : d.ucss) {
        record_head(w, "UCS", table, "AcDbUCSTableRecord");
        w.s(2, u.name);
        w.i(70, 0);
        w.p(10, u.origin);
        w.p(11, u.xAxis);
        w.p(12, u.yAxis);
        w.i(79, 0);
        w.f(146, 0.0);
    }
    w.s(gc::kType, "ENDTAB");

    static constexpr const char* kAppIds[] = {"ACAD", "BRIVOK", "AcadAnnotative", "AcCmTransparency",
                                              "AcAecLayerStandard"};
    table = table_head(w, "APPID", 5);
    for (const char* name : kAppIds) {
        record_head(w, "APPID", table, "AcDbRegAppTableRecord");
        w.s(2, name);
        w.i(70, 0);
    }
    w.s(gc::kType, "ENDTAB");

    dimstyle_table(w, d, ctx);
}

}  // namespace brivok_io::dxf_write

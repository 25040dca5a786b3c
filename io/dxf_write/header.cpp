// HEADER and CLASSES sections, and the model-space extents they start from.
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/parallel.hpp"
#include "base/utf8.hpp"
#include "doc/dim_vars.hpp"
#include "doc/extents.hpp"
#include "doc/header.hpp"
#include "doc/tables/name.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_write/dim_values.hpp"
#include "io/dxf_write/entity.hpp"
#include "io/dxf_write/plan.hpp"
#include "io/dxf_write/walk.hpp"
#include "io/open_places.hpp"

namespace brivok_io::dxf_write {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::EntityKind;
using brivok_doc::header::HVal;
using brivok_geom::Bounds2;
using brivok_geom::Vec2;

namespace {

enum class Kind : std::uint8_t { Text, Real, Int, Point3, Point2 };

struct Var {
    const char* name;
    Kind kind;
    std::int32_t code;
};

// The variables written, in writing order.
constexpr Var kVars[] = {
    {"INSBASE", Kind::Point3, 10},   {"LIMMIN", Kind::Point2, 10},   {"LIMMAX", Kind::Point2, 10},
    {"SNAPUNIT", Kind::Point2, 10},  {"GRIDUNIT", Kind::Point2, 10}, {"ORTHOMODE", Kind::Int, 70},
    {"FILLMODE", Kind::Int, 70},     {"MIRRTEXT", Kind::Int, 70},    {"LTSCALE", Kind::Real, 40},
    {"ATTMODE", Kind::Int, 70},      {"TEXTSIZE", Kind::Real, 40},   {"TRACEWID", Kind::Real, 40},
    {"CMLSTYLE", Kind::Text, 2},     {"CMLJUST", Kind::Int, 70},     {"CMLSCALE", Kind::Real, 40},
    {"TEXTSTYLE", Kind::Text, 7},    {"CLAYER", Kind::Text, 8},      {"CELTYPE", Kind::Text, 6},
    {"CECOLOR", Kind::Int, 62},      {"CELTSCALE", Kind::Real, 40},  {"DIMSCALE", Kind::Real, 40},
    {"DIMSTYLE", Kind::Text, 2},     {"LUNITS", Kind::Int, 70},      {"LUPREC", Kind::Int, 70},
    {"AUNITS", Kind::Int, 70},       {"AUPREC", Kind::Int, 70},      {"ELEVATION", Kind::Real, 40},
    {"THICKNESS", Kind::Real, 40},   {"FILLETRAD", Kind::Real, 40},  {"CHAMFERA", Kind::Real, 40},
    {"CHAMFERB", Kind::Real, 40},    {"ANGBASE", Kind::Real, 50},    {"ANGDIR", Kind::Int, 70},
    {"PDMODE", Kind::Int, 70},       {"PDSIZE", Kind::Real, 40},     {"PLINEWID", Kind::Real, 40},
    {"CELWEIGHT", Kind::Int, 370},   {"LWDISPLAY", Kind::Int, 290},  {"INSUNITS", Kind::Int, 70},
    {"MEASUREMENT", Kind::Int, 70},  {"PSLTSCALE", Kind::Int, 70},
};
static_assert(std::size(kVars) == 41);

// Variables of the drawing that commands keep and read back, beyond the list above, in the
// groups files give them: without them a save lost what SETVAR and the commands had set. The
// plot style mode a file gives goes back with it: without it other programs take a drawing of
// named plot styles as colour-dependent and drop the styles its layers and objects name.
constexpr Var kKeptVars[] = {
    {"CHAMFERC", Kind::Real, 40}, {"CHAMFERD", Kind::Real, 40}, {"SPLINESEGS", Kind::Int, 70},
    {"DIMASSOC", Kind::Int, 280}, {"PSTYLEMODE", Kind::Int, 290},
};

// The xref clip frame in the form of the release written: none in 2000 files, a 0/1 flag in
// 2004 and 2007 files, from 2010 on a value where 2 shows the frame without plotting it.
void xclip_frame(W& w, const Drawing& d, brivok_dxf::Version version) {
    using R = brivok_dxf::Version::Release;
    const HVal* val = d.header.get("XCLIPFRAME");
    if (val == nullptr || version < brivok_dxf::Version(R::AC1018)) return;
    const auto n = val->as_i64();
    if (!n) return;
    w.s(gc::kVariable, "$XCLIPFRAME");
    if (version >= brivok_dxf::Version(R::AC1024)) {
        w.i(280, *n);
    } else {
        w.i(290, *n & 1);
    }
}

bool finite2(const brivok_geom::Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void var(W& w, const Var& v, const HVal& val) {
    std::string name = std::string("$") + v.name;
    switch (v.kind) {
    case Kind::Text:
        if (const std::string* t = val.if_text()) {
            w.s(gc::kVariable, name);
            w.s(v.code, *t);
        }
        return;
    case Kind::Real:
        if (auto r = val.as_f64()) {
            w.s(gc::kVariable, name);
            w.f(v.code, *r);
        }
        return;
    case Kind::Int:
        if (auto n = val.as_i64()) {
            w.s(gc::kVariable, name);
            w.i(v.code, *n);
        }
        return;
    case Kind::Point3:
    case Kind::Point2: {
        const brivok_geom::Vec3* p = val.if_point();
        if (p == nullptr) return;
        brivok_geom::Vec3 q = *p;
        std::string_view n = v.name;
        if (n == "SNAPUNIT" && !(finite2(q) && q.x > 0.0 && q.y > 0.0)) q = {0.5, 0.5, 0.0};
        if (n == "GRIDUNIT" && !(finite2(q) && q.x >= 0.0 && q.y >= 0.0)) q = {0.5, 0.5, 0.0};
        w.s(gc::kVariable, name);
        if (v.kind == Kind::Point3) {
            w.p(10, q);
        } else {
            w.p2(10, q.x, q.y);
        }
        return;
    }
    }
}

// The DIM* variables the drawing holds (its overrides of the current style), each in the group
// files give it. DIMSCALE is one of the list above.
void write_dim_vars(W& w, const Drawing& d) {
    using brivok_doc::tables::DimFieldType;
    for (const brivok_doc::tables::DimField& f : brivok_doc::tables::dim_vars()) {
        const HVal* val = d.header.get(f.var);
        if (val == nullptr || f.var == "DIMSCALE") continue;
        const std::string name = "$" + std::string(f.var);
        if (f.var == "DIMDSEP") {
            // Kept as the separator character; files give its code.
            std::optional<std::int64_t> code = val->if_text() == nullptr ? val->as_i64() : std::nullopt;
            if (const std::string* t = val->if_text(); t != nullptr && !t->empty()) {
                std::size_t i = 0;
                code = static_cast<std::int64_t>(brivok_base::utf8::next(*t, i));
            }
            if (!code) continue;
            w.s(gc::kVariable, name);
            w.i(70, *code);
            continue;
        }
        switch (f.type) {
        case DimFieldType::Double:
            if (auto r = val->as_f64()) {
                w.s(gc::kVariable, name);
                // The jog angle is kept in degrees, files give radians.
                w.f(40, f.var == "DIMJOGANG" ? *r / kDegPerRad : *r);
            }
            break;
        case DimFieldType::Text:
            if (const std::string* t = val->if_text()) {
                const bool linetype = f.var == "DIMLTYPE" || f.var == "DIMLTEX1" || f.var == "DIMLTEX2";
                w.s(gc::kVariable, name);
                // A built-in arrow by its block's name ("right angle" as "_Open90"): a DWG finds
                // the block by it.
                const bool arrow = f.var.starts_with("DIMBLK") || f.var == "DIMLDRBLK";
                if (arrow && d.block(*t) == nullptr) {
                    if (auto block = arrow_block_name(*t)) {
                        w.s(1, block->first);
                        break;
                    }
                }
                w.s(f.var == "DIMTXSTY" ? 7 : linetype ? 6 : 1, *t);
            }
            break;
        case DimFieldType::Byte:
        case DimFieldType::Lineweight:
        case DimFieldType::Bool:
        case DimFieldType::Color:
            if (auto n = val->as_i64()) {
                w.s(gc::kVariable, name);
                w.i(70, *n);
            }
            break;
        }
    }
}

// CPLOTSTYLE as files hold it: CEPSNTYPE 0 ByLayer, 1 ByBlock, 3 a named style, which CPSNID
// points at among the plot style names of the OBJECTS section.
void current_plot_style(W& w, const Drawing& d) {
    const HVal* v = d.header.get("CPLOTSTYLE");
    if (v == nullptr || v->if_text() == nullptr) return;
    const std::string_view name = brivok_dxf::trim(*v->if_text());
    std::int64_t type = 3;
    const std::string* handle = nullptr;
    if (brivok_doc::tables::same_name(name, "ByLayer")) {
        type = 0;
    } else if (brivok_doc::tables::same_name(name, "ByBlock")) {
        type = 1;
    } else {
        handle = w.plot_style_handle(name);
        if (handle == nullptr) return;
    }
    w.s(gc::kVariable, "$CEPSNTYPE");
    w.i(380, type);
    if (handle != nullptr) {
        w.s(gc::kVariable, "$CPSNID");
        w.s(390, *handle);
    }
}

struct ClassRow {
    const char* record;
    const char* name;
    std::int64_t proxy;
    std::int64_t entity;
};

void write_class(W& w, const ClassRow& c) {
    w.s(gc::kType, "CLASS");
    w.s(1, c.record);
    w.s(2, c.name);
    w.s(3, "ObjectDBX Classes");  // the conventional text of this group, which readers expect
    w.i(90, c.proxy);
    w.i(280, 0);
    w.i(281, c.entity);
}

}  // namespace

// Until the drawing measures its own extents, the visible model-space entities are measured by
// their display primitives (texts and block references by their insertion points).
namespace {

// Only a box with no bound at zero is the same whichever order its parts were joined in: the
// sign of a zero bound may follow the order.
bool order_free(const Bounds2& b) { return b.min.x != 0.0 && b.min.y != 0.0 && b.max.x != 0.0 && b.max.y != 0.0; }

// What Drawing::extents gives for model space. With `rest`, the box of every other entity
// measured already, only the dimensions are measured.
Bounds2 extents_of_model(const Drawing& d, const Plan& plan, const std::optional<Bounds2>& rest) {
    // The block planned for each dimension, the first of a repeated handle's (as its name is).
    FirstPlaceOf block_of(plan.dim_handles.size());
    for (std::size_t i = 0; i < plan.dim_handles.size(); ++i) block_of.add(plan.dim_handles[i], i);
    // A dimension by its points and the block written for it, boxed already when that block was
    // made for this dimension.
    auto dimension = [&](brivok_doc::extents::Measurer& m, const Entity& e) -> std::optional<Bounds2> {
        const std::size_t g = block_of.find(e.handle.value());
        if (g == FirstPlaceOf::kNone) return std::nullopt;
        if (g < plan.dim_boxes.size() && plan.dim_boxes[g].first == &e) return plan.dim_boxes[g].second;
        Bounds2 db = m.entity_bounds_without_block(e);
        for (const Entity& part : plan.dim_blocks[g].entities) db = db.union_with(m.entity_bounds(part));
        return db;
    };
    // Measuring lays out texts and follows curves: runs of entities are gone through on all cores
    // at once, each run with a measurer of its own; the boxes are then joined in store order (the
    // sign of a zero bound may follow the order). All of model space goes in runs of chunks, its
    // dimensions alone in runs of the list of them.
    const auto chunks = d.model.chunk_slices();
    struct Run {
        std::vector<Bounds2> boxes;
        Bounds2 joined;  // the boxes joined in order
    };
    std::vector<Run> found;
    auto measure = [&](bool dimensions_only) {
        const std::size_t pieces = dimensions_only ? plan.model_dims.size() : chunks.size();
        const std::size_t per = dimensions_only ? 1024 : 1;
        // Two runs for each core, taken as the threads get free: this runs beside other steps,
        // whose threads join in once they are done.
        const std::size_t runs = std::max<std::size_t>(1, std::min(2 * brivok_base::hardware_threads(), (pieces + per - 1) / per));
        found.assign(runs, Run());
        brivok_base::parallel_each(runs, [&](std::size_t k) {
            Run& run = found[k];
            // Entities repeat a handful of layer names: their visibility is looked up once per name.
            std::vector<std::pair<std::string_view, bool>> shown;
            auto layer_shown = [&](std::string_view name) {
                for (const auto& [n, on] : shown) {
                    if (n == name) return on;
                }
                const auto* l = d.layer(name);
                bool on = l == nullptr || (l->on && !l->frozen);
                if (shown.size() < 64) shown.emplace_back(name, on);
                return on;
            };
            brivok_doc::extents::Measurer m(d);
            auto take = [&](const Entity& e) {
                const bool is_dimension = e.kind.type() == EntityKind::Type::Dimension;
                if (dimensions_only && !is_dimension) return;
                if (!e.common.visible || !layer_shown(e.common.layer) || d.is_hidden_object(e.handle)) return;
                std::optional<Bounds2> planned;
                if (is_dimension) planned = dimension(m, e);
                run.boxes.push_back(planned ? *planned : m.entity_bounds(e));
            };
            const std::size_t from = pieces * k / runs, to = pieces * (k + 1) / runs;
            if (dimensions_only) {
                for (std::size_t i = from; i < to; ++i) take(*plan.model_dims[i]);
            } else {
                for (std::size_t c = from; c < to; ++c)
                    for (const auto& ep : chunks[c]->entities) take(*ep);
            }
            for (const Bounds2& eb : run.boxes)
                if (!eb.is_empty()) run.joined = run.joined.union_with(eb);
        });
    };
    // Boxes that are not empty join to the least and greatest bounds whatever the grouping, but
    // for the sign of a zero bound: the runs' own joins serve unless a bound is zero.
    auto joined = [&](Bounds2 start) {
        Bounds2 b = start;
        for (const Run& run : found) b = b.union_with(run.joined);
        if (order_free(b)) return b;
        b = start;
        for (const Run& run : found)
            for (const Bounds2& eb : run.boxes)
                if (!eb.is_empty()) b = b.union_with(eb);
        return b;
    };
    Bounds2 b;
    bool measured = false;
    if (rest) {
        // The rest measured already: what the dimensions add to it is what the whole measure
        // gives, unless a bound is zero.
        measure(true);
        b = joined(*rest);
        measured = order_free(b);
    }
    if (!measured) {
        measure(false);
        b = joined(Bounds2());
    }
    return b;
}

}  // namespace

void scan_entities(const Drawing& d, Plan& plan, const std::optional<Bounds2>& model_but_dimensions) {
    plan.extents = extents_of_model(d, plan, model_but_dimensions);
}

std::size_t header_section(W& w, const Drawing& d, brivok_dxf::Version version, const Plan& plan, bool dwg) {
    w.s(gc::kType, "SECTION");
    w.s(gc::kName, "HEADER");
    w.s(gc::kVariable, "$ACADVER");
    w.s(1, version.code());
    w.s(gc::kVariable, "$DWGCODEPAGE");
    w.s(3, "ANSI_1252");
    const Bounds2& x = plan.extents;
    if (!x.is_empty()) {
        w.s(gc::kVariable, "$EXTMIN");
        w.p(10, x.min.x, x.min.y, 0.0);
        w.s(gc::kVariable, "$EXTMAX");
        w.p(10, x.max.x, x.max.y, 0.0);
    }
    for (const Var& v : kVars) {
        if (const HVal* val = d.header.get(v.name)) var(w, v, *val);
    }
    for (const Var& v : kKeptVars) {
        if (const HVal* val = d.header.get(v.name)) var(w, v, *val);
    }
    // Paper space's limits are those of the sheet written as *Paper_Space.
    if (!plan.layouts.empty()) {
        const brivok_doc::tables::SheetLimits& lim = plan.layouts.front().layout->limits;
        w.s(gc::kVariable, "$PLIMMIN");
        w.p2(10, lim.minX, lim.minY);
        w.s(gc::kVariable, "$PLIMMAX");
        w.p2(10, lim.maxX, lim.maxY);
    }
    // The groups a DWG is made from are those of 2000 whatever its release; the DWG writer keeps
    // the variable in the releases that hold it.
    xclip_frame(w, d, dwg ? brivok_dxf::Version(brivok_dxf::Version::AC1032) : version);
    write_dim_vars(w, d);
    current_plot_style(w, d);
    static constexpr std::pair<std::string_view, std::string_view> current[] = {
        {"CMLEADERSTYLE", "$CMLEADERSTYLE"}, {"CTABLESTYLE", "$CTABLESTYLE"}};
    for (auto [name, var] : current) {
        if (const HVal* style = d.header.get(name); style != nullptr && style->if_text() != nullptr) {
            w.s(gc::kVariable, var);
            w.s(2, *style->if_text());
        }
    }
    w.s(gc::kVariable, "$HANDSEED");
    std::size_t seed = w.tags.size();
    w.not_a_handle(gc::kHandle, "0");
    w.s(gc::kType, "ENDSEC");
    return seed;
}

void classes_section(W& w, const Ctx& ctx, const Plan& plan) {
    const bool images = ctx.image_plan.any();

    w.s(gc::kType, "SECTION");
    w.s(gc::kName, "CLASSES");
    write_class(w, {"TABLESTYLE", "AcDbTableStyle", 4095, 0});
    write_class(w, {"MLEADERSTYLE", "AcDbMLeaderStyle", 4095, 0});
    write_class(w, {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", 0, 0});
    write_class(w, {"ACDBPLACEHOLDER", "AcDbPlaceHolder", 0, 0});
    if (!ctx.table_blocks.empty()) write_class(w, {"ACAD_TABLE", "AcDbTable", 1025, 1});
    if (plan.any_helix) write_class(w, {"HELIX", "AcDbHelix", 4095, 1});
    if (!ctx.assoc_plan.empty()) write_class(w, {"DIMASSOC", "AcDbDimAssoc", 0, 0});
    if (plan.any_mleader) write_class(w, {"MULTILEADER", "AcDbMLeader", 1025, 1});
    if (plan.any_wipeout) write_class(w, {"WIPEOUT", "AcDbWipeout", 127, 1});
    if (plan.objects.wipeout_vars) write_class(w, {"WIPEOUTVARIABLES", "AcDbWipeoutVariables", 0, 0});
    if (plan.objects.anno_scale_var) write_class(w, {"DICTIONARYVAR", "AcDbDictionaryVar", 0, 0});
    if (images) {
        write_class(w, {"IMAGE", "AcDbRasterImage", 127, 1});
        write_class(w, {"IMAGEDEF", "AcDbRasterImageDef", 0, 0});
        write_class(w, {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", 1, 0});
        write_class(w, {"RASTERVARIABLES", "AcDbRasterVariables", 0, 0});
    }
    write_class(w, {"SCALE", "AcDbScale", 0, 0});
    w.s(gc::kType, "ENDSEC");
}

}  // namespace brivok_io::dxf_write

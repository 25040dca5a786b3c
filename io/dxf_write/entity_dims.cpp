// DIMENSION, MLINE, LEADER and MULTILEADER records. A dimension names its anonymous block, carries
// the reactor and extension dictionary of its association object when it has one, and ends with
// its style overrides (ACAD DSTYLE) and the system's own dimension data (BRIVOK).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/parallel.hpp"
#include "doc/dim_style.hpp"
#include "doc/json.hpp"
#include "doc/tables/name.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_write/dim_values.hpp"
#include "io/dxf_write/dimstyle_fields.hpp"
#include "io/dxf_write/ext.hpp"
#include "io/dxf_write/internal_kinds.hpp"
#include "io/dxf_write/plan.hpp"
#include "render/dim/geometry.hpp"

namespace brivok_io::dxf_write::kinds {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::DimKind;
using brivok_doc::entity::EntityKind;
using Type = EntityKind::Type;

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

// An angle brought into [0, 2 pi); 0 when it is not finite.
double turn(double a) {
    if (!std::isfinite(a)) return 0.0;
    double r = std::fmod(a, kTau);
    if (r < 0.0) r += kTau;
    return r >= kTau ? 0.0 : r;
}

// DIMSCALE as the header holds it: an integer or a real as it is, a text as the real it spells;
// 1 for anything else and for a value that is not finite.
double dimscale(const Drawing& d) {
    const auto* v = d.header.get("DIMSCALE");
    if (v == nullptr) return 1.0;
    double s = 1.0;
    if (const auto* t = v->if_text()) {
        const auto r = brivok_dxf::parse_real(brivok_dxf::trim(*t));
        s = r ? *r : 1.0;
    } else if (const auto i = v->if_int()) {
        s = static_cast<double>(*i);
    } else if (const auto f = v->if_real()) {
        s = *f;
    }
    return std::isfinite(s) ? s : 1.0;
}

brivok_geom::Vec3 text_point(const Drawing& d, const brivok_doc::entity::Dimension& dim) {
    if (dim.userTextPos || keeps_block(d, dim)) return dim.textMid;
    const brivok_doc::tables::DimStyle* found = nullptr;
    for (const auto& s : d.dim_styles)
        if (brivok_doc::tables::same_name(s.name, dim.style)) {
            found = &s;
            break;
        }
    static const brivok_doc::tables::DimStyle kDefault{};
    const brivok_doc::tables::DimStyle& style = found != nullptr ? *found : kDefault;
    brivok_render::DimTextSettings settings;
    settings.glyphs = false;  // only the text's place is written
    const auto g = brivok_render::dim::dimension_geometry_with(dim, style, dimscale(d), settings);
    return {g.text_pos.x, g.text_pos.y, 0.0};
}

const DimField* field_row(std::string_view field) {
    for (const DimField& f : kDimFields)
        if (field == f.field) return &f;
    return nullptr;
}

// The ACAD DSTYLE list of a dimension's overrides.
void overrides(W& w, const brivok_doc::entity::Dimension& dim, const Ctx& ctx) {
    if (dim.overrides.empty()) return;
    const std::size_t mark = w.tags.size();
    w.s(gc::kXdataApp, "ACAD");
    w.s(gc::kXdataString, "DSTYLE");
    w.s(gc::kXdataControl, "{");
    bool any = false, arrows = false;
    for (const auto& [key, value] : dim.overrides.value().items()) {
        const auto field = brivok_doc::tables::DimStyle::field_name(key);
        if (!field) continue;
        const DimField* row = field_row(*field);
        if (row == nullptr) continue;
        const auto canonical = canonical_dim_value(*field, value);
        if (!canonical) continue;
        const auto v = ctx.encode(row->kind, *canonical);
        if (!v || (v->kind == DimVal::Kind::Int && (v->integer < -32768 || v->integer > 32767))) continue;
        w.i(gc::kXdataInt16, row->code);
        w.dimval(row->code, *v, true);
        any = true;
        arrows = arrows || row->code == 343 || row->code == 344;
    }
    if (!any) {
        w.tags.resize(mark);
        return;
    }
    if (arrows) {
        w.i(gc::kXdataInt16, 173);
        w.i(gc::kXdataInt16, 1);
    }
    w.s(gc::kXdataControl, "}");
}

void dimension(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper, const Ctx& ctx) {
    const auto& dim = *e.kind.get_if<Type::Dimension>();
    auto planned = ctx.assoc_plan.find(e.handle.value());
    head(w, e, owner, paper, planned != ctx.assoc_plan.end() ? &planned->second : nullptr);
    if (auto b = ctx.dim_block_names.find(e.handle.value()); b != ctx.dim_block_names.end()) w.s(2, b->second);
    else w.s(2, dim.block.value_or(""));
    w.p(10, dim.defpt);
    if (auto p = ctx.dim_text_points.find(&dim); p != ctx.dim_text_points.end()) w.p(11, p->second);
    else w.p(11, text_point(d, dim));
    std::int64_t type = 0;
    switch (dim.kind.tag) {
    case DimKind::Tag::Linear: type = 32; break;
    case DimKind::Tag::Aligned:
    case DimKind::Tag::ArcLength: type = 33; break;
    case DimKind::Tag::Angular: type = 34; break;
    case DimKind::Tag::Diameter: type = 35; break;
    case DimKind::Tag::Radius: type = 36; break;
    case DimKind::Tag::Angular3P: type = 37; break;
    case DimKind::Tag::Ordinate: type = 38 + (dim.kind.x_type ? 64 : 0); break;
    }
    w.i(70, type + (dim.userTextPos ? 128 : 0));
    // The measurement stored with a block kept as read goes with it; a block made anew is
    // measured again by whoever reads it (0: none was stored).
    if (dim.measurement != 0.0 && keeps_block(d, dim)) w.f(42, dim.measurement);
    if (!dim.text.empty()) w.s(1, dim.text);
    w.s(3, dim.style);
    if (dim.textRotation != 0.0) w.f(53, degrees(dim.textRotation));
    const std::optional<double>& oblique = dim.marks.oblique;
    switch (dim.kind.tag) {
    case DimKind::Tag::Linear:
        w.s(gc::kSubclass, "AcDbAlignedDimension");
        w.p(13, dim.p13);
        w.p(14, dim.p14);
        w.f(50, degrees(dim.kind.rotation));
        oblique_52(w, oblique, dim.kind.rotation);
        w.s(gc::kSubclass, "AcDbRotatedDimension");
        break;
    case DimKind::Tag::Aligned:
        w.s(gc::kSubclass, "AcDbAlignedDimension");
        w.p(13, dim.p13);
        w.p(14, dim.p14);
        oblique_52(w, oblique, turn(std::atan2(dim.p14.y - dim.p13.y, dim.p14.x - dim.p13.x)));
        break;
    case DimKind::Tag::ArcLength:
    case DimKind::Tag::Ordinate:
        w.s(gc::kSubclass, dim.kind.tag == DimKind::Tag::Ordinate ? "AcDbOrdinateDimension" : "AcDbAlignedDimension");
        w.p(13, dim.p13);
        w.p(14, dim.p14);
        break;
    case DimKind::Tag::Angular:
        w.s(gc::kSubclass, "AcDb2LineAngularDimension");
        w.p(13, dim.p13);
        w.p(14, dim.p14);
        w.p(15, dim.p15);
        w.p(16, dim.p16);
        break;
    case DimKind::Tag::Angular3P:
        w.s(gc::kSubclass, "AcDb3PointAngularDimension");
        w.p(13, dim.p13);
        w.p(14, dim.p14);
        w.p(15, dim.p15);
        break;
    case DimKind::Tag::Diameter:
    case DimKind::Tag::Radius:
        w.s(gc::kSubclass, dim.kind.tag == DimKind::Tag::Diameter ? "AcDbDiametricDimension" : "AcDbRadialDimension");
        w.p(15, dim.p15);
        w.f(40, 0.0);
        break;
    }
    overrides(w, dim, ctx);
    TagList own;
    auto add = [&own](TagList more) { own.insert(own.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end())); };
    if (dim.kind.tag == DimKind::Tag::ArcLength) add(ext::arclen_xdata(dim.p15));
    if (!dim.assoc.empty()) add(ext::assoc_xdata(dim.assoc));
    add(ext::marks_xdata(dim));
    if (!own.empty()) {
        w.s(gc::kXdataApp, "BRIVOK");
        append(w, std::move(own));
    }
}

}  // namespace

void oblique_52(W& w, const std::optional<double>& oblique, double base) {
    if (!oblique || !std::isfinite(*oblique)) return;
    w.f(52, degrees(turn(*oblique - base)));
}

bool annotation(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper, const Ctx& ctx) {
    switch (e.kind.type()) {
    case Type::Dimension: dimension(w, d, e, owner, paper, ctx); return true;
    case Type::MLeader: {
        const auto& m = *e.kind.get_if<Type::MLeader>();
        ext::MleaderRefs refs;
        refs.style = Ctx::named(ctx.mleader_style_handles, m.style);
        if (m.text) refs.text_style = ctx.style(m.text->style);
        if (m.block) {
            if (auto it = ctx.block_record_handles.find(upper(m.block->block)); it != ctx.block_record_handles.end())
                refs.block = it->second;
        }
        auto body = ext::mleader_tags(d, m, refs);
        if (!body) return false;
        head(w, e, owner, paper);
        append(w, std::move(*body));
        return true;
    }
    default: return false;
    }
}

}  // namespace brivok_io::dxf_write::kinds

namespace brivok_io::dxf_write {

void plan_dim_text_points(const Drawing& d, std::span<const Entity* const> entities, Ctx& ctx) {
    // The dimensions are found side by side too: the entities of a large drawing lie all over
    // memory, and one thread would wait on each in turn.
    constexpr std::size_t kPart = 16384;
    const std::size_t parts = std::clamp<std::size_t>(entities.size() / kPart, 1, brivok_base::hardware_threads());
    std::vector<std::vector<const brivok_doc::entity::Dimension*>> found(parts);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        for (std::size_t i = entities.size() * k / parts; i < entities.size() * (k + 1) / parts; ++i)
            if (const auto* dim = entities[i]->kind.get_if<kinds::Type::Dimension>();
                dim != nullptr && !dim->userTextPos && !keeps_block(d, *dim))
                found[k].push_back(dim);
    });
    std::vector<const brivok_doc::entity::Dimension*> dims = std::move(found[0]);
    for (std::size_t k = 1; k < parts; ++k) dims.insert(dims.end(), found[k].begin(), found[k].end());
    std::vector<brivok_geom::Vec3> points(dims.size());
    // Each point depends on its dimension alone: measured on all cores at once.
    brivok_base::parallel_runs(dims.size(), 16, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) points[i] = kinds::text_point(d, *dims[i]);
    });
    ctx.dim_text_points.reserve(dims.size());
    for (std::size_t i = 0; i < dims.size(); ++i) ctx.dim_text_points.emplace(dims[i], points[i]);
}

}  // namespace brivok_io::dxf_write

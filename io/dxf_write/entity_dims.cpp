// The text points of the dimensions written.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "base/parallel.hpp"
#include "doc/dim_style.hpp"
#include "doc/tables/name.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_write/ext.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/descriptor.hpp"
#include "doc/entity/entity.hpp"
#include "io/dxf_write/entity.hpp"
#include "io/dxf_write/plan.hpp"
#include "render/dim/geometry.hpp"

namespace brivok_io::dxf_write {

namespace {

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

}  // namespace

brivok_geom::Vec3 dim_text_point(const Drawing& d, const brivok_doc::entity::Dimension& dim) {
    if (dim.userTextPos || keeps_block(d, dim)) return dim.textMid;
    // The style as named, without the dimension's overrides, and the stroke font's settings:
    // text_point_from reads the same choices.
    static const brivok_doc::tables::DimStyle kDefault{};
    const brivok_doc::tables::DimStyle* found = d.dim_style(dim.style);
    const brivok_doc::tables::DimStyle& style = found != nullptr ? *found : kDefault;
    brivok_render::DimTextSettings settings;
    settings.glyphs = false;  // only the text's place is written
    settings.plain = false;
    const auto g = brivok_render::dim::dimension_geometry_with(dim, style, dimscale(d), settings);
    return {g.text_pos.x, g.text_pos.y, 0.0};
}

bool text_point_inputs(const Drawing& d, const brivok_render::DimTextSettings& settings, double scale) {
    // Compared bit for bit: a zero of the other sign is a different input.
    auto same = [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); };
    const brivok_render::DimTextSettings plain;
    return settings.font.is_stroke() && same(settings.height, plain.height) &&
           same(settings.width_factor, plain.width_factor) && same(settings.oblique, plain.oblique) &&
           same(settings.chord_tolerance, plain.chord_tolerance) && same(scale, dimscale(d));
}

bool text_point_from(const brivok_doc::entity::Dimension& dim, bool inputs_alike) {
    // Without overrides the effective style is a copy of the one named, found as above.
    return !dim.userTextPos && dim.overrides.empty() && inputs_alike;
}

void plan_dim_text_points(const Drawing& d, std::span<const brivok_doc::entity::Dimension* const> dims,
                          MadeTextPoints made, Ctx& ctx) {
    // The first point given for a dimension is its point.
    auto add = [&ctx](const brivok_doc::entity::Dimension* dim, const brivok_geom::Vec3& point) {
        if (ctx.dim_text_point_of.add(reinterpret_cast<std::uintptr_t>(dim), ctx.dim_text_points.size()))
            ctx.dim_text_points.push_back(point);
    };
    ctx.dim_text_point_of.reserve(ctx.dim_text_point_of.size() + dims.size());
    ctx.dim_text_points.reserve(ctx.dim_text_points.size() + dims.size());
    for (const auto& [dim, point] : made) add(dim, point);
    std::vector<const brivok_doc::entity::Dimension*> rest;
    for (const auto* dim : dims)
        if (ctx.dim_text_point(dim) == nullptr) rest.push_back(dim);
    std::vector<brivok_geom::Vec3> points(rest.size());
    // Each point depends on its dimension alone: measured on all cores at once.
    brivok_base::parallel_runs(rest.size(), 16, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) points[i] = dim_text_point(d, *rest[i]);
    });
    for (std::size_t i = 0; i < rest.size(); ++i) add(rest[i], points[i]);
}

}  // namespace brivok_io::dxf_write

#include "engine/dim_measure.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "render/dim/dimension.hpp"
#include "doc/tables/name.hpp"
#include "render/dim/measure.hpp"
#include "render/dim/text.hpp"

namespace brivok_engine::dim_measure {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

// Whether the style it measures by is as it was: the length factor is the style's.
bool same_style(const ent::Dimension& d, const ent::Dimension& f) { return d.style == f.style && d.overrides == f.overrides; }

// Whether what the dimension measures is as it was: its kind, its definition points, its style.
bool same_measured(const ent::Dimension& d, const ent::Dimension& f) {
    return d.kind == f.kind && d.defpt == f.defpt && d.p13 == f.p13 && d.p14 == f.p14 && d.p15 == f.p15 &&
           d.p16 == f.p16 && same_style(d, f);
}

double shown_value(const brivok_doc::Drawing& drawing, const ent::Dimension& d) {
    return brivok_render::dim::shown_value(brivok_render::dim::measured_value(d), d,
                                           brivok_render::effective_dim_style(drawing, d));
}

// A style gone leaves its dimensions drawn by the default one.
double factor_of(const brivok_doc::Drawing& drawing, std::string_view name) {
    const auto* st = drawing.dim_style(name);
    return (st != nullptr ? *st : brivok_doc::tables::DimStyle{}).linearFactor;
}

bool same_value(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)); }

// Whether the dimension's points were all moved by one displacement (within rounding), which
// changes no measure: a whole drawing moved is told so without measuring a dimension of it.
bool only_moved(const ent::Dimension& d, const ent::Dimension& f) {
    if (!(d.kind == f.kind) || !same_style(d, f)) return false;
    const auto shift = d.defpt - f.defpt;
    const auto same_shift = [&](const auto& a, const auto& b) {
        const auto s = a - b;
        const double room = 1e-12 * (std::fabs(a.x) + std::fabs(a.y) + std::fabs(b.x) + std::fabs(b.y) + 1.0);
        return std::fabs(s.x - shift.x) <= room && std::fabs(s.y - shift.y) <= room && std::fabs(s.z - shift.z) <= room;
    };
    return same_shift(d.p13, f.p13) && same_shift(d.p14, f.p14) && same_shift(d.p15, f.p15) && same_shift(d.p16, f.p16);
}

}  // namespace

// One whose measure the command left as it was keeps what it stores, so a whole drawing moved
// rewrites none of its dimensions.
std::optional<double> new_measurement(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e,
                                      const brivok_doc::entity::Entity* former) {
    const auto* d = e.kind.get_if<Type::Dimension>();
    if (d == nullptr) return std::nullopt;
    const auto* f = former != nullptr ? former->kind.get_if<Type::Dimension>() : nullptr;
    if (f != nullptr && (same_measured(*d, *f) || only_moved(*d, *f))) return std::nullopt;
    const double m = shown_value(drawing, *d);
    if (!std::isfinite(m) || same_value(m, d->measurement)) return std::nullopt;
    if (f != nullptr && same_value(m, shown_value(drawing, *f))) return std::nullopt;
    return m;
}

std::vector<std::string> refactored_styles(const brivok_doc::Drawing& now, const brivok_doc::Drawing& before) {
    std::vector<std::string> out;
    if (now.dim_styles == before.dim_styles) return out;
    const auto check = [&](const std::string& name) {
        if (factor_of(now, name) == factor_of(before, name)) return;
        for (const auto& n : out)
            if (brivok_doc::tables::same_name(n, name)) return;
        out.push_back(name);
    };
    for (const auto& s : now.dim_styles) check(s.name);
    for (const auto& s : before.dim_styles) check(s.name);
    return out;
}

std::optional<double> remeasured(const brivok_doc::Drawing& now, const brivok_doc::Drawing& before,
                                 const brivok_doc::entity::Entity& e, std::span<const std::string> styles) {
    const auto* d = e.kind.get_if<Type::Dimension>();
    if (d == nullptr) return std::nullopt;
    if (std::ranges::none_of(styles, [&](const std::string& n) { return brivok_doc::tables::same_name(n, d->style); }))
        return std::nullopt;
    // Its own overrides may hold a factor of their own, which the style's change leaves alone.
    const double was = brivok_render::effective_dim_style(before, *d).linearFactor;
    if (brivok_render::effective_dim_style(now, *d).linearFactor == was) return std::nullopt;
    const double m = shown_value(now, *d);
    if (!std::isfinite(m) || same_value(m, d->measurement)) return std::nullopt;
    return m;
}

}  // namespace brivok_engine::dim_measure

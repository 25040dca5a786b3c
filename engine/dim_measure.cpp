#include "engine/dim_measure.hpp"

#include <algorithm>
#include <cmath>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "render/dim/dimension.hpp"
#include "render/dim/measure.hpp"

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

// The value its text shows before it is rounded: a length by the style's length factor, as files
// store it, an angle as it is.
double shown_value(const brivok_doc::Drawing& drawing, const ent::Dimension& d) {
    const double m = brivok_render::dim::measured_value(d);
    if (d.kind.tag == ent::DimKind::Tag::Angular || d.kind.tag == ent::DimKind::Tag::Angular3P) return m;
    return m * brivok_render::effective_dim_style(drawing, d).linearFactor;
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

}  // namespace brivok_engine::dim_measure

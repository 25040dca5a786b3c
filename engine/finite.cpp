#include "engine/finite.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "base/utf8.hpp"

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/bounds.hpp"
#include "engine/changed_runs.hpp"
#include "engine/range.hpp"
#include "geom/finite.hpp"

namespace brivok_engine::finite {

using brivok_doc::store::EntityStore;

namespace {

bool box_finite(const brivok_geom::Bounds2& b) {
    return b.is_empty() ||
           (std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.max.x) && std::isfinite(b.max.y));
}

bool box_in_range(const brivok_geom::Bounds2& b) {
    return b.is_empty() || (range::within(b.min) && range::within(b.max));
}

// Whether the box the simplest kinds measure surely lies well inside the range, told from their
// numbers (already known finite) by a bound of each piece's reach; their exact measure (a list of
// primitives, a laid-out text) would cost more than the rest of the guard. False when unsure.
bool plainly_inside_range(const brivok_doc::entity::Entity& e) {
    using T = brivok_doc::entity::EntityKind::Type;
    namespace ent = brivok_doc::entity;
    // Annotative entities are measured scaled.
    if (!e.common.annoScales.empty()) return false;
    constexpr double kSure = range::kMaxCoordinate / 2;
    const auto near = [](const brivok_geom::Vec3& p, double reach) {
        return std::fabs(p.x) + reach < kSure && std::fabs(p.y) + reach < kSure;
    };
    const ent::EntityKind& k = e.kind;
    switch (k.type()) {
    case T::Line: return near(k.get_if<T::Line>()->a, 0) && near(k.get_if<T::Line>()->b, 0);
    case T::Point: return near(k.get_if<T::Point>()->p, 0);
    case T::Circle: return near(k.get_if<T::Circle>()->center, std::fabs(k.get_if<T::Circle>()->radius));
    case T::Arc: return near(k.get_if<T::Arc>()->center, std::fabs(k.get_if<T::Arc>()->radius));
    case T::Ellipse: {
        // Each point is the centre plus at most the major axis and the minor, ratio x as long.
        const ent::Ellipse& r = *k.get_if<T::Ellipse>();
        const double major = std::fabs(r.major.x) + std::fabs(r.major.y) + std::fabs(r.major.z);
        return near(r.center, major * (1.0 + std::fabs(r.ratio)));
    }
    case T::Text: {
        // The laid-out rectangle, of width w (chars x 0.9 x height x width factor, a character
        // being at least a byte) and at most twice the height tall, turned about its point.
        const ent::Text& t = *k.get_if<T::Text>();
        const double h = std::fabs(t.height);
        const double w = std::fmax(std::fabs(t.widthFactor), 0.01) * 0.9 * h *
                         static_cast<double>(std::max<std::size_t>(t.value.size(), 1));
        return near(t.insert, w + 2 * h) && (!t.alignPt || near(*t.alignPt, w + 2 * h));
    }
    case T::MText: {
        // The reference width or 0.8 x height per character, by 1.66 x height per line, a
        // character and a line break being at least one and two bytes.
        const ent::MText& t = *k.get_if<T::MText>();
        if (t.columns) return false;
        const double h = std::fabs(t.height), bytes = static_cast<double>(t.contents.size());
        const double wide = t.width > 0.0 ? t.width : 0.8 * h * bytes;
        return near(t.insert, wide + 1.66 * h * (1.0 + bytes));
    }
    default: return false;
    }
}

// Whether the text is longer than a DWG file holds, counted in UTF-16 units.
bool string_over_dwg_limit(std::string_view s) {
    if (s.size() <= kMostTextUnits) return false;
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        units += brivok_base::utf8::next(s, i) > 0xFFFF ? 2 : 1;
        if (units > kMostTextUnits) return true;
    }
    return false;
}

}  // namespace

bool text_over_dwg_limit(const brivok_doc::entity::Entity& e) {
    using T = brivok_doc::entity::EntityKind::Type;
    const brivok_doc::entity::EntityKind& k = e.kind;
    switch (k.type()) {
    case T::Text: return string_over_dwg_limit(k.get_if<T::Text>()->value);
    case T::MText: return string_over_dwg_limit(k.get_if<T::MText>()->contents);
    case T::AttDef: return string_over_dwg_limit(k.get_if<T::AttDef>()->text.value);
    case T::Insert:
        return std::ranges::any_of(k.get_if<T::Insert>()->attribs,
                                   [](const brivok_doc::entity::Attrib& a) { return string_over_dwg_limit(a.text.value); });
    default: return false;
    }
}

std::size_t texts_over_dwg_limit(const brivok_doc::Drawing& drawing) {
    std::size_t n = 0;
    const auto count = [&](const EntityStore& store) {
        for (const auto& e : store) n += text_over_dwg_limit(*e) ? 1 : 0;
    };
    count(drawing.model);
    for (const auto& l : drawing.layouts) count(l.entities);
    for (const auto& [name, block] : drawing.blocks) count(block->entities);
    return n;
}

namespace {

// The fault of a new or changed entity; `was` is its former state, if any. An entity that
// already reached beyond the range (a file's stray far-off object) may still be edited.
std::optional<Fault> fault_of(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e,
                              const brivok_doc::entity::Entity* was) {
    if (!numbers_finite(e)) return Fault{e.handle};
    // A text read so from a file may stay as it was.
    if (text_over_dwg_limit(e) && (was == nullptr || !text_over_dwg_limit(*was)))
        return Fault{e.handle, false, true};
    // A box surely inside the range is finite and within it: the exact measure, costly for
    // curves, is then left out.
    static const brivok_geom::Bounds2 kRange = brivok_geom::Bounds2::of({-range::kMaxCoordinate, -range::kMaxCoordinate},
                                                                        {range::kMaxCoordinate, range::kMaxCoordinate});
    if (plainly_inside_range(e) || bounds::surely_inside(e, kRange)) return std::nullopt;
    const brivok_geom::Bounds2 b = bounds::entity(drawing, e);
    if (!box_finite(b)) return Fault{e.handle};
    if (box_in_range(b) || (was != nullptr && !box_in_range(bounds::entity(drawing, *was)))) return std::nullopt;
    return Fault{e.handle, true};
}

}  // namespace

std::optional<Fault> entity_fault(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e) {
    return fault_of(drawing, e, nullptr);
}

namespace {

namespace ent = brivok_doc::entity;

// The most common kinds' numbers walked directly, without the JSON writer's calls: the same
// doubles their serialize writes, in any order.
bool all_finite(std::initializer_list<double> values) {
    bool ok = true;
    for (double v : values) ok &= std::isfinite(v);
    return ok;
}

bool vec_finite(const brivok_geom::Vec3& v) { return all_finite({v.x, v.y, v.z}); }

bool vertices_finite(const std::vector<brivok_geom::PolyVertex>& vertices) {
    bool ok = true;
    for (const brivok_geom::PolyVertex& v : vertices) ok &= all_finite({v.p.x, v.p.y, v.bulge, v.start_width, v.end_width});
    return ok;
}

bool text_finite(const ent::Text& t) {
    return vec_finite(t.insert) && (!t.alignPt || vec_finite(*t.alignPt)) &&
           all_finite({t.height, t.rotation, t.widthFactor, t.oblique});
}

bool common_finite(const ent::Common& c) {
    if (!all_finite({c.ltscale, c.thickness}) || !vec_finite(c.extrusion)) return false;
    for (const auto& a : c.annoScales) {
        if (!all_finite({a.paperUnits, a.drawingUnits})) return false;
    }
    return true;
}

// The kind's verdict when it is one walked directly, else none.
std::optional<bool> kind_finite(const ent::EntityKind& k) {
    using T = ent::EntityKind::Type;
    switch (k.type()) {
    case T::Line: {
        const auto& r = *k.get_if<T::Line>();
        return vec_finite(r.a) && vec_finite(r.b);
    }
    case T::Point: {
        const auto& r = *k.get_if<T::Point>();
        return vec_finite(r.p) && std::isfinite(r.angle);
    }
    case T::Circle: {
        const auto& r = *k.get_if<T::Circle>();
        return vec_finite(r.center) && std::isfinite(r.radius);
    }
    case T::Arc: {
        const auto& r = *k.get_if<T::Arc>();
        return vec_finite(r.center) && all_finite({r.radius, r.start, r.end});
    }
    case T::Ellipse: {
        const auto& r = *k.get_if<T::Ellipse>();
        return vec_finite(r.center) && vec_finite(r.major) && all_finite({r.ratio, r.start, r.end});
    }
    case T::LwPolyline: {
        const auto& r = *k.get_if<T::LwPolyline>();
        return vertices_finite(r.vertices) && all_finite({r.const_width, r.elevation});
    }
    case T::Text: return text_finite(*k.get_if<T::Text>());
    case T::MText: {
        const auto& r = *k.get_if<T::MText>();
        if (!vec_finite(r.insert) || !all_finite({r.height, r.width, r.rotation, r.lineSpacing})) return false;
        if (!r.columns) return true;
        bool ok = all_finite({r.columns->gutter, r.columns->height});
        for (double h : r.columns->heights) ok &= std::isfinite(h);
        return ok;
    }
    case T::Insert: {
        const auto& r = *k.get_if<T::Insert>();
        if (!vec_finite(r.insert) || !vec_finite(r.scale) || !all_finite({r.rotation, r.colSpacing, r.rowSpacing}))
            return false;
        for (const ent::Attrib& a : r.attribs) {
            if (!text_finite(a.text)) return false;
        }
        return true;
    }
    case T::Hatch: {
        const auto& r = *k.get_if<T::Hatch>();
        if (!all_finite({r.scale, r.angle, r.elevation, r.origin.x, r.origin.y})) return false;
        if (r.gradient && !std::isfinite(r.gradient->angle)) return false;
        for (const ent::HatchLoop& loop : r.loops) {
            if (!vertices_finite(loop.vertices)) return false;
        }
        for (const brivok_doc::PatternLine& line : r.patternLines) {
            bool ok = all_finite({line.angle, line.origin.x, line.origin.y, line.delta.x, line.delta.y});
            for (double d : line.dashes) ok &= std::isfinite(d);
            if (!ok) return false;
        }
        return true;
    }
    default: return std::nullopt;
    }
}

}  // namespace

bool numbers_finite(const brivok_doc::entity::Entity& e) {
    if (!common_finite(e.common)) return false;
    if (const std::optional<bool> direct = kind_finite(e.kind)) return *direct;
    brivok_geom::finite::Check check;
    serialize(check, e.kind);
    return check.ok();
}

bool entity_is_finite(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e) {
    return numbers_finite(e) && box_finite(bounds::entity(drawing, e));
}

std::optional<Fault> changed_fault(const brivok_doc::Drawing& drawing, const EntityStore* before,
                                   const EntityStore& after) {
    if (before != nullptr && before->same_as(after)) return std::nullopt;
    // The chunks changed, each with its former self (null: none of its id).
    const auto changed = after.changed_chunks(before);
    // Within a changed chunk most entities sit where they sat and are compared there; an entity
    // is skipped only when it is the very same shared record as before. The former record is
    // compared by address only: taking a share of it would write to its counts, memory the
    // command need not touch otherwise. The first fault of the first run that has one is the
    // first of all.
    const auto found = changed::by_runs<std::optional<Fault>>(
        changed, [&](std::size_t from, std::size_t to, std::optional<Fault>& first) {
            changed::each_entity(changed, from, to, [&](const brivok_doc::entity::Entity& e, const auto& chunk,
                                                        const auto* was, std::size_t j) {
                brivok_doc::store::EntityPtr looked_up;
                const brivok_doc::entity::Entity* former =
                    before != nullptr ? before->former_entity(was, chunk, j, looked_up) : nullptr;
                if (former == &e) return false;
                first = fault_of(drawing, e, former);
                return first.has_value();
            });
        });
    for (const auto& f : found) {
        if (f) return f;
    }
    return std::nullopt;
}

std::optional<Fault> first_fault(const brivok_doc::Drawing& before, const brivok_doc::Drawing& after) {
    if (auto h = changed_fault(after, &before.model, after.model)) return h;
    for (const auto& layout : after.layouts) {
        const auto* was = before.layout(layout.name);
        if (auto h = changed_fault(after, was != nullptr ? &was->entities : nullptr, layout.entities)) return h;
    }
    for (const auto& [name, block] : after.blocks) {
        auto it = before.blocks.find(name);
        if (it != before.blocks.end() && it->second == block) continue;
        const EntityStore* old = it != before.blocks.end() ? &it->second->entities : nullptr;
        if (auto h = changed_fault(after, old, block->entities)) return h;
    }
    return std::nullopt;
}

}  // namespace brivok_engine::finite

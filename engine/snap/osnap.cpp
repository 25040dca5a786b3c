// The object snap search: guards, the index, the space itself and the viewports of a layout.
#include <cmath>
#include <limits>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/ascii.hpp"
#include "engine/select/select.hpp"
#include "engine/snap/modes.hpp"
#include "engine/snap/sink.hpp"
#include "engine/snap/snap.hpp"
#include "engine/spatial/index.hpp"

namespace brivok_engine::snap {

using brivok_doc::entity::Entity;
using brivok_doc::entity::EntityKind;
using brivok_geom::Vec3;
using Type = EntityKind::Type;

namespace {

Vec2 xy(const Vec3& p) { return {p.x, p.y}; }
bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool usable(Vec2 cursor, double radius, std::uint32_t modes) {
    return modes != 0 && (modes & kOff) == 0 && finite(cursor) && radius > 0.0 && std::isfinite(radius);
}

bool frozen_in(std::span<const std::string> frozen, std::string_view layer) {
    for (const auto& name : frozen) {
        if (ascii::iequals(name, layer)) return true;
    }
    return false;
}

void insertion_points(Sink& sink, const EntityKind& kind) {
    switch (kind.type()) {
        case Type::Text: sink.add(kInsertion, text_insertion(*kind.get_if<Type::Text>())); break;
        case Type::AttDef: sink.add(kInsertion, text_insertion(kind.get_if<Type::AttDef>()->text)); break;
        case Type::MText: sink.add(kInsertion, xy(kind.get_if<Type::MText>()->insert)); break;
        case Type::Tolerance: sink.add(kInsertion, xy(kind.get_if<Type::Tolerance>()->insert)); break;
        case Type::Insert: {
            const auto& ins = *kind.get_if<Type::Insert>();
            sink.add(kInsertion, xy(ins.insert));
            for (const auto& a : ins.attribs) {
                if (!a.invisible) sink.add(kInsertion, text_insertion(a.text));
            }
            break;
        }
        case Type::MLeader: {
            const auto& ml = *kind.get_if<Type::MLeader>();
            if (ml.text) sink.add(kInsertion, xy(ml.text->insert));
            if (ml.block) sink.add(kInsertion, xy(ml.block->insert));
            break;
        }
        default: break;
    }
}

// One entity of the searched space.
void gather_in(const brivok_doc::Drawing& drawing, const Entity& e, Sink& sink, Budget& budget,
               std::span<const std::string> frozen) {
    if (sink.wants(kInsertion)) insertion_points(sink, e.kind);
    sink.object(e.kind, std::nullopt);
    (void)drawing;
    (void)budget;
    (void)frozen;
}

}  // namespace

Vec2 text_insertion(const brivok_doc::entity::Text& t) {
    using brivok_doc::entity::HAlign;
    const bool left_baseline = t.halign == HAlign::Left && t.valign == brivok_doc::entity::VAlign::Baseline;
    if (left_baseline || t.halign == HAlign::Aligned || t.halign == HAlign::Fit || !t.alignPt) return xy(t.insert);
    return xy(*t.alignPt);
}

SnapResult osnap_in(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                    const spatial::SpatialIndex* index, Vec2 cursor, double radius, std::uint32_t modes,
                    std::optional<Vec2> base, bool deferral, std::span<const std::string> frozen,
                    const std::optional<Bounds2>& clip) {
    if (!usable(cursor, radius, modes)) return {};
    Sink sink(cursor, radius, modes);
    Budget budget;
    std::size_t taken = 0;
    select::candidates(drawing, space, index, sink.box, true, false, [&](const select::Candidate& c) {
        const Entity& e = *c.entity;
        if (!drawing.is_visible(e) || frozen_in(frozen, e.common.layer)) return true;
        const Type t = e.kind.type();
        if (t != Type::Ray && t != Type::XLine && !sink.near(select::bounds_of(drawing, e, c.bounds))) return true;
        if (++taken > kMaxEntities) return false;
        gather_in(drawing, e, sink, budget, frozen);
        return true;
    });
    return finish(sink, cursor, base, deferral, clip);
}

SnapResult osnap(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space, Vec2 cursor, double radius,
                 std::uint32_t modes, std::optional<Vec2> base, bool deferral) {
    if (!usable(cursor, radius, modes)) return {};
    const auto index = select::index_for(drawing, space);
    return osnap_in(drawing, space, index.get(), cursor, radius, modes, base, deferral, {}, std::nullopt);
}

}  // namespace brivok_engine::snap

// Objects that change entities already placed: the sort tables give the draw order of a space or
// a block, the DIMASSOC records tie dimension points to the objects they measure.
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_read/objects.hpp"

namespace brivok_io::dxf_read {

namespace gc = brivok_dxf::gc;

using brivok_doc::Drawing;
using brivok_doc::entity::AssocSnap;
using brivok_doc::entity::DimAssoc;
using brivok_doc::entity::DimKind;
using brivok_doc::entity::EntityKind;
using brivok_geom::Vec2;

namespace {

constexpr std::size_t kMaxReferences = 8;

brivok_doc::store::EntityStore* sort_store(Drawing& d, const std::string& name, const Placement& placement) {
    const std::string u = upper(name);
    if (u == "*MODEL_SPACE") return &d.model;
    if (u.starts_with("*PAPER_SPACE")) return placement.layout_store(d.layouts, placement.layout_for(u));
    if (!d.blocks.contains(name)) return nullptr;
    brivok_doc::tables::Block* b = d.block_mut(name);
    return b != nullptr ? &b->entities : nullptr;
}

double dist2(Vec2 a, Vec2 b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// An angle brought into [0, 2 pi); one that is not finite counts as 0.
double normal_angle(double a) {
    if (!std::isfinite(a)) return 0.0;
    constexpr double tau = 2.0 * std::numbers::pi;
    double r = std::fmod(a, tau);
    if (r < 0.0) r += tau;
    return r >= tau ? 0.0 : r;
}

// The snap of an object reference: what the snap type means for an object of that kind.
std::optional<AssocSnap> snap_for(const Drawing& d, const brivok_doc::entity::Entity& obj, std::int64_t type, Vec2 p,
                                  std::optional<brivok_doc::Handle> other) {
    using T = EntityKind::Type;
    const EntityKind& k = obj.kind;
    switch (type) {
    case 1:
    case 13:
        if (const auto* l = k.get_if<T::Line>()) {
            if (type == 13) return AssocSnap::of(AssocSnap::Tag::Start);
            const bool end = dist2(p, {l->b.x, l->b.y}) < dist2(p, {l->a.x, l->a.y});
            return AssocSnap::of(end ? AssocSnap::Tag::End : AssocSnap::Tag::Start);
        }
        if (k.get_if<T::Point>() != nullptr) return AssocSnap::of(AssocSnap::Tag::Start);
        if (const auto* a = k.get_if<T::Arc>()) {
            if (type == 13) return AssocSnap::of(AssocSnap::Tag::Start);
            const double r = std::abs(a->radius), s = normal_angle(a->start), e = normal_angle(a->end);
            const Vec2 ps{a->center.x + r * std::cos(s), a->center.y + r * std::sin(s)};
            const Vec2 pe{a->center.x + r * std::cos(e), a->center.y + r * std::sin(e)};
            return AssocSnap::of(dist2(p, pe) < dist2(p, ps) ? AssocSnap::Tag::End : AssocSnap::Tag::Start);
        }
        if (const auto* pl = k.get_if<T::LwPolyline>()) {
            if (pl->vertices.empty()) return std::nullopt;
            std::size_t best = 0;
            double best_d = std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i < pl->vertices.size(); ++i) {
                const double dd = dist2(p, pl->vertices[i].p);
                if (dd < best_d) {
                    best_d = dd;
                    best = i;
                }
            }
            return AssocSnap::vertex(best);
        }
        return std::nullopt;
    case 2:
        return AssocSnap::of(AssocSnap::Tag::Mid);
    case 3:
    case 4:
        return AssocSnap::of(AssocSnap::Tag::Center);
    case 5:
    case 10: {
        const brivok_geom::Vec3* c = nullptr;
        if (const auto* ci = k.get_if<T::Circle>()) c = &ci->center;
        else if (const auto* a = k.get_if<T::Arc>()) c = &a->center;
        if (c == nullptr) return std::nullopt;
        return AssocSnap::on_circle(std::atan2(p.y - c->y, p.x - c->x));
    }
    case 6:
        if (other && d.entity(*other) != nullptr) return AssocSnap::intersection(*other);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// The first group of a code among `tags`.
const Tag* first(Tags tags, std::int32_t code) {
    for (const Tag& t : tags)
        if (t.code == code) return &t;
    return nullptr;
}

std::optional<brivok_doc::Handle> handle_of(const Tag* t) {
    if (t == nullptr) return std::nullopt;
    std::string buf;
    return parse_handle(text_view(*t, buf));
}

void apply_one(Drawing& d, Tags tags) {
    std::string buf;
    std::size_t m = 0;
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (tags[i].code == gc::kSubclass && text_view(tags[i], buf) == "AcDbDimAssoc") {
            m = i;
            break;
        }
    const Tags own = tags.subspan(m);
    const auto dim_handle = handle_of(first(own, gc::kOwner));
    if (!dim_handle) return;
    const brivok_doc::store::EntityPtr dim_entity = d.entity(*dim_handle);
    if (dim_entity == nullptr) return;
    const auto* dim = dim_entity->kind.get_if<EntityKind::Type::Dimension>();
    if (dim == nullptr || !dim->assoc.empty()) return;
    const DimKind::Tag kind = dim->kind.tag;
    if (kind != DimKind::Tag::Linear && kind != DimKind::Tag::Aligned && kind != DimKind::Tag::Ordinate) return;

    const Tag* flag_tag = first(own, 90);
    const std::int64_t flag = flag_tag != nullptr ? flag_tag->i64() : 0;
    std::vector<const char*> names;
    if ((flag & 1) != 0) names.push_back("p13");
    if ((flag & 2) != 0 && kind != DimKind::Tag::Ordinate) names.push_back("p14");

    std::vector<std::size_t> refs;  // positions of the groups 1 that open references
    for (std::size_t i = 0; i < own.size() && refs.size() < kMaxReferences; ++i)
        if (own[i].code == 1) refs.push_back(i);

    std::vector<DimAssoc> out;
    for (std::size_t i = 0; i < names.size() && i < refs.size(); ++i) {
        const std::size_t begin = refs[i] + 1;
        std::size_t end = own.size();
        for (std::size_t j = begin; j < own.size(); ++j)
            if (own[j].code == 1) {
                end = j;
                break;
            }
        const Tags ref = own.subspan(begin, end - begin);
        const auto object = handle_of(first(ref, 331));
        if (!object) continue;
        const auto other = handle_of(first(ref, 332));
        // Which end or vertex is meant is read from where the dimension's own point lies: the
        // reference's last point is often left unset (other programs write the origin there).
        const brivok_geom::Vec3& at = names[i] == std::string_view("p13") ? dim->p13 : dim->p14;
        const Vec2 p{at.x, at.y};
        const Tag* type_tag = first(ref, 72);
        const std::int64_t type = type_tag != nullptr ? type_tag->i64() : 0;
        const brivok_doc::store::EntityPtr obj = d.entity(*object);
        if (obj == nullptr) continue;
        if (auto snap = snap_for(d, *obj, type, p, other)) out.push_back(DimAssoc{names[i], *object, *snap});
    }
    if (out.empty()) return;
    (void)d.modify_entity(*dim_handle, [&](brivok_doc::entity::Entity& e) {
        if (auto* dm = e.kind.get_if<EntityKind::Type::Dimension>()) dm->assoc = std::move(out);
    });
}

}  // namespace

void apply_sortents(Drawing& d, const Objects& objects, const Rx& rx, const Placement& placement) {
    if (objects.sort_tables.empty() || rx.block_records_by_handle.empty()) return;
    for (const auto& [owner, map] : objects.sort_tables) {
        auto rec = rx.block_records_by_handle.find(owner);
        if (rec == rx.block_records_by_handle.end()) continue;
        brivok_doc::store::EntityStore* store = sort_store(d, rec->second, placement);
        if (store == nullptr) continue;
        store->sort_by_key([&map](const brivok_doc::entity::Entity& e) {
            auto it = map.find(e.handle);
            return it != map.end() ? it->second.value() : e.handle.value();
        });
    }
}

void apply_dimassoc(Drawing& d, const Objects& objects) {
    for (Tags tags : objects.dim_assocs) apply_one(d, tags);
}

}  // namespace brivok_io::dxf_read

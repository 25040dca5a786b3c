#include "engine/dim_measure.hpp"

#include <algorithm>
#include <cmath>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/changed_runs.hpp"
#include "render/dim/measure.hpp"

namespace brivok_engine::dim_measure {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
using brivok_doc::store::EntityStore;
using Found = std::vector<std::pair<Handle, double>>;

// Whether what the dimension measures is as it was: its kind and its definition points.
bool same_measured(const ent::Dimension& d, const ent::Dimension& f) {
    return d.kind == f.kind && d.defpt == f.defpt && d.p13 == f.p13 && d.p14 == f.p14 && d.p15 == f.p15 &&
           d.p16 == f.p16;
}

bool same_value(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)); }

// The value a dimension is to store, or none when it keeps its own: one whose measure the command
// left as it was (a MOVE, a rotation, a change of layer) keeps what it stores, so a whole drawing
// moved rewrites none of its dimensions.
std::optional<double> new_measurement(const ent::Entity& e, const ent::Entity* former) {
    const auto* d = e.kind.get_if<Type::Dimension>();
    if (d == nullptr) return std::nullopt;
    const auto* f = former != nullptr ? former->kind.get_if<Type::Dimension>() : nullptr;
    if (f != nullptr && same_measured(*d, *f)) return std::nullopt;
    const double m = brivok_render::dim::measured_value(*d);
    if (!std::isfinite(m) || same_value(m, d->measurement)) return std::nullopt;
    if (f != nullptr && same_value(m, brivok_render::dim::measured_value(*f))) return std::nullopt;
    return m;
}

void scan(const EntityStore* old, const EntityStore& store, Found& out) {
    if (old != nullptr && old->same_as(store)) return;
    const auto changed = store.changed_chunks(old);
    const auto found = changed::by_runs<Found>(changed, [&](std::size_t from, std::size_t to, Found& mine) {
        changed::each_entity(changed, from, to, [&](const ent::Entity& e, const auto& chunk, const auto* was, std::size_t j) {
            if (e.kind.type() != Type::Dimension) return false;
            brivok_doc::store::EntityPtr keep;
            const ent::Entity* former = old != nullptr ? old->former_entity(was, chunk, j, keep) : nullptr;
            if (former == &e) return false;
            if (auto m = new_measurement(e, former)) mine.emplace_back(e.handle, *m);
            return false;
        });
    });
    for (const auto& run : found) out.insert(out.end(), run.begin(), run.end());
}

}  // namespace

Found remeasures(const brivok_doc::Drawing& now, const brivok_doc::Drawing& before) {
    Found out;
    scan(&before.model, now.model, out);
    for (const auto& layout : now.layouts) {
        const auto* was = before.layout(layout.name);
        scan(was != nullptr ? &was->entities : nullptr, layout.entities, out);
    }
    return out;
}

}  // namespace brivok_engine::dim_measure

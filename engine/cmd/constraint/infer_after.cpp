// Inference after a drawing command: constraints that tie the objects the command placed to
// their neighbours, when the drawing's inference setting is on. Bounded on every side (50 placed
// objects, 50,000 entities walked, 150 neighbours and the nearest parallel line, 200 proposals),
// since it runs after every drawing command.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "constraints/edit.hpp"
#include "constraints/infer.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "doc/store.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/cmd/constraint/refs.hpp"
#include "engine/session.hpp"
#include "geom/curve.hpp"

namespace brivok_engine::cmd::constraints {

namespace {

using brivok_doc::entity::Entity;
using Type = brivok_doc::entity::EntityKind::Type;

constexpr std::size_t kMaxPlaced = 50;
constexpr std::size_t kMaxWalk = 50000;
constexpr std::size_t kMaxNeighbours = 150;
constexpr std::size_t kMaxPointsPerObject = 1000;
constexpr std::size_t kMaxProposals = 200;

bool changed(const brivok_doc::Drawing& before, const brivok_doc::store::EntityPtr& e) {
    auto was = before.entity(e->handle);
    return !was || (was != e && !(*was == *e));
}

}  // namespace

void infer_after(Session& session, const hooks::DrawingPtr& before) {
    auto state = session.state();
    if (!state || !before) return;
    DocState& doc = **state;
    const hooks::DrawingPtr current = doc.current;
    const auto* store = current->space(session.space());
    if (store == nullptr) return;

    std::vector<Handle> placed;
    for (const auto& e : *store) {
        if (!constrainable(*e) || !changed(*before, e)) continue;
        placed.push_back(e->handle);
        if (placed.size() > kMaxPlaced) return;
    }
    if (placed.empty()) return;

    static constexpr std::array<std::string_view, 6> kKinds = {"Coincident", "Tangent",    "Perpendicular",
                                                               "Parallel",   "Horizontal", "Vertical"};
    const auto& settings = current->parametric->settings;
    std::vector<std::string> kinds;
    for (auto k : kKinds) {
        if (settings.autoTypes.empty() ||
            std::ranges::any_of(settings.autoTypes, [&](const std::string& t) { return brivok_base::ascii::iequals(t, k); })) {
            kinds.emplace_back(k);
        }
    }
    if (kinds.empty()) return;

    std::vector<Vec2> points;
    std::vector<Vec2> slanted;
    for (Handle h : placed) {
        auto e = current->entity(h);
        if (!e) continue;
        std::size_t taken = 0;
        for (const auto& [sub, p] : object_points(*current, h, *e)) {
            if (taken == kMaxPointsPerObject) break;
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            points.push_back(p);
            ++taken;
        }
        if (const auto* l = e->kind.get_if<Type::Line>()) {
            const Vec2 d = l->b.xy() - l->a.xy();
            if (d.len() > 1e-9) {
                const Vec2 u = d * (1.0 / d.len());
                if (std::abs(u.x) > 1e-9 && std::abs(u.y) > 1e-9) slanted.push_back(u);
            }
        }
    }
    double m = 1.0;
    for (Vec2 p : points) m = std::max({m, std::abs(p.x), std::abs(p.y)});
    // Rounding level: far from the origin a thousandth of the coordinates' size counts, as in the
    // solver, so survey coordinates do not take ends millimetres apart for one point.
    const double t = 1e-9 * std::max(1.0, 1e-3 * m);
    const Vec2 ref = points.empty() ? Vec2{0, 0} : points.front();

    std::vector<Handle> neighbours;
    std::optional<Handle> nearest_parallel;
    double best = 0.0;
    std::size_t walked = 0;
    for (const auto& e : *store) {
        if (walked++ == kMaxWalk) break;
        if (!constrainable(*e) || std::ranges::find(placed, e->handle) != placed.end()) continue;
        if (!current->is_visible(*e)) continue;
        auto box = brivok_doc::extents::entity_bounds(*current, *e, 0);
        if (!box.is_empty()) {
            box.min.x -= t;
            box.min.y -= t;
            box.max.x += t;
            box.max.y += t;
            const bool hit = std::ranges::any_of(points, [&](Vec2 p) {
                return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y;
            });
            if (hit) {
                if (neighbours.size() < kMaxNeighbours) neighbours.push_back(e->handle);
                continue;
            }
        }
        const auto* l = e->kind.get_if<Type::Line>();
        if (l == nullptr || slanted.empty()) continue;
        const Vec2 d = l->b.xy() - l->a.xy();
        const Vec2 u = d.len() <= 1e-9 ? Vec2{0, 0} : d * (1.0 / d.len());
        const bool parallel =
            std::ranges::any_of(slanted, [&](Vec2 s) { return std::abs(u.y * s.x - u.x * s.y) <= 1e-9; });
        if (!parallel) continue;
        const double dist = brivok_geom::curve::Line{l->a.xy(), l->b.xy()}.dist(ref);
        if (std::isfinite(dist) && (!nearest_parallel || dist < best)) {
            nearest_parallel = e->handle;
            best = dist;
        }
    }
    if (nearest_parallel) neighbours.push_back(*nearest_parallel);

    brivok_constraints::infer::InferOptions options{std::move(kinds), t, 1e-7};
    auto proposals = brivok_constraints::infer::infer_placed(*current, placed, neighbours, options);
    if (proposals.empty()) return;
    auto copy = std::make_shared<brivok_doc::Drawing>(*current);
    brivok_constraints::SolveOptions solve{neighbours, placed};
    std::size_t accepted = 0;
    for (std::size_t i = 0; i < proposals.size() && i < kMaxProposals; ++i) {
        if (brivok_constraints::add(*copy, std::move(proposals[i]), solve, brivok_constraints::Refusals::Quiet)) ++accepted;
    }
    if (accepted > 0) doc.current = std::move(copy);
}

}  // namespace brivok_engine::cmd::constraints

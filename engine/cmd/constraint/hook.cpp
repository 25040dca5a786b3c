// The constraint upkeep after every command that changed the drawing, and the module's
// registration. The objects the command changed are held where it put them (the points and
// values it changed, to the bit) and the rest of the sketch follows; an edit that leaves the
// constraints no solution, or moves fixed geometry, is refused. It lies on the road of every command: without constraints, or when the command
// left the very same shared drawing, it returns before any copy.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>


#include "constraints/edit.hpp"
#include "constraints/model.hpp"
#include "constraints/solve.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/cmd/constraint/msg.hpp"
#include "engine/cmd/constraint/refs.hpp"
#include "engine/assoc/renumber.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::constraints {

namespace {

bool same_constraints(const brivok_doc::Drawing& a, const brivok_doc::Drawing& b) {
    return std::ranges::equal(a.constraints, b.constraints,
                              [](const auto& x, const auto& y) { return x == y || *x == *y; });
}

// The objects the command changed among those the constraints refer to, in first-seen order.
std::vector<Handle> moved_objects(const brivok_doc::Drawing& before, const brivok_doc::Drawing& now) {
    std::vector<Handle> out;
    std::unordered_set<Handle> seen;
    for (const auto& c : now.constraints) {
        for (const auto& r : c->refs) {
            if (seen.contains(r.handle)) continue;
            auto was = before.entity(r.handle);
            auto is = now.entity(r.handle);
            if (!was || !is || was == is || *was == *is) continue;
            seen.insert(r.handle);
            out.push_back(r.handle);
        }
    }
    return out;
}

namespace ent = brivok_doc::entity;
using brivok_doc::constraint::Sub;

// The reference once its object was changed from `was` to `is`: a point named by its number
// follows the point the command numbered anew (see assoc::renumbered_point), a segment the two
// points that bound it. None when that point or segment is gone.
std::optional<Sub> renumbered(Sub sub, const ent::EntityKind& was, const ent::EntityKind& is) {
    const std::size_t n = assoc::numbered_points(was);
    const std::size_t m = assoc::numbered_points(is);
    if (n < 2 || m < 2) return sub;
    const auto* poly = is.get_if<ent::EntityKind::Type::LwPolyline>();
    const bool closed = poly != nullptr && poly->closed;
    auto point = [&](std::size_t k) { return assoc::renumbered_point(was, is, k); };
    switch (sub.kind) {
        case Sub::Kind::Start:
        case Sub::Kind::End: {
            const auto j = point(sub.kind == Sub::Kind::Start ? 0 : n - 1);
            if (!j) return std::nullopt;
            if (*j == 0) return Sub::of(Sub::Kind::Start);
            if (*j + 1 == m && !closed) return Sub::of(Sub::Kind::End);
            if (is.type() == ent::EntityKind::Type::Line) return std::nullopt;
            return Sub::vertex(static_cast<std::uint32_t>(*j));
        }
        case Sub::Kind::Vertex: {
            if (sub.index >= n) return sub;
            const auto j = point(sub.index);
            if (!j) return std::nullopt;
            return Sub::vertex(static_cast<std::uint32_t>(*j));
        }
        case Sub::Kind::Segment: {
            if (sub.index >= n) return sub;
            const auto a = point(sub.index);
            const auto b = point((sub.index + 1) % n);
            if (!a || !b) return std::nullopt;
            auto follows = [&](std::size_t x, std::size_t y) { return y == x + 1 || (closed && x + 1 == m && y == 0); };
            if (follows(*a, *b)) return Sub::segment(static_cast<std::uint32_t>(*a));
            if (follows(*b, *a)) return Sub::segment(static_cast<std::uint32_t>(*b));
            return std::nullopt;
        }
        default: return sub;
    }
}

// Brings the references of the constraints up to the objects the command changed; a constraint
// whose point or segment is gone goes. Answers whether any changed, and how many went.
std::pair<bool, std::size_t> renumber_refs(const brivok_doc::Drawing& before, brivok_doc::Drawing& now) {
    bool changed = false;
    std::size_t gone = 0;
    std::vector<std::shared_ptr<const brivok_doc::constraint::Constraint>> kept;
    kept.reserve(now.constraints.size());
    for (const auto& c : now.constraints) {
        std::optional<brivok_doc::constraint::Constraint> next;
        bool lost = false;
        for (std::size_t i = 0; i < c->refs.size() && !lost; ++i) {
            const auto& r = c->refs[i];
            const auto was = before.entity(r.handle);
            const auto is = now.entity(r.handle);
            if (!was || !is || was == is || was->kind == is->kind) continue;
            const auto sub = renumbered(r.sub, was->kind, is->kind);
            if (!sub) {
                lost = true;
            } else if (!(*sub == r.sub)) {
                if (!next) next = *c;
                next->refs[i].sub = *sub;
            }
        }
        if (lost) {
            ++gone;
            changed = true;
        } else if (next) {
            kept.push_back(std::make_shared<const brivok_doc::constraint::Constraint>(std::move(*next)));
            changed = true;
        } else {
            kept.push_back(c);
        }
    }
    if (changed) now.constraints.assign(kept.begin(), kept.end());
    return {changed, gone};
}

// Drops the Coincident constraints whose two points the command itself took apart: both objects
// changed, and points that met before it are apart after it (a fillet or chamfer cutting the
// corner they made). The edit says those points no longer meet; holding them together would
// refuse it. Answers how many went.
std::size_t drop_cut_joins(const brivok_doc::Drawing& before, brivok_doc::Drawing& now) {
    using brivok_constraints::model::Model;
    auto changed = [&](Handle h) {
        const auto was = before.entity(h);
        const auto is = now.entity(h);
        return was && is && was != is && !(*was == *is);
    };
    auto gap = [](const brivok_doc::Drawing& d, const brivok_doc::constraint::Constraint& c) -> std::optional<double> {
        const Handle hs[2] = {c.refs[0].handle, c.refs[1].handle};
        const Model m = Model::build(d, hs);
        const auto p = m.point(m.values, c.refs[0]);
        const auto q = m.point(m.values, c.refs[1]);
        if (!p || !q) return std::nullopt;
        // Points that meet do so to rounding, which grows with their distance from the origin.
        const double reach = std::max({1.0, std::fabs(p->x), std::fabs(p->y)});
        return (*p - *q).len() / reach;
    };
    // The joins as they were: a command that numbered the points anew has renumbered them since.
    std::unordered_map<std::uint32_t, const brivok_doc::constraint::Constraint*> was_by_id;
    for (const auto& c : before.constraints) was_by_id.emplace(c->id, c.get());
    std::size_t gone = 0;
    std::vector<std::shared_ptr<const brivok_doc::constraint::Constraint>> kept;
    kept.reserve(now.constraints.size());
    for (const auto& c : now.constraints) {
        const auto old = was_by_id.find(c->id);
        const bool join = c->kind.tag == brivok_doc::constraint::ConstraintKind::Tag::Coincident && c->refs.size() == 2 &&
                          c->refs[0].handle != c->refs[1].handle && changed(c->refs[0].handle) &&
                          changed(c->refs[1].handle) && old != was_by_id.end() && old->second->refs.size() == 2 &&
                          old->second->refs[0].handle == c->refs[0].handle &&
                          old->second->refs[1].handle == c->refs[1].handle;
        if (join) {
            const auto was = gap(before, *old->second);
            const auto is = gap(now, *c);
            if (was && is && *was <= 1e-11 && *is > 1e-11) {
                ++gone;
                continue;
            }
        }
        kept.push_back(c);
    }
    if (gone != 0) now.constraints.assign(kept.begin(), kept.end());
    return gone;
}

// The names of the dimensional constraints of `before` that `after` no longer holds, in order.
std::vector<std::string> removed_names(const brivok_doc::Drawing& before, const brivok_doc::Drawing& after) {
    std::unordered_set<std::uint32_t> kept;
    for (const auto& c : after.constraints) kept.insert(c->id);
    std::vector<std::string> out;
    for (const auto& c : before.constraints) {
        if (!c->name.empty() && !kept.contains(c->id)) out.push_back(c->name);
    }
    return out;
}

}  // namespace

std::expected<void, EngineError> after_command(Session& session, const hooks::DrawingPtr& before, bool ran) {
    if (!ran || !before) return {};
    auto state = session.state();
    if (!state) return {};
    DocState& doc = **state;
    if (doc.current != before && infers(*doc.current) && same_constraints(*doc.current, *before)) {
        infer_after(session, before);
    }
    const hooks::DrawingPtr current = doc.current;
    if (current->constraints.empty() || current == before) return {};

    auto refuse = [](const brivok_constraints::SolveError& e) {
        return std::unexpected(EngineError::message(msg::unsatisfied(e.message())));
    };
    auto copy = std::make_shared<brivok_doc::Drawing>(*current);
    const auto [renumbered_any, renumbered_away] = renumber_refs(*before, *copy);
    const std::size_t cut = drop_cut_joins(*before, *copy);
    const auto purged = brivok_constraints::purge_invalid(*copy);
    const std::size_t removed = purged.size() + renumbered_away + cut;
    // A dimension that goes with its object takes its name from the expressions that use it: an
    // edit that would leave one unable to evaluate is refused, as deleting the dimension is.
    if (removed != 0) {
        if (auto broken = newly_broken(*current, *copy)) {
            return std::unexpected(
                EngineError::message(msg::used_by(used_name(removed_names(*current, *copy), broken->expr), broken->name)));
        }
    }
    // Fixed geometry stays put: an edit that moved what a Fix holds conflicts with it.
    if (auto fixes = brivok_constraints::moved_fixes(*before, *copy); !fixes.empty()) {
        return refuse(brivok_constraints::SolveError::conflict(std::move(fixes)));
    }
    const bool satisfied = brivok_constraints::all_satisfied(*copy);
    if (removed == 0 && satisfied) {
        if (renumbered_any) doc.current = std::move(copy);
        return {};
    }

    std::vector<std::string> messages;
    messages.reserve(2);  // at most two; also keeps the compiler's overflow check from misfiring
    if (removed != 0) messages.push_back(msg::removed(removed));
    if (!satisfied) {
        // What the command changed stays exactly where it put it, whole (a moved arc keeps its
        // radius and sweep to the bit), and the rest follows; when the rest cannot, the objects
        // are held only in the points and values the command changed.
        brivok_constraints::SolveOptions options;
        options.held = moved_objects(*before, *copy);
        auto solved = std::make_shared<brivok_doc::Drawing>(*copy);
        auto r = brivok_constraints::solve(*solved, options);
        if (!r && !options.held.empty() && r.error().kind() != brivok_constraints::SolveError::Kind::Param) {
            options.before = before.get();
            r = brivok_constraints::solve(*solved, options);
        }
        if (r) {
            copy = std::move(solved);
        } else if (r.error().kind() != brivok_constraints::SolveError::Kind::Param && brivok_constraints::all_satisfied(*before)) {
            // The edit left the constraints no solution: it is refused rather than half kept.
            // An expression that cannot be evaluated (a file can hold one) fails every solve,
            // whatever was edited: that is no answer to this edit, so the command stands.
            return refuse(r.error());
        } else {
            // They had none before the command either: the command stands, as it would without them.
            messages.push_back(msg::unsatisfied(r.error().message()));
        }
    }
    doc.current = std::move(copy);
    for (auto& m : messages) session.echo(std::move(m));
    return {};
}

void install() { hooks::set_constraints(&after_command); }

}  // namespace brivok_engine::cmd::constraints

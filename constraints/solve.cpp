#include "constraints/solve.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "constraints/internal/components.hpp"
#include "constraints/lm.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"

namespace brivok_constraints {

using brivok_doc::Drawing;
using brivok_doc::entity::EntityKind;
using model::Model;
using model::SlotKind;
using residual::Built;
using FK = residual::Form::Kind;

namespace internal {

std::vector<std::vector<std::size_t>> components(std::span<const Constraint* const> cs) {
    const std::size_t n = cs.size();
    std::vector<std::size_t> parent(n);
    for (std::size_t i = 0; i < n; ++i) parent[i] = i;
    auto root = [&](std::size_t i) {
        while (parent[i] != i) {
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    };
    std::unordered_map<Handle, std::size_t> first;
    for (std::size_t i = 0; i < n; ++i) {
        for (const auto& ref : cs[i]->refs) {
            auto [it, fresh] = first.emplace(ref.handle, i);
            if (fresh) continue;
            const std::size_t ri = root(i), rj = root(it->second);
            if (ri != rj) parent[ri] = rj;
        }
    }
    // Groups in ascending order of their root, members in the given order.
    std::vector<std::size_t> group_of(n, n);
    std::vector<std::vector<std::size_t>> groups;
    std::vector<std::size_t> roots(n);
    for (std::size_t i = 0; i < n; ++i) roots[i] = root(i);
    for (std::size_t r = 0; r < n; ++r) {
        if (roots[r] != r) continue;
        group_of[r] = groups.size();
        groups.emplace_back();
    }
    for (std::size_t i = 0; i < n; ++i) groups[group_of[roots[i]]].push_back(i);
    return groups;
}

std::vector<Handle> handles_of(std::span<const Constraint* const> cs, std::span<const std::size_t> members) {
    std::vector<Handle> hs;
    for (std::size_t i : members) {
        for (const auto& ref : cs[i]->refs) hs.push_back(ref.handle);
    }
    return hs;
}

std::optional<int> position_axis(const model::Slot& s, std::size_t i) {
    switch (s.kind) {
    case SlotKind::Line:
    case SlotKind::Point:
    case SlotKind::Polyline:
    case SlotKind::Spline: break;
    case SlotKind::Circle:
    case SlotKind::Arc:
    case SlotKind::Ellipse:
    case SlotKind::Rigid:
        if (i >= 2) return std::nullopt;
        break;
    }
    return static_cast<int>(i % 2);
}

namespace {

struct Spread {
    double size = 1.0;     // max(1, widest extent, largest other value)
    double largest = 1.0;  // max(1, largest |v|)
    double far = 0.0;      // the largest |coordinate|
};

Spread spread_of(const Model& m, std::span<const double> values) {
    Spread out;
    double lo[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    double hi[2] = {-lo[0], -lo[1]};
    std::vector<bool> seen(values.size(), false);
    for (const model::Slot& s : m.slots) {
        for (std::size_t i = 0; i < s.len && s.start + i < values.size(); ++i) {
            const double v = values[s.start + i];
            seen[s.start + i] = true;
            if (std::isnan(v)) continue;
            out.largest = std::max(out.largest, std::fabs(v));
            if (const auto axis = position_axis(s, i)) {
                lo[*axis] = std::min(lo[*axis], v);
                hi[*axis] = std::max(hi[*axis], v);
                out.far = std::max(out.far, std::fabs(v));
            } else {
                out.size = std::max(out.size, std::fabs(v));
            }
        }
    }
    // Values of no slot are the constraints' own unknowns (contact parameters, angles).
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (seen[i] || std::isnan(values[i])) continue;
        out.largest = std::max(out.largest, std::fabs(values[i]));
        out.size = std::max(out.size, std::fabs(values[i]));
    }
    for (int a = 0; a < 2; ++a) {
        if (lo[a] <= hi[a]) out.size = std::max(out.size, hi[a] - lo[a]);
    }
    return out;
}

}  // namespace

double sketch_size(const Model& m, std::span<const double> values) { return spread_of(m, values).size; }

double value_scale(const Model& m, std::span<const double> values) {
    const Spread s = spread_of(m, values);
    return std::min(s.largest, std::max(s.size, 1e-3 * s.far));
}

}  // namespace internal

namespace {

// The weight of every unknown: a held object's unknowns cost 10000 to move, a movable one's
// 0.01, others 1; angles and ratios are scaled to the lengths they swing, extra unknowns 0.001.
std::vector<double> weights_of(const Model& m, const SolveOptions& options) {
    const std::unordered_set<Handle> held(options.held.begin(), options.held.end());
    const std::unordered_set<Handle> movable(options.movable.begin(), options.movable.end());
    std::vector<double> w(m.values.size(), 1.0);
    const auto& x = m.values;
    auto scale = [&](std::size_t i, double f) {
        if (i < w.size()) w[i] *= f;
    };
    std::size_t end = 0;
    for (const auto& s : m.slots) {
        end = std::max(end, s.start + s.len);
        const double base = held.contains(s.handle) ? 10000.0 : movable.contains(s.handle) ? 0.01 : 1.0;
        for (std::size_t i = s.start; i < s.start + s.len && i < w.size(); ++i) w[i] = base;
        switch (s.kind) {
        case SlotKind::Arc:
            if (s.start + 2 < x.size()) {
                const double r = x[s.start + 2];
                scale(s.start + 3, std::max(r * r, 1e-6));
                scale(s.start + 4, std::max(r * r, 1e-6));
            }
            break;
        case SlotKind::Ellipse:
            if (s.start + 3 < x.size()) {
                const double ax = x[s.start + 2], ay = x[s.start + 3];
                const double f = std::max(std::max(ax * ax, 1e-6) + std::max(ay * ay, 1e-6), 1e-6);
                scale(s.start + 4, f);
                if (s.flag) {
                    scale(s.start + 5, f);
                    scale(s.start + 6, f);
                }
            }
            break;
        case SlotKind::Rigid: {
            double f = 1.0;
            if (auto it = m.rigid.find(s.handle); it != m.rigid.end()) {
                for (const auto& p : it->second) f = std::max(f, p.x * p.x + p.y * p.y);
            }
            scale(s.start + 2, f);
            break;
        }
        default: break;
        }
    }
    for (std::size_t i = end; i < w.size(); ++i) w[i] = 0.001;
    return w;
}

// The value of a slot that moves with value k as one point (the other coordinate of a point, the
// other component of an ellipse's axis); k itself for the values that stand alone.
std::size_t partner(const model::Slot& s, std::size_t k) {
    switch (s.kind) {
    case SlotKind::Line:
    case SlotKind::Point:
    case SlotKind::Polyline:
    case SlotKind::Spline: return k ^ 1u;
    case SlotKind::Circle:
    case SlotKind::Arc:
    case SlotKind::Rigid: return k < 2 ? k ^ 1u : k;
    case SlotKind::Ellipse: return k < 4 ? k ^ 1u : k;
    }
    return k;
}

// Which values a solve holds: every value of a held object, or, given the drawing before the
// edit, the points and values of it that the edit changed (compared bit for bit).
std::vector<bool> pinned_of(const Model& m, const SolveOptions& options) {
    std::vector<bool> pin(m.values.size(), false);
    if (options.held.empty()) return pin;
    const std::unordered_set<Handle> held(options.held.begin(), options.held.end());
    for (const auto& s : m.slots) {
        if (!held.contains(s.handle) || s.start + s.len > pin.size()) continue;
        std::optional<Model> was;
        if (options.before != nullptr) was = Model::build(*options.before, std::span<const Handle>(&s.handle, 1));
        const model::Slot* old = was ? was->slot(s.handle) : nullptr;
        if (old == nullptr || old->kind != s.kind || old->len != s.len || old->count != s.count) {
            for (std::size_t k = 0; k < s.len; ++k) pin[s.start + k] = true;
            continue;
        }
        for (std::size_t k = 0; k < s.len; ++k) {
            const double now = m.values[s.start + k];
            const double then = was->values[old->start + k];
            if (std::bit_cast<std::uint64_t>(now) == std::bit_cast<std::uint64_t>(then)) continue;
            pin[s.start + k] = true;
            pin[s.start + partner(s, k)] = true;
        }
    }
    return pin;
}

bool constrainable(EntityKind::Type t) {
    using T = EntityKind::Type;
    switch (t) {
    case T::Line:
    case T::Point:
    case T::Circle:
    case T::Arc:
    case T::Ellipse:
    case T::LwPolyline:
    case T::Spline:
    case T::Insert: return true;
    default: return false;
    }
}

// The points of the model's splines. They have no length to keep as a line turned about itself
// does: bent a little at a time, they are drawn back to their shape wherever the constraints let
// them. A spline joined at one end to another curve is carried along by that end, which must
// follow the curve wherever it goes.
std::vector<lm::Home> spline_homes(const Model& model, std::span<const Built> builts) {
    std::vector<lm::Home> out;
    for (const auto& s : model.slots) {
        if (s.kind != SlotKind::Spline) continue;
        lm::Home h{.first = s.start, .count = s.len};
        int ends = 0;
        for (const Built& b : builts) {
            auto joined = [&](std::size_t ref, bool at_end) {
                if (ref >= b.refs.size() || b.refs[ref].handle != s.handle || s.len < 2) return;
                h.anchor = at_end ? s.start + s.len - 2 : s.start;
                ++ends;
            };
            if (b.form.kind == FK::SplineEndCurve) joined(b.form.spline, b.form.end0);
            if (b.form.kind == FK::EndToEnd) {
                joined(0, b.form.end0);
                joined(1, b.form.end1);
            }
        }
        // Joined at both ends (or at one end twice), no one end carries it.
        if (ends != 1) h.anchor = lm::Home{}.anchor;
        out.push_back(h);
    }
    return out;
}

}  // namespace

// ---- Values ----

Env env(const Drawing& drawing) {
    Env e;
    if (drawing.parametric) {
        for (const auto& p : drawing.parametric->parameters) e.insert(p.name, p.expr);
    }
    for (const auto& c : drawing.constraints) {
        if (c->kind.is_dimensional() && !c->name.empty()) e.insert(c->name, c->expr);
    }
    return e;
}

std::expected<double, SolveError> constraint_value(Env& env, const Constraint& c) {
    const std::string key = c.name.empty() ? fmt::format("#{}", c.id) : c.name;
    auto v = env.contains(key) ? env.value(key) : env.eval(c.expr);
    if (!v) return std::unexpected(SolveError::param(key, std::move(v.error())));
    return *v;
}

std::vector<const Constraint*> first_constraints(const Drawing& drawing) {
    std::vector<const Constraint*> out;
    const std::size_t n = std::min(drawing.constraints.size(), kMaxConstraints);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(drawing.constraints[i].get());
    return out;
}

// ---- Interpretation ----

namespace {

// The store that holds the object: model space first, then each layout.
const brivok_doc::store::EntityStore* holder(const Drawing& drawing, Handle h) {
    if (drawing.model.contains(h)) return &drawing.model;
    for (const auto& l : drawing.layouts)
        if (l.entities.contains(h)) return &l.entities;
    return nullptr;
}

}  // namespace

std::expected<void, std::string> validate(const Drawing& drawing, const Constraint& c) {
    std::vector<Handle> hs;
    const brivok_doc::store::EntityStore* space = nullptr;
    for (const auto& ref : c.refs) {
        const auto e = drawing.entity(ref.handle);
        if (!e) return std::unexpected(msg::no_object(ref.handle));
        if (!constrainable(e->kind.type())) return std::unexpected(msg::cannot_constrain(e->kind.type_name()));
        // One space's geometry: a model object tied to a layout's would drag it across spaces.
        const auto* in = holder(drawing, ref.handle);
        if (space != nullptr && in != space) return std::unexpected(msg::spaces_differ());
        space = in;
        hs.push_back(ref.handle);
    }
    Model m = Model::build(drawing, hs);
    auto b = interpret(c, m, 1.0);
    if (!b) return std::unexpected(std::move(b.error()));
    return {};
}

std::expected<Built, std::string> interpret(const Constraint& c, Model& model, double value) {
    auto b = Built::create(c, model, model.values, value);
    if (!b || b->extra.empty()) return b;
    if (model.values.size() + b->extra.size() > kMaxConstraints) return std::unexpected(msg::system_too_large());
    b->extra_at = model.values.size();
    model.values.insert(model.values.end(), b->extra.begin(), b->extra.end());
    std::vector<std::size_t> free(b->extra.size());
    for (std::size_t i = 0; i < free.size(); ++i) free[i] = b->extra_at + i;
    const Built& built = *b;
    const Model& m = model;
    auto rows_of = [&](std::span<const double> x, std::vector<double>& out) { built.eval(m, x, out); };
    auto fitted = lm::solve(rows_of, model.values, free, {}, 1e-14, 60);
    // Curves that touch may cross elsewhere too, and the nearest samples can lie at a crossing,
    // where no contact is met: the constraint would read as broken on geometry that holds it.
    // The other valleys of the sample distances are tried then, and one that meets the contact
    // is taken (none does while the curves are apart: the nearest guess stands).
    if (b->form.kind == FK::CurveContact && b->extra.size() == 2) {
        const double tol = 1e-9 * internal::value_scale(model, std::span(model.values).first(b->extra_at));
        std::vector<double> r;
        auto miss = [&](std::span<const double> x) {
            r.clear();
            built.eval(m, x, r);
            return lm::max_abs(r);
        };
        if (!(miss(fitted.first) <= tol)) {
            constexpr std::size_t kStarts = 8;
            for (const auto& [t0, t1] : Built::contact_starts(b->refs, m, model.values, kStarts)) {
                std::vector<double> start = model.values;
                start[b->extra_at] = t0;
                start[b->extra_at + 1] = t1;
                auto other = lm::solve(rows_of, start, free, {}, 1e-14, 60);
                if (miss(other.first) <= tol) {
                    fitted = std::move(other);
                    break;
                }
            }
        }
    }
    model.values = std::move(fitted.first);
    return b;
}

namespace internal {

std::expected<std::optional<Comp>, SolveError> build_component(const Drawing& drawing, std::span<const Constraint* const> cs,
                                                              std::span<const std::size_t> group,
                                                              const SolveOptions& options, Env& e,
                                                              std::vector<std::pair<std::uint32_t, std::string>>& skipped) {
    Comp comp;
    comp.model = Model::build(drawing, handles_of(cs, group));
    for (std::size_t i : group) {
        const Constraint& c = *cs[i];
        double value = 0.0;
        if (c.kind.is_dimensional()) {
            auto v = constraint_value(e, c);
            if (!v) return std::unexpected(std::move(v.error()));
            value = *v;
        }
        auto b = interpret(c, comp.model, value);
        if (!b) skipped.emplace_back(c.id, std::move(b.error()));
        else comp.builts.push_back(std::move(*b));
    }
    if (comp.builts.empty()) return std::optional<Comp>{};
    comp.weights = weights_of(comp.model, options);
    comp.pinned = pinned_of(comp.model, options);
    // An object on a locked layer never moves: no edit, constraint or solve changes it, so every
    // value of its own is held where it is (a system that needs it to move is over-constrained).
    if (std::ranges::any_of(drawing.layers, [](const auto& l) { return l.locked; })) {
        for (const auto& s : comp.model.slots) {
            const auto e = drawing.entity(s.handle);
            if (!e || !drawing.on_locked_layer(*e)) continue;
            for (std::size_t k = s.start; k < s.start + s.len && k < comp.pinned.size(); ++k) comp.pinned[k] = true;
        }
    }
    // A line whose ends the command itself put in place (values held to the bit) keeps them, and
    // the rows that turn a line about itself would swing its other end round them: such a line
    // is set by the offset of its ends, its other end following straight across.
    for (Built& b : comp.builts) {
        if (b.span == 0.0 || b.refs.empty()) continue;
        using CTag = brivok_doc::constraint::ConstraintKind::Tag;
        const bool second = b.kind.tag == CTag::Collinear && b.refs.size() > 1;
        const auto values = comp.model.lock_indices(b.refs[second ? 1 : 0]);
        if (!values) continue;
        auto pinned = [&](std::size_t i) { return i < comp.pinned.size() && comp.pinned[i]; };
        if (std::ranges::any_of(*values, pinned)) b.span = 0.0;
    }
    comp.tol = 1e-9 * value_scale(comp.model, comp.model.values);
    return std::optional<Comp>{std::move(comp)};
}

std::optional<std::vector<double>> settled_nearby(const Comp& comp, std::optional<std::size_t> excluded,
                                                  std::span<const double> x) {
    Comp near = comp;
    near.model.values.assign(x.begin(), x.end());
    // Held objects are a preference of the solve, not part of the geometry: a contact on a held
    // object must leave its contact as well, or the rank is read again where it was lost.
    near.pinned.clear();
    // A fixed, spread-out sequence (a 64-bit linear congruential one): the same answer every
    // time. A thousandth of each value's size is far above the rank tolerance (1e-7) and well
    // inside the neighbourhood the solve keeps to.
    // A point is spread by its distance from the origin only up to the size of the sketch: far
    // from the origin that distance would carry it out of the neighbourhood altogether.
    const double size = sketch_size(near.model, near.model.values);
    std::vector<bool> position(near.model.values.size(), false);
    for (const model::Slot& s : near.model.slots) {
        for (std::size_t k = 0; k < s.len && s.start + k < position.size(); ++k) {
            position[s.start + k] = position_axis(s, k).has_value();
        }
    }
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (std::size_t i : near.unknowns(excluded)) {
        if (i >= near.model.values.size()) continue;
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const double u = static_cast<double>(seed >> 11) * 0x1p-53 * 2.0 - 1.0;
        double& v = near.model.values[i];
        const double reach = std::max(1.0, std::fabs(v));
        v += u * 1e-3 * (position[i] ? std::min(reach, size) : reach);
    }
    auto moved = near.run(excluded);
    if (!moved || !moved->second) return std::nullopt;
    return std::move(moved->first);
}

}  // namespace internal

std::expected<Build, SolveError> build(const Drawing& drawing, std::span<const Constraint* const> cs,
                                       const SolveOptions& options) {
    Env e = env(drawing);
    Build out;
    for (const auto& group : internal::components(cs)) {
        auto comp = internal::build_component(drawing, cs, group, options, e, out.skipped);
        if (!comp) return std::unexpected(std::move(comp.error()));
        if (*comp) out.comps.push_back(std::move(**comp));
    }
    return out;
}

// ---- Components ----

std::vector<std::size_t> Comp::free(std::optional<std::size_t> excluded) const {
    std::vector<bool> locked(model.values.size(), false);
    for (std::size_t k = 0; k < builts.size(); ++k) {
        if (k == excluded || builts[k].form.kind != FK::Locked) continue;
        for (const auto& ref : builts[k].refs) {
            if (auto idx = model.lock_indices(ref)) {
                for (std::size_t i : *idx) {
                    if (i < locked.size()) locked[i] = true;
                }
            }
        }
    }
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < locked.size(); ++i) {
        if (!locked[i]) out.push_back(i);
    }
    return out;
}

std::size_t Comp::rows(std::optional<std::size_t> excluded) const {
    std::size_t n = 0;
    for (std::size_t k = 0; k < builts.size(); ++k) {
        if (k != excluded) n += builts[k].rows;
    }
    return n;
}

void Comp::eval(std::span<const double> x, std::vector<double>& out, std::optional<std::size_t> excluded) const {
    for (std::size_t k = 0; k < builts.size(); ++k) {
        if (k != excluded) builts[k].eval(model, x, out);
    }
}

std::vector<std::size_t> Comp::unknowns(std::optional<std::size_t> excluded) const {
    std::vector<std::size_t> out = free(excluded);
    std::erase_if(out, [&](std::size_t i) { return i < pinned.size() && pinned[i]; });
    return out;
}

lm::Sparse Comp::sparse_jacobian(std::vector<double>& x, std::span<const std::size_t> cols,
                                 std::optional<std::size_t> excluded) const {
    // The column of each value, or none.
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> column(x.size(), kNone);
    for (std::size_t c = 0; c < cols.size(); ++c) {
        if (cols[c] < x.size()) column[cols[c]] = static_cast<std::uint32_t>(c);
    }
    lm::Sparse J;
    J.cols = cols.size();
    std::vector<std::size_t> at;
    std::vector<double> d;
    for (std::size_t k = 0; k < builts.size(); ++k) {
        if (k == excluded) continue;
        const Built& b = builts[k];
        b.derivatives(model, x, at, d);
        const std::size_t n = at.size();
        for (std::size_t i = 0; i < b.rows; ++i) {
            for (std::size_t e = 0; e < n; ++e) {
                if (column[at[e]] == kNone) continue;
                J.col.push_back(column[at[e]]);
                J.val.push_back(d[i * n + e]);
            }
            J.start.push_back(J.col.size());
        }
        J.rows += b.rows;
    }
    return J;
}

lm::Sparse Comp::rank_jacobian(std::vector<double>& x, std::span<const std::size_t> cols,
                               std::optional<std::size_t> excluded) const {
    lm::Sparse J = sparse_jacobian(x, cols, excluded);
    // The unit weights square the length an angle swings; extra unknowns keep their own scale.
    const std::vector<double> w = weights_of(model, {});
    std::size_t modelled = 0;
    for (const auto& s : model.slots) modelled = std::max(modelled, s.start + s.len);
    for (std::size_t e = 0; e < J.col.size(); ++e) {
        const std::size_t i = cols[J.col[e]];
        if (i < modelled && i < w.size() && w[i] != 1.0) J.val[e] /= std::sqrt(w[i]);
    }
    return J;
}

std::vector<double> Comp::jacobian(std::vector<double>& x, std::span<const std::size_t> cols,
                                   std::optional<std::size_t> excluded) const {
    return sparse_jacobian(x, cols, excluded).dense();
}

namespace {

// Whether x meets a line's direction constraint only by shrinking the line to nothing: a
// Horizontal and a Vertical on one line, or on its two ends, are both met by a point, and so is a
// line collinear with one it stands across. Such a solve has not met them.
bool collapses_turned_line(const Comp& comp, std::span<const double> x, std::optional<std::size_t> excluded) {
    using CTag = brivok_doc::constraint::ConstraintKind::Tag;
    for (std::size_t k = 0; k < comp.builts.size(); ++k) {
        const Built& b = comp.builts[k];
        if (k == excluded || b.refs.empty()) continue;
        if (b.form.kind == FK::PointPair && b.refs.size() == 2 && b.refs[0].handle == b.refs[1].handle) {
            const model::Slot* s = comp.model.slot(b.refs[0].handle);
            if (s == nullptr || s->kind != SlotKind::Line) continue;
            const auto p0 = comp.model.point(comp.model.values, b.refs[0]), q0 = comp.model.point(comp.model.values, b.refs[1]);
            const auto p = comp.model.point(x, b.refs[0]), q = comp.model.point(x, b.refs[1]);
            if (!p0 || !q0 || !p || !q) continue;
            const double was = (*q0 - *p0).len();
            if (was > 1e-12 && !((*q - *p).len() > 1e-9 * was)) return true;
            continue;
        }
        if (!(b.span > 1e-12)) continue;
        const bool second = b.kind.tag == CTag::Collinear && b.refs.size() > 1;
        const auto l = comp.model.line(x, b.refs[second ? 1 : 0]);
        if (l && !((l->second - l->first).len() > 1e-9 * b.span)) return true;
    }
    return false;
}

}  // namespace

std::expected<std::pair<std::vector<double>, bool>, SolveError> Comp::run(std::optional<std::size_t> excluded) const {
    const std::vector<std::size_t> fr = unknowns(excluded);
    const std::size_t m = rows(excluded);
    std::vector<double> limits;
    limits.reserve(m);
    for (std::size_t k = 0; k < builts.size(); ++k) {
        if (k == excluded) continue;
        for (std::uint32_t row = 0; row < builts[k].rows; ++row) limits.push_back(builts[k].step_limit(row));
    }
    // Splines are kept in shape only while a curvature is bent a little at a time: the other
    // rows of their joins turn them as they always have.
    std::vector<lm::Home> homes;
    if (std::ranges::any_of(builts, [](const Built& b) { return b.reach != 0.0; })) homes = spline_homes(model, builts);
    auto solved = lm::solve_sparse([&](std::span<const double> x, std::vector<double>& out) { eval(x, out, excluded); },
                                   [&](std::vector<double>& x, std::span<const std::size_t> cols) {
                                       return sparse_jacobian(x, cols, excluded);
                                   },
                                   model.values, fr, weights, tol, 200, limits, homes);
    if (solved.second && collapses_turned_line(*this, solved.first, excluded)) solved.second = false;
    // Lines turned a little at a time may not all settle within the steps (a long chain of
    // segments each set level): then their ends are moved straight across, as one step does,
    // and spline ends are bent to their curvature in one go.
    auto limited = [](const Built& b) { return b.span != 0.0 || b.reach != 0.0; };
    if (solved.second || std::ranges::none_of(builts, limited)) return solved;
    Comp across = *this;
    for (Built& b : across.builts) b.span = b.reach = 0.0;
    auto again = across.run(excluded);
    if (again && again->second && !collapses_turned_line(*this, again->first, excluded)) return again;
    return solved;
}

std::vector<std::uint32_t> Comp::conflicts(std::span<const double> x) const {
    std::vector<std::uint32_t> ids;
    if (!builts.empty() && builts.size() <= kMaxLeaveOneOut) {
        for (std::size_t k = 0; k < builts.size(); ++k) {
            auto r = run(k);
            if (r && r->second) ids.push_back(builts[k].id);
        }
        if (!ids.empty()) return ids;
    }
    std::vector<double> rows_k;
    for (const Built& b : builts) {
        rows_k.clear();
        b.eval(model, x, rows_k);
        if (!rows_k.empty() && lm::max_abs(rows_k) > 10.0 * tol) ids.push_back(b.id);
    }
    return ids;
}

// ---- The drawing ----

std::expected<SolveReport, SolveError> solve(Drawing& drawing, const SolveOptions& options) {
    const std::vector<const Constraint*> cs = first_constraints(drawing);
    auto built = build(drawing, cs, options);
    if (!built) return std::unexpected(std::move(built.error()));
    std::vector<std::vector<double>> solutions;
    for (const Comp& comp : built->comps) {
        auto r = comp.run();
        if (!r) return std::unexpected(std::move(r.error()));
        if (!r->second) return std::unexpected(SolveError::conflict(comp.conflicts(r->first)));
        // Met only by geometry no record can hold (an ellipse shrunk to nothing): not met.
        if (const std::vector<Handle> bad = comp.model.unwritable(r->first); !bad.empty()) {
            std::vector<std::uint32_t> ids;
            for (const residual::Built& b : comp.builts) {
                if (std::ranges::any_of(b.refs, [&](const auto& ref) { return std::ranges::find(bad, ref.handle) != bad.end(); })) {
                    ids.push_back(b.id);
                }
            }
            return std::unexpected(SolveError::conflict(std::move(ids)));
        }
        solutions.push_back(std::move(r->first));
    }
    // Only now, with every component converged, is anything written.
    SolveReport report;
    for (std::size_t i = 0; i < built->comps.size(); ++i) {
        const auto moved = built->comps[i].model.write_back(drawing, solutions[i]);
        report.moved.insert(report.moved.end(), moved.begin(), moved.end());
    }
    report.skipped = std::move(built->skipped);
    return report;
}

ResidualCheck check_residuals(const Drawing& drawing) {
    const std::vector<const Constraint*> cs = first_constraints(drawing);
    ResidualCheck out;
    out.residuals.resize(cs.size());
    Env e = env(drawing);
    double scale = 1.0;
    bool any_values = false;
    for (const auto& group : internal::components(cs)) {
        Model m = Model::build(drawing, internal::handles_of(cs, group));
        any_values = any_values || !m.values.empty();
        scale = std::max(scale, internal::value_scale(m, m.values));
        std::vector<double> rows;
        for (std::size_t i : group) {
            const Constraint& c = *cs[i];
            out.residuals[i].first = c.id;
            double value = 0.0;
            if (c.kind.is_dimensional()) {
                auto v = constraint_value(e, c);
                if (!v) continue;
                value = *v;
            }
            auto b = interpret(c, m, value);
            if (!b) continue;
            rows.clear();
            b->eval(m, m.values, rows);
            out.residuals[i].second = lm::max_abs(rows);
        }
    }
    out.tolerance = any_values ? scale * 1e-9 * 10.0 : 1e-8;
    return out;
}

std::vector<std::uint32_t> moved_fixes(const Drawing& before, const Drawing& now) {
    std::vector<std::uint32_t> ids;
    auto same = [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); };
    // A Fix as it was before: the point it held may have been numbered anew since.
    std::unordered_map<std::uint32_t, const Constraint*> was_by_id;
    for (const Constraint* c : first_constraints(before)) was_by_id.emplace(c->id, c);
    for (const Constraint* c : first_constraints(now)) {
        if (c->kind.tag != brivok_doc::constraint::ConstraintKind::Tag::Fix || c->refs.size() != 1) continue;
        const brivok_doc::constraint::GeomRef& ref = c->refs[0];
        const auto old = was_by_id.find(c->id);
        const brivok_doc::constraint::GeomRef& ref0 =
            old != was_by_id.end() && old->second->refs.size() == 1 && old->second->refs[0].handle == ref.handle
                ? old->second->refs[0]
                : ref;
        const auto was = before.entity(ref.handle);
        const auto is = now.entity(ref.handle);
        if (!was || !is || was == is || *was == *is) continue;
        const Model m0 = Model::build(before, std::span<const Handle>(&ref.handle, 1));
        const Model m1 = Model::build(now, std::span<const Handle>(&ref.handle, 1));
        const model::Slot* s0 = m0.slot(ref.handle);
        const model::Slot* s1 = m1.slot(ref.handle);
        if (s0 == nullptr || s1 == nullptr) continue;
        bool moved = false;
        if (const auto locked = m1.lock_indices(ref)) {
            const auto locked0 = m0.lock_indices(ref0);
            moved = !locked0 || locked0->size() != locked->size();
            for (std::size_t k = 0; !moved && k < locked->size(); ++k) {
                moved = (*locked)[k] >= m1.values.size() || (*locked0)[k] >= m0.values.size() ||
                        !same(m1.values[(*locked)[k]], m0.values[(*locked0)[k]]);
            }
        } else {
            // A point that only residual rows hold (an arc's end, a line's middle) is kept to
            // within the solver's tolerance, not to the bit.
            const auto p0 = m0.point(m0.values, ref0), p1 = m1.point(m1.values, ref);
            const double tol = 1e-8 * internal::value_scale(m0, m0.values);
            moved = p0.has_value() != p1.has_value() || (p0 && !((*p1 - *p0).len() <= tol));
        }
        if (moved) ids.push_back(c->id);
    }
    return ids;
}

bool fixed_in_place(const Drawing& drawing, const brivok_doc::constraint::GeomRef& ref) {
    const Model m = Model::build(drawing, std::span<const Handle>(&ref.handle, 1));
    const auto wanted = m.lock_indices(ref);
    if (!wanted || wanted->empty()) return false;
    std::vector<bool> locked(m.values.size(), false);
    for (const Constraint* c : first_constraints(drawing)) {
        if (c->kind.tag != brivok_doc::constraint::ConstraintKind::Tag::Fix || c->refs.size() != 1) continue;
        if (c->refs[0].handle != ref.handle) continue;
        if (const auto idx = m.lock_indices(c->refs[0])) {
            for (std::size_t k : *idx) {
                if (k < locked.size()) locked[k] = true;
            }
        }
    }
    return std::ranges::all_of(*wanted, [&](std::size_t k) { return k < locked.size() && locked[k]; });
}

std::vector<std::pair<std::uint32_t, std::optional<double>>> residuals(const Drawing& drawing) {
    return check_residuals(drawing).residuals;
}

bool all_satisfied(const Drawing& drawing) {
    const ResidualCheck check = check_residuals(drawing);
    for (const auto& [id, r] : check.residuals) {
        if (r && !(*r <= check.tolerance)) return false;
    }
    return true;
}

}  // namespace brivok_constraints

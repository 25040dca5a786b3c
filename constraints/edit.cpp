#include "constraints/edit.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "base/unicode.hpp"
#include "constraints/expr.hpp"
#include "constraints/internal/components.hpp"
#include "constraints/lm.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"

namespace brivok_constraints {

using brivok_doc::Drawing;
using residual::Built;
using Tag = ConstraintKind::Tag;
using FK = residual::Form::Kind;

namespace {

// The names generated for dimensional constraints count up to this.
constexpr std::uint32_t kMaxGeneratedName = 100000;
// Below this many equation sets, a redundancy is explained constraint by constraint.
constexpr std::size_t kMaxExplained = 50;

std::unordered_set<Handle> handles_of(const Built& b) {
    std::unordered_set<Handle> hs;
    for (const auto& r : b.refs) hs.insert(r.handle);
    return hs;
}

// The other constraints of a component that touch any of the given objects, in component order.
std::vector<std::uint32_t> sharing(std::span<const Built> comp, const std::unordered_set<Handle>& objects,
                                   std::uint32_t except) {
    std::vector<std::uint32_t> ids;
    for (const Built& b : comp) {
        if (b.id == except) continue;
        if (std::ranges::any_of(b.refs, [&](const auto& r) { return objects.contains(r.handle); })) ids.push_back(b.id);
    }
    return ids;
}

// The rows of a matrix of `cols` columns outside [b1, e1) and [b2, e2), in order.
lm::Matrix without_rows(std::span<const double> a, std::size_t cols, std::size_t rows, std::size_t b1, std::size_t e1,
                        std::size_t b2 = 0, std::size_t e2 = 0) {
    lm::Matrix out;
    for (std::size_t i = 0; i < rows; ++i) {
        if ((i >= b1 && i < e1) || (i >= b2 && i < e2)) continue;
        out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(i * cols),
                   a.begin() + static_cast<std::ptrdiff_t>(i * cols + cols));
    }
    return out;
}

// The component's derivative matrix at x with the rows of constraint `at` moved to the end, so
// that the rows follow the order: every other constraint's in component order, then the new one.
lm::Matrix new_rows_last(const Comp& comp, std::size_t at, std::vector<double> x, std::span<const std::size_t> cols) {
    const lm::Matrix J = comp.rank_jacobian(x, cols).dense();
    const std::size_t n = cols.size();
    std::size_t begin = 0;
    for (std::size_t k = 0; k < at; ++k) begin += comp.builts[k].rows;
    const std::size_t end = begin + comp.builts[at].rows;
    lm::Matrix out = without_rows(J, n, comp.rows(), begin, end);
    out.insert(out.end(), J.begin() + static_cast<std::ptrdiff_t>(begin * n),
               J.begin() + static_cast<std::ptrdiff_t>(end * n));
    return out;
}

std::size_t row_count(std::span<const double> a, std::size_t cols) { return cols == 0 ? 0 : a.size() / cols; }

lm::Sparse sparse_of(std::span<const double> a, std::size_t rows, std::size_t cols) {
    lm::Sparse s;
    s.rows = rows;
    s.cols = cols;
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < cols && i * cols + j < a.size(); ++j) {
            if (a[i * cols + j] == 0.0) continue;
            s.col.push_back(static_cast<std::uint32_t>(j));
            s.val.push_back(a[i * cols + j]);
        }
        s.start.push_back(s.col.size());
    }
    return s;
}

// Whether the rows `added` of j repeat the rows `base`: the sparse test, or the dense rank where
// it cannot tell.
bool repeats(const lm::Sparse& j, std::span<const std::size_t> base, std::span<const std::size_t> added) {
    if (std::optional<bool> independent = lm::adds_rank(j, base, added)) return !*independent;
    const lm::Matrix dense = j.dense();
    auto pick = [&](std::span<const std::size_t> rows) {
        lm::Matrix out;
        for (std::size_t i : rows) {
            out.insert(out.end(), dense.begin() + static_cast<std::ptrdiff_t>(i * j.cols),
                       dense.begin() + static_cast<std::ptrdiff_t>(i * j.cols + j.cols));
        }
        return out;
    };
    std::vector<std::size_t> all(base.begin(), base.end());
    all.insert(all.end(), added.begin(), added.end());
    const std::size_t r_all = lm::rank_qr(pick(all), all.size(), j.cols);
    const std::size_t r_base = lm::rank_qr(pick(base), base.size(), j.cols);
    return r_all < r_base + added.size();
}

// The derivative matrix of a component at a point, its row order the same at every point.
using JacobianAt = std::function<lm::Sparse(std::vector<double>&)>;

// Whether the rows `added` repeat the rows `base`; answers the point where they do, or none.
// Where two constraints touch (a contact: coincident ends and a tangency), they share their first
// derivatives although neither implies the other, so the rank at the solution x is lower than
// anywhere near and its answer can be wrong either way: a repetition found there, or rows that
// seem new only because the others lost rank there, are read again at a nearby point the other
// constraints settle (internal::settled_nearby). A repetition stands at x when no such point is
// reached.
std::optional<std::vector<double>> repeated_at(const Comp& comp, std::size_t at, std::span<const double> x,
                                               const JacobianAt& jacobian_at, std::span<const std::size_t> base,
                                               std::span<const std::size_t> added) {
    std::vector<double> here(x.begin(), x.end());
    const lm::Sparse J = jacobian_at(here);
    const bool at_x = repeats(J, base, added);
    // The others' rows all independent at x: no contact makes them lose rank there.
    if (!at_x && lm::adds_rank(J, {}, base).value_or(false)) return std::nullopt;
    std::optional<std::vector<double>> y = internal::settled_nearby(comp, at, x);
    if (!y) return at_x ? std::optional<std::vector<double>>(std::move(here)) : std::nullopt;
    if (!repeats(jacobian_at(*y), base, added)) return std::nullopt;
    return y;
}

// A tangency at a spline end whose contact the others already make (the ends joined by a
// Coincident) adds only its tangency: it repeats them only when that part does too. Read at x.
bool repeats_only_its_contact(const Comp& comp, std::size_t at, std::span<const double> x) {
    const Built& b = comp.builts[at];
    const std::uint32_t k = b.contact_rows();
    if (k == 0 || k >= b.rows) return false;
    const std::vector<std::size_t> cols = comp.free();
    std::vector<double> y(x.begin(), x.end());
    const lm::Sparse J = comp.rank_jacobian(y, cols);
    std::size_t begin = 0;
    for (std::size_t i = 0; i < at; ++i) begin += comp.builts[i].rows;
    std::vector<std::size_t> base, contact, rest;
    for (std::size_t i = 0; i < J.rows; ++i) {
        if (i < begin || i >= begin + b.rows) base.push_back(i);
        else (i < begin + k ? contact : rest).push_back(i);
    }
    if (!repeats(J, base, contact)) return false;
    base.insert(base.end(), contact.begin(), contact.end());
    return !repeats(J, base, rest);
}

using PointKey = std::tuple<std::uint64_t, std::uint8_t, std::uint32_t>;

// The one spelling of the point a reference names, so that a point met under two names is met
// once: a polyline's ends are its first and last vertex, and a point object is its position
// however it is named. None for a reference that names no single point (a whole curve, a
// segment).
std::optional<PointKey> point_key(const Drawing& drawing, const GeomRef& r) {
    using SK = brivok_doc::constraint::Sub::Kind;
    using Type = brivok_doc::entity::EntityKind::Type;
    const auto e = drawing.entity(r.handle);
    if (!e) return std::nullopt;
    auto key = [&](SK k, std::uint32_t i) { return PointKey{r.handle.value(), static_cast<std::uint8_t>(k), i}; };
    if (e->kind.type() == Type::Point) {
        if (r.sub.kind == SK::End || r.sub.kind == SK::Mid) return std::nullopt;
        return key(SK::Whole, 0);
    }
    if (r.sub.kind == SK::Whole || r.sub.kind == SK::Segment) return std::nullopt;
    if (const auto* pl = e->kind.get_if<Type::LwPolyline>(); pl != nullptr && !pl->vertices.empty()) {
        if (r.sub.kind == SK::Start) return key(SK::Vertex, 0);
        if (r.sub.kind == SK::End) return key(SK::Vertex, static_cast<std::uint32_t>(pl->vertices.size() - 1));
    }
    return key(r.sub.kind, r.sub.has_index() ? r.sub.index : 0);
}

// Whether two different points of one object, made to meet, shrink it (or a segment of it) to
// nothing: the rule for one Coincident constraint below, for points tied through others.
bool own_points_meet(const brivok_doc::entity::EntityKind& k, const PointKey& a, const PointKey& b) {
    using SK = brivok_doc::constraint::Sub::Kind;
    using Type = brivok_doc::entity::EntityKind::Type;
    const Type t = k.type();
    if (t == Type::Point) return false;
    if (t != Type::LwPolyline && t != Type::Spline) return true;
    const auto vertex = static_cast<std::uint8_t>(SK::Vertex);
    if (std::get<1>(a) != vertex || std::get<1>(b) != vertex) return false;
    const std::uint32_t i = std::min(std::get<2>(a), std::get<2>(b)), j = std::max(std::get<2>(a), std::get<2>(b));
    if (j == i + 1) return true;
    const auto* pl = k.get_if<Type::LwPolyline>();
    return pl != nullptr && pl->closed && i == 0 && j + 1 == pl->vertices.size();
}

// A Coincident of two points that the drawing's other Coincident constraints already tie to two
// points of one object collapses that object as surely as joining those two points directly:
// the type name of the first object so collapsed, none when there is none.
std::optional<std::string> chained_collapse(const Drawing& drawing, const GeomRef& r0, const GeomRef& r1) {
    const auto k0 = point_key(drawing, r0);
    const auto k1 = point_key(drawing, r1);
    if (!k0 || !k1 || *k0 == *k1) return std::nullopt;
    std::map<PointKey, std::size_t> node;
    std::vector<std::size_t> parent;
    auto id = [&](const PointKey& k) {
        auto [it, fresh] = node.try_emplace(k, parent.size());
        if (fresh) parent.push_back(it->second);
        return it->second;
    };
    auto root = [&](std::size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    for (const auto& c : drawing.constraints) {
        if (c->kind.tag != Tag::Coincident || c->refs.size() != 2) continue;
        const auto a = point_key(drawing, c->refs[0]);
        const auto b = point_key(drawing, c->refs[1]);
        if (!a || !b) continue;
        const std::size_t ra = root(id(*a)), rb = root(id(*b));
        if (ra != rb) parent[ra] = rb;
    }
    const std::size_t g0 = root(id(*k0)), g1 = root(id(*k1));
    if (g0 == g1) return std::nullopt;  // tied already: the rank test says what it repeats
    // The keys are ordered by handle first: each object's points of both sides lie together.
    std::vector<PointKey> side0, side1;
    for (const auto& [k, i] : node) {
        const std::size_t g = root(i);
        if (g == g0) side0.push_back(k);
        else if (g == g1) side1.push_back(k);
    }
    std::size_t from = 0;
    for (const PointKey& a : side0) {
        while (from < side1.size() && std::get<0>(side1[from]) < std::get<0>(a)) ++from;
        for (std::size_t j = from; j < side1.size() && std::get<0>(side1[j]) == std::get<0>(a); ++j) {
            const auto e = drawing.entity(Handle(std::get<0>(a)));
            if (e && own_points_meet(e->kind, a, side1[j])) return std::string(e->kind.type_name());
        }
    }
    return std::nullopt;
}

// Two references of one object that a constraint cannot tie together without collapsing the
// object or saying nothing: "{kind} would collapse the {type}" or "{kind} would tie the {type}
// to itself"; none when the constraint is sound.
std::optional<std::string> degenerate(const Drawing& drawing, const Constraint& c) {
    using SK = brivok_doc::constraint::Sub::Kind;
    if (c.refs.size() < 2) return std::nullopt;
    const GeomRef& r0 = c.refs[0];
    const GeomRef& r1 = c.refs[1];
    const auto e = drawing.entity(r0.handle);
    if (!e) return std::nullopt;
    const std::string_view type = e->kind.type_name();
    using Type = brivok_doc::entity::EntityKind::Type;
    const Type t = e->kind.type();
    const bool same_object = r0.handle == r1.handle;
    const bool same_ref = same_object && r0.sub == r1.sub;
    switch (c.kind.tag) {
    case Tag::Coincident:
    case Tag::Concentric:
    case Tag::Tangent:
    case Tag::Smooth:
    case Tag::Parallel:
    case Tag::Perpendicular:
    case Tag::Collinear:
    case Tag::Equal:
        if (same_ref) return msg::ties_itself(c.kind, type);
        break;
    case Tag::Symmetric:
        // An object mirrored in itself: the solve would lay the other object onto the axis.
        if (c.refs.size() >= 3) {
            const GeomRef& axis = c.refs[2];
            for (const GeomRef* r : {&r0, &r1}) {
                if (*r != axis) continue;
                const auto a = drawing.entity(axis.handle);
                return msg::ties_itself(c.kind, a ? a->kind.type_name() : type);
            }
        }
        return std::nullopt;
    default: return std::nullopt;
    }
    if (c.kind.tag == Tag::Coincident) {
        if (auto collapsed = chained_collapse(drawing, r0, r1)) return msg::collapses(c.kind, *collapsed);
    }
    if (!same_object) return std::nullopt;
    // Two points or segments of a polyline or spline may meet or align, unless they are
    // neighbours that would shrink the segment between them to nothing.
    if (t == Type::LwPolyline || t == Type::Spline) {
        if (c.kind.tag != Tag::Coincident) return std::nullopt;
        if (r0.sub.kind != SK::Vertex || r1.sub.kind != SK::Vertex) return std::nullopt;
        const std::uint32_t a = std::min(r0.sub.index, r1.sub.index), b = std::max(r0.sub.index, r1.sub.index);
        if (b == a + 1) return msg::collapses(c.kind, type);
        if (t == Type::LwPolyline) {
            const auto& pl = *e->kind.get_if<Type::LwPolyline>();
            if (pl.closed && a == 0 && b + 1 == pl.vertices.size()) return msg::collapses(c.kind, type);
        }
        return std::nullopt;
    }
    // Any other object joined to itself: its own points made to meet shrink it to a point (a
    // line's ends, an arc's end and centre); a point on its own outline, or the object tangent,
    // parallel or equal to itself, holds already and says nothing.
    if (c.kind.tag == Tag::Coincident) {
        const bool p0 = r0.sub.kind != SK::Whole, p1 = r1.sub.kind != SK::Whole;
        if (p0 && p1) return msg::collapses(c.kind, type);
        const SK point = p0 ? r0.sub.kind : r1.sub.kind;
        if (point == SK::Center) return msg::collapses(c.kind, type);
    }
    return msg::ties_itself(c.kind, type);
}


}  // namespace

std::vector<std::uint32_t> redundant_with(std::span<const Built> comp, std::span<const Built* const> ordered,
                                          std::span<const double> jac, std::size_t cols, std::uint32_t new_id) {
    std::vector<std::uint32_t> ids;
    if (ordered.empty()) return ids;
    std::vector<std::size_t> offset(ordered.size() + 1, 0);
    for (std::size_t k = 0; k < ordered.size(); ++k) offset[k + 1] = offset[k] + ordered[k]->rows;
    const std::size_t total = offset.back();
    const std::size_t new_begin = offset[ordered.size() - 1];
    const std::size_t new_rows = total - new_begin;
    if (ordered.size() < kMaxExplained) {
        const lm::Sparse sj = sparse_of(jac, total, cols);
        std::vector<std::size_t> added(new_rows);
        for (std::size_t i = 0; i < new_rows; ++i) added[i] = new_begin + i;
        for (std::size_t k = 0; k + 1 < ordered.size(); ++k) {
            if (ordered[k]->rows == 0) continue;
            // Without k, would the new constraint add all its rows? Then k is what it repeats.
            std::vector<std::size_t> base;
            for (std::size_t i = 0; i < new_begin; ++i) {
                if (i < offset[k] || i >= offset[k + 1]) base.push_back(i);
            }
            if (std::optional<bool> independent = lm::adds_rank(sj, base, added)) {
                if (*independent) ids.push_back(ordered[k]->id);
                continue;
            }
            const lm::Matrix a = without_rows(jac, cols, total, offset[k], offset[k + 1]);
            const lm::Matrix b = without_rows(jac, cols, total, offset[k], offset[k + 1], new_begin, total);
            const std::size_t ra = lm::rank_qr(a, row_count(a, cols), cols);
            const std::size_t rb = lm::rank_qr(b, row_count(b, cols), cols);
            if (ra == rb + new_rows) ids.push_back(ordered[k]->id);
        }
        if (!ids.empty()) return ids;
    }
    return sharing(comp, handles_of(*ordered.back()), new_id);
}

std::expected<std::uint32_t, SolveError> add(Drawing& drawing, Constraint c, const SolveOptions& options,
                                             Refusals refusals) {
    if (drawing.constraints.size() >= kMaxConstraints) return std::unexpected(SolveError::too_many());
    const std::optional<std::uint32_t> id = next_id(drawing.constraints);
    if (!id) return std::unexpected(SolveError::too_many());
    c.id = *id;
    if (auto ok = validate(drawing, c); !ok) return std::unexpected(SolveError::constraint(c.id, std::move(ok.error())));
    if (auto bad = degenerate(drawing, c)) return std::unexpected(SolveError::constraint(c.id, std::move(*bad)));
    if (!c.kind.is_dimensional()) {
        c.name.clear();
        c.expr.clear();
    } else {
        if (c.name.empty()) c.name = next_name(drawing, c.kind);
        if (!expr::valid_name(c.name)) return std::unexpected(SolveError::invalid_name(c.name));
        const bool used =
            std::ranges::any_of(drawing.constraints, [&](const auto& o) { return o->name == c.name; }) ||
            (drawing.parametric &&
             std::ranges::any_of(drawing.parametric->parameters, [&](const auto& p) { return p.name == c.name; }));
        if (used) return std::unexpected(SolveError::name_used(c.name));
        if (brivok_base::unicode::trim(c.expr).empty()) {
            auto v = measure(drawing, c.kind, c.refs);
            if (!v) return std::unexpected(SolveError::constraint(c.id, std::move(v.error())));
            c.expr = format_value(*v);
        }
    }

    Drawing copy = drawing;
    copy.constraints.push_back(std::make_shared<const Constraint>(c));
    const std::vector<const Constraint*> all = first_constraints(copy);
    // Only the new constraint's component is built and solved; every dimensional value is still
    // computed, in the order a whole build meets them, so that one that cannot be fails as it
    // would there.
    const auto groups = internal::components(all);
    Env e = env(copy);
    const std::vector<std::size_t>* mine = nullptr;
    for (const auto& group : groups) {
        for (std::size_t i : group) {
            if (all[i] == copy.constraints.back().get()) mine = &group;
            if (!all[i]->kind.is_dimensional()) continue;
            if (auto v = constraint_value(e, *all[i]); !v) return std::unexpected(std::move(v.error()));
        }
    }
    if (mine == nullptr) return std::unexpected(SolveError::constraint(c.id, msg::not_interpreted()));
    std::vector<std::pair<std::uint32_t, std::string>> skipped;
    auto built = internal::build_component(copy, all, *mine, options, e, skipped);
    if (!built) return std::unexpected(std::move(built.error()));
    for (const auto& [sid, message] : skipped) {
        if (sid == c.id) return std::unexpected(SolveError::constraint(c.id, message));
    }
    const Comp* comp = *built ? &**built : nullptr;
    std::size_t at = 0;
    bool found = false;
    if (comp != nullptr) {
        for (std::size_t i = 0; i < comp->builts.size(); ++i) {
            if (comp->builts[i].id == c.id) {
                at = i;
                found = true;
            }
        }
    }
    if (!found) return std::unexpected(SolveError::constraint(c.id, msg::not_interpreted()));

    auto run = comp->run();
    if (!run) return std::unexpected(std::move(run.error()));
    const std::vector<double>& x = run->first;
    if (!run->second) {
        std::vector<std::uint32_t> ids{c.id};
        if (refusals == Refusals::Explain) {
            for (std::uint32_t k : comp->conflicts(x)) {
                if (k != c.id) ids.push_back(k);
            }
        }
        return std::unexpected(SolveError::conflict(std::move(ids)));
    }
    // Met only by geometry no record can hold (an ellipse shrunk to nothing): not met.
    if (const std::vector<Handle> bad = comp->model.unwritable(x); !bad.empty()) {
        std::vector<std::uint32_t> ids{c.id};
        if (refusals == Refusals::Explain) {
            const std::vector<std::uint32_t> others =
                sharing(comp->builts, std::unordered_set<Handle>(bad.begin(), bad.end()), c.id);
            ids.insert(ids.end(), others.begin(), others.end());
        }
        return std::unexpected(SolveError::conflict(std::move(ids)));
    }

    const Built& added = comp->builts[at];
    if (added.rows > 0) {
        const std::vector<std::size_t> cols = comp->free();
        const JacobianAt jacobian_at = [&](std::vector<double>& y) { return comp->rank_jacobian(y, cols); };
        std::size_t begin = 0;
        for (std::size_t k = 0; k < at; ++k) begin += comp->builts[k].rows;
        std::vector<std::size_t> base, mine_rows;
        for (std::size_t i = 0; i < comp->rows(); ++i) (i >= begin && i < begin + added.rows ? mine_rows : base).push_back(i);
        std::optional<std::vector<double>> where = repeated_at(*comp, at, x, jacobian_at, base, mine_rows);
        if (where && repeats_only_its_contact(*comp, at, *where)) where.reset();
        if (where) {
            if (refusals == Refusals::Quiet) return std::unexpected(SolveError::redundant({}));
            std::vector<const Built*> ordered;
            for (std::size_t i = 0; i < comp->builts.size(); ++i) {
                if (i != at) ordered.push_back(&comp->builts[i]);
            }
            ordered.push_back(&added);
            const lm::Matrix dense = new_rows_last(*comp, at, *where, cols);
            return std::unexpected(SolveError::redundant(redundant_with(comp->builts, ordered, dense, cols.size(), c.id)));
        }
    }
    if (added.form.kind == FK::Locked) {
        // Locking variables the other constraints already determine repeats them.
        const std::vector<std::size_t> u = comp->free(at);
        const std::vector<std::size_t> v = comp->free();
        const std::size_t others = comp->rows(at);
        std::vector<std::size_t> base(others), units;
        for (std::size_t i = 0; i < others; ++i) base[i] = i;
        const JacobianAt jacobian_at = [&](std::vector<double>& y) {
            lm::Sparse J = comp->rank_jacobian(y, u, at);
            for (std::size_t p = 0; p < u.size(); ++p) {
                if (std::ranges::binary_search(v, u[p])) continue;
                J.col.push_back(static_cast<std::uint32_t>(p));
                J.val.push_back(1.0);
                J.start.push_back(J.col.size());
                ++J.rows;
            }
            return J;
        };
        for (std::size_t p = 0; p < u.size(); ++p) {
            if (!std::ranges::binary_search(v, u[p])) units.push_back(others + units.size());
        }
        if (repeated_at(*comp, at, x, jacobian_at, base, units)) {
            return std::unexpected(SolveError::redundant(sharing(comp->builts, handles_of(added), c.id)));
        }
    }

    comp->model.write_back(copy, x);
    drawing = std::move(copy);
    return c.id;
}

bool repeats_nearby(const Drawing& drawing, const Constraint& c) {
    if (c.kind.is_dimensional() || c.refs.empty()) return false;
    std::vector<Handle> objects;
    for (const auto& r : c.refs) {
        if (std::ranges::find(objects, r.handle) == objects.end()) objects.push_back(r.handle);
    }
    auto own = [&](const Constraint& o) {
        return !o.refs.empty() && std::ranges::all_of(o.refs, [&](const GeomRef& r) {
            return std::ranges::find(objects, r.handle) != objects.end();
        });
    };
    Comp local;
    local.model = model::Model::build(drawing, objects);
    for (const Constraint* o : first_constraints(drawing)) {
        if (!own(*o) || o->kind.is_dimensional()) continue;
        if (auto b = interpret(*o, local.model, 0.0)) local.builts.push_back(std::move(*b));
    }
    auto mine = interpret(c, local.model, 0.0);
    if (!mine || mine->rows == 0) return false;
    local.builts.push_back(std::move(*mine));
    const Built& added = local.builts.back();
    // It must hold already, so that adding it would solve nothing and test it where it stands.
    std::vector<double> rows;
    added.eval(local.model, local.model.values, rows);
    if (!(lm::max_abs(rows) <= 1e-9 * internal::value_scale(local.model, local.model.values))) return false;
    const std::vector<std::size_t> cols = local.free();
    std::vector<double> x = local.model.values;
    const lm::Sparse J = local.rank_jacobian(x, cols);
    std::vector<std::size_t> base, last;
    for (std::size_t i = 0; i < J.rows; ++i) (i + added.rows < J.rows ? base : last).push_back(i);
    // Rows these few constraints repeat, every larger set of rows repeats as well.
    const std::optional<bool> independent = lm::adds_rank(J, base, last);
    if (!independent || *independent) return false;
    local.weights.assign(local.model.values.size(), 1.0);
    local.tol = 1e-9 * internal::value_scale(local.model, local.model.values);
    const JacobianAt jacobian_at = [&](std::vector<double>& y) { return local.rank_jacobian(y, cols); };
    return repeated_at(local, local.builts.size() - 1, x, jacobian_at, base, last).has_value();
}

std::vector<std::uint32_t> purge_invalid(Drawing& drawing) {
    std::vector<bool> keep(drawing.constraints.size());
    for (std::size_t i = 0; i < keep.size(); ++i) keep[i] = validate(drawing, *drawing.constraints[i]).has_value();
    std::vector<std::uint32_t> removed;
    std::size_t out = 0;
    for (std::size_t i = 0; i < keep.size(); ++i) {
        if (!keep[i]) {
            removed.push_back(drawing.constraints[i]->id);
            continue;
        }
        drawing.constraints[out++] = std::move(drawing.constraints[i]);
    }
    drawing.constraints.resize(out);
    return removed;
}

std::optional<std::uint32_t> next_id(std::span<const std::shared_ptr<const Constraint>> constraints) {
    constexpr std::uint32_t kLast = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t largest = 0;
    for (const auto& c : constraints) largest = std::max(largest, c->id);
    if (largest < kLast) return largest + 1;
    // The largest id is taken: a file carried it. Reuse the smallest free one rather than
    // give two constraints the same id.
    std::vector<std::uint32_t> ids;
    ids.reserve(constraints.size());
    for (const auto& c : constraints) ids.push_back(c->id);
    std::ranges::sort(ids);
    std::uint32_t want = 1;
    for (std::uint32_t id : ids) {
        if (id > want) return want;
        if (id == want) {
            if (want == kLast) return std::nullopt;
            ++want;
        }
    }
    return want;
}

std::string next_name(const Drawing& drawing, ConstraintKind kind) {
    const std::string_view prefix = kind.tag == Tag::Angular    ? "ang"
                                    : kind.tag == Tag::Radius   ? "rad"
                                    : kind.tag == Tag::Diameter ? "dia"
                                                                : "d";
    // The numbers taken after this prefix (written without leading zeros), so that the first
    // free one is found in one pass over the names.
    std::vector<bool> taken(kMaxGeneratedName + 1, false);
    auto mark = [&](std::string_view name) {
        if (!name.starts_with(prefix)) return;
        const std::string_view rest = name.substr(prefix.size());
        if (rest.empty() || rest.size() > 6 || rest.front() == '0') return;
        std::uint32_t n = 0;
        for (char ch : rest) {
            if (ch < '0' || ch > '9') return;
            n = n * 10 + static_cast<std::uint32_t>(ch - '0');
        }
        if (n <= kMaxGeneratedName) taken[n] = true;
    };
    for (const auto& c : drawing.constraints) mark(c->name);
    if (drawing.parametric) {
        for (const auto& p : drawing.parametric->parameters) mark(p.name);
    }
    for (std::uint32_t n = 1; n <= kMaxGeneratedName; ++n) {
        if (!taken[n]) return fmt::format("{}{}", prefix, n);
    }
    return fmt::format("{}_x", prefix);
}

std::expected<double, std::string> measure(const Drawing& drawing, ConstraintKind kind, std::span<const GeomRef> refs) {
    const Constraint c{0, kind, std::vector<GeomRef>(refs.begin(), refs.end()), "", ""};
    std::vector<Handle> hs;
    for (const auto& r : refs) hs.push_back(r.handle);
    model::Model m = model::Model::build(drawing, hs);
    // Any admissible value will do (the measurement ignores it); 0 would be refused by Radius
    // and Diameter, which must be positive.
    auto b = interpret(c, m, 1.0);
    if (!b) return std::unexpected(std::move(b.error()));
    return b->measure(m, m.values);
}

std::string format_value(double v) {
    std::string s = fmt::format("{:.6f}", v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    while (!s.empty() && s.back() == '.') s.pop_back();
    if (s.empty() || s == "-0") return "0";
    return s;
}

}  // namespace brivok_constraints

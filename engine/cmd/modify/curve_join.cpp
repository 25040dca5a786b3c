// The curve way of JOIN: elliptical arcs of one ellipse merged, or spline pieces joined into one
// spline.
#include <algorithm>
#include <cmath>
#include <compare>
#include <unordered_map>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/plane.hpp"
#include "engine/cmd/modify/curve_edits.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/params.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/session.hpp"
#include "engine/snap/curves.hpp"
#include "geom/spline.hpp"

namespace brivok_engine::cmd::modify2::curve_edits {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = modify::msg;
namespace internal = modify::internal;
using brivok_geom::kTau;
using brivok_geom::norm_angle;
using brivok_geom::Spline;
using brivok_geom::curve::Ellipse;
using Type = ent::EntityKind::Type;

// Turns selected objects into a single one, in two ways tried in turn by join_curves. When every
// object found is an ellipse, merge_ellipses tests them with same_ellipse, puts their arcs on one
// common angle scale and lets merge_arcs find the span to store. Otherwise, or when the ellipses
// differ, spline_pieces cuts each object into open splines, which are chained by their ends and
// joined in chain order. In both ways one existing object takes the result and the others used are
// removed.
constexpr double kMeet = 1e-6;

using brivok_geom::curve::full_sweep;

// The merge of two or more ellipses that lie on the first one; false when one does not.
std::expected<bool, EngineError> merge_ellipses(Session& session, const std::vector<ent::Entity>& found) {
    // Expects a non-empty list holding ellipses only, since the results of get_if are dereferenced
    // unchecked.
    const Ellipse first = plane_ellipse(*found.front().kind.get_if<Type::Ellipse>());
    std::vector<std::pair<double, double>> arcs;
    arcs.reserve(found.size());
    for (const ent::Entity& e : found) {
        const Ellipse other = plane_ellipse(*e.kind.get_if<Type::Ellipse>());
        auto shift = same_ellipse(first, other);
        // Leaving here is harmless: the document is not changed until every ellipse has passed, so
        // the caller can still try the spline way.
        if (!shift) return false;
        // Starts are measured from the start of the first arc, which so lands at 0. In degrees,
        // with the first arc starting at 350 and another at 10 with no shift, the other is entered
        // at 20.
        arcs.emplace_back(norm_angle(other.start + *shift - first.start), full_sweep(other.start, other.end));
    }
    // The full turn stands unless merge_arcs finds a gap; its offsets are then turned back by
    // first.start.
    ent::Ellipse merged{first.center.to3(), first.major.to3(), first.ratio, 0.0, kTau};
    if (auto arc = merge_arcs(std::move(arcs))) {
        merged.start = norm_angle(arc->first + first.start);
        merged.end = norm_angle(arc->second + first.start);
    }
    if (auto r = set_kind(session, found.front().handle, curves::on_plane_of(found.front().kind, merged)); !r) {
        return std::unexpected(r.error());
    }
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    for (std::size_t i = 1; i < found.size(); ++i) (void)(*drawing)->remove_entity(found[i].handle);
    return true;
}

}  // namespace

std::optional<double> same_ellipse(const Ellipse& a, const Ellipse& b) {
    // The length tolerance grows with the major axis but never drops below 1e-6: an axis of 500
    // gives 5e-4.
    const double t = std::max(a.major.len(), 1.0) * 1e-6;
    // An infinite or NaN tolerance would make the comparisons below false and let unlike ellipses
    // pass.
    if (!std::isfinite(t)) return std::nullopt;
    if (a.center.dist(b.center) > t || std::fabs(a.ratio - b.ratio) > 1e-9 ||
        std::fabs(a.major.len() - b.major.len()) > t) {
        return std::nullopt;
    }
    // On a circle the major axis may point anywhere, so the angle between the two axes is the
    // shift to add to a parameter of b to get that of a. It may be negative; the caller normalizes
    // the sum.
    if (std::fabs(a.ratio - 1.0) <= 1e-9) return norm_angle(b.major.angle()) - norm_angle(a.major.angle());
    if ((a.major - b.major).len() <= t) return 0.0;
    // Opposite major axes describe the same ellipse with parameters half a turn apart.
    if ((a.major + b.major).len() <= t) return brivok_geom::kPi;
    return std::nullopt;
}

// Takes (start, sweep) pairs and returns the start and end of the one arc that covers them all, or
// nothing when no gap is left. It leaves out only the widest gap and fills the rest: (0, 1) and
// (2, 1) leave gaps 1 to 2 and 3 to kTau, so the result runs from kTau, which is 0 again, to 3.
// One arc has to start at 0, because no gap is looked for before the first.
std::optional<std::pair<double, double>> merge_arcs(std::vector<std::pair<double, double>> arcs) {
    std::stable_sort(arcs.begin(), arcs.end(),
                     [](const auto& x, const auto& y) { return std::strong_order(x.first, y.first) < 0; });
    std::vector<std::pair<double, double>> gaps;
    std::optional<double> reach;
    for (const auto& [a, w] : arcs) {
        if (reach && a > *reach + 1e-9) gaps.emplace_back(*reach, a);
        reach = reach ? std::max(*reach, a + w) : a + w;
    }
    if (reach && *reach < kTau - 1e-9) gaps.emplace_back(*reach, kTau);
    if (reach && *reach > kTau) {
        // What reaches past the full turn covers the beginning again.
        const double wrapped = *reach - kTau;
        std::vector<std::pair<double, double>> kept;
        // With (0, 0.5) and (5, 2) the reach is 7, about 0.717 past the turn, so the gap 0.5 to 5
        // shrinks to 0.717 to 5.
        for (const auto& [g0, g1] : gaps) {
            const double from = std::max(g0, wrapped);
            if (g1 - from > 1e-9) kept.emplace_back(from, g1);
        }
        gaps = std::move(kept);
    }
    if (gaps.empty()) return std::nullopt;
    const std::pair<double, double>* widest = &gaps.front();
    for (const auto& g : gaps) {
        // Among equal gaps the later one wins, which favours a result that begins at the first
        // arc's start.
        if (g.second - g.first >= widest->second - widest->first) widest = &g;
    }
    return std::pair{widest->second, widest->first};
}

// Gives the open splines an object is made of, in its own direction. Closed polylines, closed
// splines, full ellipses, zero-length lines and types not listed give none, as they have no two
// ends to join at.
std::vector<Spline> spline_pieces(const ent::EntityKind& kind) {
    std::vector<Spline> out;
    const auto unit_arc = [](Vec2 c, double r, double start, double sweep) {
        return Spline::from_conic_arc(c, Vec2{r, 0.0}, Vec2{0.0, r}, start, sweep);
    };
    switch (kind.type()) {
        case Type::Line: {
            const auto& l = *kind.get_if<Type::Line>();
            if (l.a.xy().dist(l.b.xy()) > 1e-12) out.push_back(Spline::from_line(l.a.xy(), l.b.xy(), 1));
            break;
        }
        case Type::Arc: {
            const auto& a = *kind.get_if<Type::Arc>();
            const double start = norm_angle(a.start);
            if (auto s = unit_arc(a.center.xy(), std::fabs(a.radius), start, full_sweep(start, norm_angle(a.end)))) {
                out.push_back(std::move(*s));
            }
            break;
        }
        case Type::Ellipse: {
            const auto& e = *kind.get_if<Type::Ellipse>();
            if (snap::curves::is_full_sweep(snap::curves::sweep_of(e.start, e.end))) break;
            const Ellipse p = plane_ellipse(e);
            if (auto s = Spline::from_conic_arc(p.center, p.major, p.minor(), e.start, norm_angle(e.end - e.start))) {
                out.push_back(std::move(*s));
            }
            break;
        }
        case Type::LwPolyline: {
            const auto& p = *kind.get_if<Type::LwPolyline>();
            if (p.closed) break;
            for (const Segment& seg : p.polyline().segments()) {
                if (const auto* l = seg.as_line()) {
                    if (l->len() > 1e-12) out.push_back(Spline::from_line(l->a, l->b, 1));
                    continue;
                }
                const auto& a = *seg.as_arc();
                const double sweep = a.arc.sweep();
                // Written as a negation so that a NaN length is skipped too.
                if (!(a.arc.radius * sweep > 1e-12)) continue;
                // A clockwise piece runs from its end angle back to its start angle.
                auto s = a.ccw ? unit_arc(a.arc.center, a.arc.radius, a.arc.start, sweep)
                               : unit_arc(a.arc.center, a.arc.radius, a.arc.end, -sweep);
                if (s) out.push_back(std::move(*s));
            }
            break;
        }
        case Type::Spline: {
            const auto& s = *kind.get_if<Type::Spline>();
            if (s.closed) break;
            if (auto c = s.clamped()) out.push_back(std::move(*c));
            break;
        }
        default: break;
    }
    return out;
}

std::pair<Vec2, Vec2> ends(const Spline& spline) {
    const auto [d0, d1] = spline.domain();
    return {spline.eval(d0), spline.eval(d1)};
}

// An empty optional means that no ellipse or spline is among the objects, so this way does not
// apply; an error means it applies but fails. On success the handle is that of the object holding
// the result.
std::expected<std::optional<Handle>, EngineError> join_curves(Session& session, std::span<const Handle> handles) {
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    std::vector<ent::Entity> found;
    bool curves = false;
    bool all_ellipses = true;
    for (Handle h : internal::in_first_space(**drawing, unique_handles(handles))) {
        const auto e = (*drawing)->entity(h);
        if (!e) continue;
        const Type t = e->kind.type();
        curves = curves || t == Type::Spline || t == Type::Ellipse;
        all_ellipses = all_ellipses && t == Type::Ellipse;
        found.push_back(*e);
    }
    if (!curves) return std::nullopt;
    internal::LockTest locks;
    for (const ent::Entity& e : found) {
        if (locks.locked(**drawing, e.common.layer)) return std::unexpected(other(msg::kObjectLocked));
    }
    // Gives up the read access before doc_mut() is asked for below; from here on the work uses the
    // copies in found.
    drawing->reset();

    if (all_ellipses && found.size() >= 2) {
        auto merged = merge_ellipses(session, found);
        if (!merged) return std::unexpected(merged.error());
        if (*merged) {
            session.set_selection({});
            return found.front().handle;
        }
    }

    // pieces and source run in parallel, so a link's piece index also leads to the object it came
    // from.
    std::vector<Spline> pieces;
    std::vector<Handle> source;
    std::unordered_map<Handle, std::size_t> piece_count;
    for (const ent::Entity& e : found) {
        for (Spline& s : spline_pieces(e.kind)) {
            pieces.push_back(std::move(s));
            source.push_back(e.handle);
            ++piece_count[e.handle];
        }
    }
    if (pieces.empty()) return std::unexpected(other(msg::kJoinTwoObjects));
    std::vector<internal::Ends> piece_ends;
    piece_ends.reserve(pieces.size());
    for (const Spline& s : pieces) {
        const auto [a, b] = ends(s);
        piece_ends.push_back({a, b});
    }
    const std::vector<internal::Link> links = internal::grow_chain(piece_ends, kMeet);
    if (links.size() < 2) return std::unexpected(other(msg::kNotConnectedEndToEnd));
    std::unordered_map<Handle, std::size_t> used;
    for (const internal::Link& l : links) ++used[source[l.piece]];
    // A chain of one object's pieces joins nothing: a polyline would only be turned into a spline.
    if (used.size() < 2) return std::unexpected(other(msg::kNotConnectedEndToEnd));
    for (const auto& [h, n] : used) {
        // An object is removed whole, so all its pieces must be in the chain: a polyline of three
        // segments with only two linked is refused.
        if (n != piece_count[h]) return std::unexpected(other(msg::kPartOfPolyline));
    }

    auto piece = [&](const internal::Link& l) { return l.reversed ? pieces[l.piece].reversed() : pieces[l.piece]; };
    Spline joined = piece(links.front());
    for (std::size_t i = 1; i < links.size(); ++i) {
        // Each piece is appended to the end of what is joined so far, so the links must be taken
        // in chain order, reversed where marked.
        auto next = joined.joined(piece(links[i]));
        if (!next) return std::unexpected(other(msg::kCannotJoinSpline));
        joined = std::move(*next);
    }
    const auto [s, e] = ends(joined);
    // A chain whose last end comes back to its first within kMeet becomes a closed spline.
    joined.closed = s.dist(e) <= kMeet;

    // The first object that yields a piece keeps the joined geometry: the chain grew from it.
    const Handle holder = source.front();
    if (auto r = set_kind(session, holder, std::move(joined)); !r) return std::unexpected(r.error());
    auto out = session.doc_mut();
    if (!out) return std::unexpected(out.error());
    // Goes through the chained objects only, so selected objects that did not connect stay in the
    // drawing.
    for (const auto& [h, n] : used) {
        if (h != holder) (void)(*out)->remove_entity(h);
    }
    session.set_selection({});
    return holder;
}

}  // namespace brivok_engine::cmd::modify2::curve_edits

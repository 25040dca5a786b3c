// SPLINEDIT's edits of the whole curve and of its fit data.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/absorbed.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/modify/curve_edits.hpp"
#include "engine/cmd/modify/splinedit/msg.hpp"
#include "engine/cmd/modify/splinedit/splinedit.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::splinedit {

namespace {

// Fit points this close form a kink.
constexpr double kKink = 1e-12;

Spline fitted(std::span<const Vec2> points, bool closed, const brivok_geom::FitOptions& opts) {
    return Spline::fit_with(points, closed, opts);
}

// Refuses with a message instead of returning a spline unchanged, so an edit that needs fit points
// stops before it indexes into an empty list.
std::expected<void, EngineError> needs_fit(const Spline& s) {
    if (s.fit.empty()) return std::unexpected(refuse(msg::kNoFitData));
    return {};
}

// The empty list is tested first, so a spline without fit data gets that message rather than the
// one about a bad index. After success `s.fit[index]` may be read.
std::expected<void, EngineError> fit_index(const Spline& s, std::size_t index) {
    if (auto r = needs_fit(s); !r) return r;
    if (index >= s.fit.size()) return std::unexpected(bad(kId, msg::kFitIndex));
    return {};
}

// How near a fit point the curve point under a pick must lie to be that fit point: 1e-9, or more
// far from the origin, where the projected point is rounded to more than that (at survey
// coordinates one step of a double is about 1e-9) and would land beside the fit point.
double kink_reach(Vec2 q) { return 1e-9 * std::max(1.0, 1e-3 * std::max(std::abs(q.x), std::abs(q.y))); }

// The index just behind the point at `index` and its kink partners.
std::size_t behind_kink(const std::vector<Vec2>& fit, std::size_t index) {
    // Looks forward only and measures against `fit[index]` itself, not the previous neighbour, so
    // distances don't add up along the run. For fit points A, B, C, C, D and index 2 the result is
    // 4; for the last point it equals the list size, so it is a position to insert at, not to
    // read.
    std::size_t j = index + 1;
    while (j < fit.size() && fit[j].dist(fit[index]) <= kKink) ++j;
    return j;
}

}  // namespace

// Empty input gives no index. The strict comparison keeps the first of several equally near
// points, so a pick on a kink returns its lower index, which is what the forward search in
// `behind_kink` starts from.
std::optional<std::size_t> nearest(std::span<const Vec2> points, Vec2 p) {
    std::optional<std::size_t> best;
    double best_d = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double d = points[i].dist(p);
        if (!best || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

Spline spline_close(const Spline& s) {
    if (s.closed) return s;
    Spline out;
    if (s.fit.size() < 2) {
        // With fewer than two fit points the control points are closed instead, by repeating the
        // first one at the end: A, B, C becomes A, B, C, A.
        std::vector<Vec2> points = s.control;
        if (!points.empty()) points.push_back(points.front());
        out = Spline::from_control(std::move(points), s.degree);
    } else {
        out = fitted(s.fit, true, s.fit_opts);
    }
    // `from_control` is given no closed flag, so it is set here for both branches.
    out.closed = true;
    return out;
}

Spline spline_open(const Spline& s) {
    if (!s.closed) return s;
    const bool from_fit = s.fit.size() >= 2;
    std::vector<Vec2> points = from_fit ? s.fit : s.control;
    // Drops a last point that repeats the first, such as the one `spline_close` appends: A, B, C,
    // A becomes A, B, C. The test for three points keeps at least two in the list.
    if (points.size() >= 3 && points.front().dist(points.back()) <= 1e-9) points.pop_back();
    if (from_fit) return fitted(points, false, s.fit_opts);
    return Spline::from_control(std::move(points), s.degree);
}

Spline spline_reverse(const Spline& s) { return curves::reverse_spline(s); }

// Points passed in replace the fit points; without them the spline's own are fitted again with the
// same options. The size is checked on whichever list is used, so a spline with no fit data can
// still be refitted from given points.
std::expected<Spline, EngineError> refit(const Spline& s, const std::optional<std::vector<Vec2>>& points) {
    const std::vector<Vec2>& list = points ? *points : s.fit;
    if (list.size() < 2 || list.size() > kMaxFitPoints) return std::unexpected(refuse(msg::kRefitNeedsPoints));
    return fitted(list, s.closed, s.fit_opts);
}

// Only the fit points and their options go. Control points and the rest are copied, so the curve
// keeps its shape.
Spline purge(const Spline& s) {
    Spline out = s;
    out.fit.clear();
    out.fit_opts = {};
    return out;
}

brivok_doc::entity::LwPolyline spline_to_poly(const Spline& s, std::size_t precision) {
    const auto [t0, t1] = s.domain();
    const std::size_t n = s.control.size() < 3 ? 2 : s.control.size();
    // Samples scale with the control points: precision 10 on 5 control points gives 50 segments
    // and 51 vertices. The cap bounds the vertex count for large splines.
    const std::size_t segments = std::min(precision * n, kMaxFitPoints);
    brivok_doc::entity::LwPolyline out;
    out.vertices.reserve(segments + 1);
    for (std::size_t i = 0; i <= segments; ++i) {
        // The last sample takes `t1` itself, because the interpolation could round to a value just
        // beside the end. It also avoids 0/0 when there are no segments.
        const double t = i == segments ? t1 : t0 + (t1 - t0) * static_cast<double>(i) / static_cast<double>(segments);
        out.vertices.push_back(brivok_geom::PolyVertex{s.eval(t)});
    }
    // On a closed curve the last sample falls on the first, and the closed flag already draws that
    // segment.
    if (s.closed && out.vertices.size() >= 3) out.vertices.pop_back();
    out.closed = s.closed;
    return out;
}

std::expected<Spline, EngineError> move_fit(const Spline& s, std::size_t index, Vec2 to) {
    if (auto r = fit_index(s, index); !r) return std::unexpected(r.error());
    std::vector<Vec2> fit = s.fit;
    // The whole run gets the new place, so a kink stays a kink: moving index 2 of A, B, C, C, D to
    // T gives A, B, T, T, D.
    const std::size_t end = behind_kink(s.fit, index);
    for (std::size_t j = index; j < end; ++j) fit[j] = to;
    return fitted(fit, s.closed, s.fit_opts);
}

std::expected<Spline, EngineError> add_fit(const Spline& s, std::size_t index, Vec2 at, bool before) {
    if (auto r = fit_index(s, index); !r) return std::unexpected(r.error());
    if (s.fit.size() > kMaxFitPoints - 1) return std::unexpected(refuse(msg::kTooManyFit));
    std::vector<Vec2> fit = s.fit;
    // "After" means behind the whole kink run, since a point put between the partners would split
    // them. In A, B, B, C with index 1 the new point goes to position 3.
    const std::size_t pos = std::min(before ? index : behind_kink(fit, index), fit.size());
    fit.insert(fit.begin() + static_cast<std::ptrdiff_t>(pos), at);
    return fitted(fit, s.closed, s.fit_opts);
}

std::expected<Spline, EngineError> delete_fit(const Spline& s, std::size_t index) {
    if (auto r = fit_index(s, index); !r) return std::unexpected(r.error());
    std::vector<Vec2> fit = s.fit;
    // A copy, because `erase_if` moves elements within the list while it still compares against
    // this point.
    const Vec2 gone = fit[index];
    std::erase_if(fit, [&](Vec2 p) { return p.dist(gone) <= kKink; });
    // Counted after the kink partners are gone too: a closed A, B, B, C without B has two points
    // left and is refused.
    const std::size_t minimum = s.closed ? 3 : 2;
    if (fit.size() < minimum) return std::unexpected(refuse(msg::fit_minimum(minimum)));
    return fitted(fit, s.closed, s.fit_opts);
}

std::expected<Spline, EngineError> kink(const Spline& s, Vec2 pick) {
    if (auto r = needs_fit(s); !r) return std::unexpected(r.error());
    // Leaves room for the two points the second branch below inserts.
    if (s.fit.size() > kMaxFitPoints - 2) return std::unexpected(refuse(msg::kTooManyFit));
    const double t = curves::spline_param_of(s, pick);
    const Vec2 q = s.eval(t);
    std::vector<Vec2> fit = s.fit;
    // Up to coordinates of 1000 the reach is 1e-9; at 5,000,000 it is 5e-6.
    const double reach = kink_reach(q);
    auto on = std::find_if(fit.begin(), fit.end(), [&](Vec2 p) { return p.dist(q) <= reach; });
    if (on != fit.end()) {
        const auto next = on + 1;
        // One more copy makes the kink. If the next point already coincides, nothing is added, so
        // repeated picks don't pile up points.
        if (next == fit.end() || next->dist(*on) > kKink) fit.insert(next, *on);
    } else {
        std::size_t c = *nearest(fit, q);
        // Chooses the side of the nearest fit point by curve parameter. A pick between points 1
        // and 2 gets position 2 either way: from point 1 because it lies later, from point 2
        // because it lies earlier.
        if (t > curves::spline_param_of(s, fit[c])) c = behind_kink(fit, c);
        const std::size_t count = fit.size();
        // An open spline keeps its first and last fit points, so the pair goes between them. A
        // closed one may also take it at the end of the list, on the closing segment.
        c = s.closed ? std::min(c, count) : std::clamp<std::size_t>(c, 1, count - 1);
        fit.insert(fit.begin() + static_cast<std::ptrdiff_t>(c), 2, q);
    }
    return fitted(fit, s.closed, s.fit_opts);
}

std::expected<Spline, EngineError> tangents(const Spline& s, std::optional<Vec2> start, std::optional<Vec2> end) {
    if (auto r = needs_fit(s); !r) return std::unexpected(r.error());
    if (s.closed) return std::unexpected(refuse(msg::kClosedNoTangents));
    brivok_geom::FitOptions opts = s.fit_opts;
    // Both ends are replaced together; an empty value clears the tangent that was set there.
    opts.start_tangent = start;
    opts.end_tangent = end;
    return fitted(s.fit, false, opts);
}

std::expected<Spline, EngineError> tolerance(const Spline& s, double tol) {
    if (auto r = needs_fit(s); !r) return std::unexpected(r.error());
    // The finite test also catches NaN, which would pass `tol < 0`. Zero is accepted.
    if (!std::isfinite(tol) || tol < 0) return std::unexpected(refuse(msg::kFitTolerance));
    brivok_geom::FitOptions opts = s.fit_opts;
    opts.tolerance = tol;
    return fitted(s.fit, s.closed, opts);
}

std::expected<curves::Absorbed, EngineError> join(
    Session& session, Handle spline, bool closed, std::span<const Handle> handles) {
    if (closed) return std::unexpected(refuse(msg::kJoinClosed));
    // The spline leads the list and is skipped among the handles, so selecting only the spline
    // itself counts as nothing to join.
    std::vector<Handle> list{spline};
    for (Handle h : handles) {
        if (h != spline) list.push_back(h);
    }
    if (list.size() == 1) return std::unexpected(refuse(msg::kJoinNothing));
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    // Copies are taken before the join, since an absorbed curve can't be read from the drawing
    // afterwards.
    curves::Absorbed before = curves::as_they_stand(**drawing, list);
    drawing->reset();
    auto joined = modify2::curve_edits::join_curves(session, list);
    if (!joined) return std::unexpected(joined.error());
    auto after = session.doc();
    if (!after) return std::unexpected(after.error());
    // Whatever still exists after the join was not absorbed. The rest is returned, so that the
    // caller's undo can put it back.
    std::erase_if(before, [&](const curves::Taken& t) { return (*after)->entity(t.entity.handle) != nullptr; });
    return before;
}

}  // namespace brivok_engine::cmd::splinedit

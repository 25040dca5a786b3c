// SPLINE: control data, fit data and fit options, all of them repeated groups or counts of
// them, so nothing of it is a flat code-to-field table: this file maps both ways. A record
// whose control data is no valid curve is rebuilt from its fit points or its control points.
#include <algorithm>
#include <cmath>

#include "geom/spline.hpp"
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"

namespace brivok_io::dxf_kinds {

namespace {

using brivok_geom::Spline;
using brivok_geom::Vec2;

brivok_doc::entity::EntityKind read_spline(Tags tags, const brivok_doc::entity::Common&) {
    const dxf_read::T g(tags);
    Spline s;
    const auto top = static_cast<std::int64_t>(brivok_geom::kMaxFileSplineDegree);
    s.degree = static_cast<std::size_t>(std::clamp<std::int64_t>(g.i(71).value_or(3), 1, top));
    s.knots = g.all_f(40);
    s.control = g.pts(10);
    s.weights = g.all_f(41);
    s.fit = g.pts(11);
    brivok_geom::FitOptions o;
    if (g.has(12)) o.start_tangent = Vec2(g.f(12), g.f(22));
    if (g.has(13)) o.end_tangent = Vec2(g.f(13), g.f(23));
    o.tolerance = g.f(44);
    s.closed = (g.i(70).value_or(0) & 1) != 0;
    s.fit_opts = o.sanitized();

    const std::size_t n = s.control.size(), d = s.degree, f = s.fit.size();
    const bool valid = n > d && s.knots.size() == d + n + 1 && std::is_sorted(s.knots.begin(), s.knots.end());
    if (valid) {
        if (f > 2) s.fit_opts.knots = s.infer_knot_param();
        return s;
    }
    // The fit is banded and linear in the number of points, so a file cannot make it costly.
    if (f >= 2) return Spline::fit_with(s.fit, s.closed, s.fit_opts);
    if (n >= 2) return Spline::from_control(std::move(s.control), d);
    return s;
}

// Whether the spline is laid out as drawing files keep one defined by its fit points, its
// control data rebuilt from them: a cubic with two control points more than fit points and its
// knots at the running chord lengths. Real files flag such a spline 1024 and 32 besides its
// other flags; a spline fitted in Brivok's own way, or changed since it was read, is not one.
bool fit_form(const Spline& s) {
    const std::size_t n = s.fit.size();
    if (n < 2 || s.degree != 3 || s.closed || !s.weights.empty() || s.control.size() != n + 2 ||
        s.knots.size() != n + 6)
        return false;
    double at = 0.0;
    for (std::size_t i = 0; i < 4; ++i)
        if (s.knots[i] != 0.0) return false;
    for (std::size_t i = 1; i < n; ++i) {
        at += s.fit[i].dist(s.fit[i - 1]);
        const double k = i + 1 < n ? s.knots[i + 3] : s.knots.back();
        if (!(std::fabs(k - at) <= 1e-9 * std::max(at, 1.0))) return false;
    }
    return true;
}

void write_spline(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) {
    const Spline& s = *e.kind.get_if<brivok_doc::entity::EntityKind::Type::Spline>();
    dxf_write::head(w, e, owner, paper);
    std::int64_t flags = 8;
    if (fit_form(s)) flags += 1024 + 32;
    if (s.closed) {
        bool clamped_start = s.knots.empty() || (s.degree < s.knots.size() && s.knots[0] == s.knots[s.degree]);
        flags += clamped_start ? 1 : 3;
    }
    if (!s.weights.empty()) flags += 4;
    w.i(70, flags);
    w.i(71, static_cast<std::int64_t>(s.degree));
    w.i(72, static_cast<std::int64_t>(s.knots.size()));
    w.i(73, static_cast<std::int64_t>(s.control.size()));
    w.i(74, static_cast<std::int64_t>(s.fit.size()));
    w.f(42, 1e-10);
    w.f(43, 1e-10);
    if (!s.fit.empty()) {
        w.f(44, s.fit_opts.tolerance);
        if (s.fit_opts.start_tangent) w.p(12, s.fit_opts.start_tangent->x, s.fit_opts.start_tangent->y, 0.0);
        if (s.fit_opts.end_tangent) w.p(13, s.fit_opts.end_tangent->x, s.fit_opts.end_tangent->y, 0.0);
    }
    for (double k : s.knots) w.f(40, k);
    for (std::size_t i = 0; i < s.control.size(); ++i) {
        w.p(10, s.control[i].x, s.control[i].y, 0.0);
        if (i < s.weights.size()) w.f(41, s.weights[i]);
    }
    for (const auto& f : s.fit) w.p(11, f.x, f.y, 0.0);
}

}  // namespace

extern const KindIo kSplineIo{.type = Type::Spline, .read = read_spline, .write = write_spline};

}  // namespace brivok_io::dxf_kinds

// SPLINE records: control data, fit data and fit options; a record whose control data is no
// valid curve is rebuilt from its fit points or its control points.
#include <algorithm>

#include "io/dxf_read/entity.hpp"

namespace brivok_io::dxf_read {

using brivok_geom::Spline;
using brivok_geom::Vec2;

Spline spline(Tags tags) {
    const T g(tags);
    Spline s;
    s.degree = static_cast<std::size_t>(std::clamp<std::int64_t>(g.i(71).value_or(3), 1, 10));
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

}  // namespace brivok_io::dxf_read

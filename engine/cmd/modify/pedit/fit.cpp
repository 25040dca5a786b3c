// The Fit and Spline smoothing of PEDIT and the checks of its fit tangents.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "doc/drawing.hpp"
#include "engine/cmd/modify/pedit/msg.hpp"
#include "engine/cmd/modify/pedit/pedit.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "geom/spline.hpp"

namespace brivok_engine::cmd::modify2 {

namespace {

// The default tangent: along the neighbours' chord; (1, 0) where that has no direction.
Vec2 default_tangent(const std::vector<PolyVertex>& v, bool closed, std::size_t i) {
    const std::size_t n = v.size();
    Vec2 d;
    if (closed) {
        d = v[(i + 1) % n].p - v[(i + n - 1) % n].p;
    } else if (i == 0) {
        d = v[1].p - v[0].p;
    } else if (i == n - 1) {
        d = v[n - 1].p - v[n - 2].p;
    } else {
        d = v[i + 1].p - v[i - 1].p;
    }
    const Vec2 u = d.normalized();
    return u == Vec2{} ? Vec2{1, 0} : u;
}

// `inner`'s default tangent mirrored across the end chord from `end` towards `inner`'s side.
Vec2 mirrored(Vec2 inner_tangent, Vec2 from, Vec2 to) {
    // A reflection of a unit vector: its length is one, so normalising only trims the rounding.
    const Vec2 u = (to - from).normalized();
    return (u * (2 * inner_tangent.dot(u)) - inner_tangent).normalized();
}

double signed_angle(Vec2 a, Vec2 b) { return std::atan2(a.cross(b), a.dot(b)); }

// The bulge of the arc that leaves along `dir` and ends `chord` away: tan of half the turn. No
// arc is formed (0) for a chord shorter than 1e-9 or one that runs straight back against `dir`
// (where the path folds back on itself): that turn is π, whose tangent only rounding keeps
// finite, some 1e16, an arc far beyond the drawing.
double arc_bulge(Vec2 dir, Vec2 chord) {
    if (chord.len() < 1e-9) return 0.0;
    const double a = signed_angle(dir, chord);
    if (std::abs(a) > std::numbers::pi - 1e-9) return 0.0;
    const double b = std::tan(a / 2);
    return std::isfinite(b) ? b : 0.0;
}

}  // namespace

std::vector<PolyVertex> fit_vertices(const std::vector<PolyVertex>& vertices, bool closed,
                                     std::span<const std::optional<Vec2>> tangents) {
    const std::size_t n = vertices.size();
    // Too few vertices for a curve: left as they are, so a lone arc segment keeps its bulge.
    if (n < 3) return vertices;
    std::vector<Vec2> t(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i < tangents.size() && tangents[i]) {
            t[i] = *tangents[i];
        } else if (!closed && i == 0) {
            t[i] = mirrored(default_tangent(vertices, false, 1), vertices[0].p, vertices[1].p);
        } else if (!closed && i == n - 1) {
            t[i] = mirrored(default_tangent(vertices, false, n - 2), vertices[n - 2].p, vertices[n - 1].p);
        } else {
            t[i] = default_tangent(vertices, closed, i);
        }
    }
    std::vector<PolyVertex> out;
    out.reserve(2 * n);
    const std::size_t spans = closed ? n : n - 1;
    for (std::size_t i = 0; i < spans; ++i) {
        const std::size_t j = (i + 1) % n;
        const Vec2 p = vertices[i].p;
        const Vec2 q = vertices[j].p;
        const Vec2 t0 = t[i];
        const Vec2 t1 = t[j];
        const Vec2 d = q - p;
        const double k = 2 * (1 - t0.dot(t1));
        double w = 0;
        if (std::abs(k) < 1e-12) {
            const double c = d.dot(t1);
            w = std::abs(c) < 1e-12 ? d.len() / 2 : d.dot(d) / (4 * c);
        } else {
            const double v = d.dot(t0 + t1);
            w = (std::sqrt(std::max(k * d.dot(d) + v * v, 0.0)) - v) / k;
        }
        const Vec2 junction = (p + q + (t0 - t1) * w) / 2;
        const double b1 = arc_bulge(t0, junction - p);
        // 0.0 - b, not -b: a straight arc keeps bulge +0, as a file read back gives it.
        const double b2 = 0.0 - arc_bulge(-t1, junction - q);
        const PolyVertex& src = vertices[i];
        out.push_back({p, b1, src.start_width, src.end_width});
        out.push_back({junction, b2, src.end_width, src.end_width});
    }
    if (!closed) out.push_back(PolyVertex{vertices[n - 1].p});
    return out;
}

std::vector<PolyVertex> spline_vertices(const std::vector<PolyVertex>& vertices, bool closed, std::size_t segments) {
    const std::size_t n = vertices.size();
    if (n <= 2) return vertices;
    const std::size_t per = n > kMaxPolylineVertices ? 0 : kMaxPolylineVertices / n;
    const std::size_t s = std::max<std::size_t>(std::min(segments, std::max<std::size_t>(per, 1)), 1);
    std::vector<PolyVertex> out;
    if (closed) {
        out.reserve(n * s);
        for (std::size_t k = 0; k < n; ++k) {
            const Vec2 a = vertices[(k + n - 1) % n].p;
            const Vec2 b = vertices[k].p;
            const Vec2 c = vertices[(k + 1) % n].p;
            const Vec2 d = vertices[(k + 2) % n].p;
            for (std::size_t j = 0; j < s; ++j) {
                const double u = static_cast<double>(j) / static_cast<double>(s);
                const double u2 = u * u;
                const double u3 = u2 * u;
                const double b0 = (1 - u) * (1 - u) * (1 - u) / 6;
                const double b1 = (3 * u3 - 6 * u2 + 4) / 6;
                const double b2 = (-3 * u3 + 3 * u2 + 3 * u + 1) / 6;
                const double b3 = u3 / 6;
                out.push_back(PolyVertex{a * b0 + b * b1 + c * b2 + d * b3});
            }
        }
        return out;
    }
    std::vector<Vec2> control;
    control.reserve(n);
    for (const PolyVertex& v : vertices) control.push_back(v.p);
    const brivok_geom::Spline curve = brivok_geom::Spline::from_control(std::move(control), 3);
    const auto [t0, t1] = curve.domain();
    const std::size_t steps = std::min(s * (n - 1), kMaxPolylineVertices);
    out.reserve(steps + 1);
    for (std::size_t i = 0; i <= steps; ++i) {
        // The ends exactly, whatever the rounding of the steps between.
        const double t = i == steps ? t1 : t0 + (t1 - t0) * static_cast<double>(i) / static_cast<double>(steps);
        out.push_back(PolyVertex{curve.eval(t)});
    }
    return out;
}

std::size_t spline_segments(const Session& session) {
    std::int64_t v = 8;
    if (auto d = session.doc()) v = (*d)->header.i64("SPLINESEGS", 8);
    return static_cast<std::size_t>(std::clamp<std::int64_t>(v < 2 ? 1 : v, 1, 64));
}

namespace pedit_vertex {

std::expected<std::vector<std::optional<Vec2>>, EngineError> tangent_directions(std::span<const PeditTangent> tangents,
                                                                                std::size_t n) {
    std::vector<std::optional<Vec2>> out(n);
    for (const PeditTangent& t : tangents) {
        if (t.direction.len() <= 1e-12) return std::unexpected(bad(kPeditId, pedit_msg::kTangentZero));
        if (t.index >= n) return std::unexpected(bad(kPeditId, pedit_msg::kTangentRange));
        out[t.index] = t.direction / t.direction.len();
    }
    return out;
}

}  // namespace pedit_vertex

}  // namespace brivok_engine::cmd::modify2

// Radius, diameter, jogged radius and ordinate dimensions: the radius or diameter line with its
// leader and arrowheads, centre marks and lines, the jog, the ordinate leader, and the text at the
// end of the leader.
#include <algorithm>
#include <cmath>

#include "render/dim/internal/work.hpp"
#include "render/dim/measure.hpp"
#include "render/dim/text.hpp"
#include "render/internal/finite.hpp"

namespace brivok_render::dim::internal {

namespace {

using brivok_geom::kPi;

using brivok_render::internal::finite;

// The unit direction from the centre towards the measured point, (1, 0) when there is none.
Vec2 radius_dir(Vec2 from, Vec2 to) {
    Vec2 u = (to - from).normalized();
    if ((u.x == 0.0 && u.y == 0.0) || !finite(u)) u = Vec2(1.0, 0.0);
    return u;
}

double text_angle(Vec2 u) { return readable(angle_of_dir(u)); }

}  // namespace

void Work::radial() {
    using Tag = brivok_doc::entity::DimKind::Tag;
    const bool diameter = d.kind.tag == Tag::Diameter;
    const Vec2 defpt = xy(d.defpt);
    const Vec2 p15 = xy(d.p15);
    const double span = (defpt - p15).len();
    const Vec2 m = diameter ? (defpt + p15) / 2.0 : defpt;
    const double rho = diameter ? span / 2.0 : span;
    g.text = linear_text(measured_value(d), d, st, diameter ? "%%c" : "R");

    const Extent te = measure_text(g.text);
    const Vec2 u = radius_dir(m, p15);
    const Vec2 p = m + u * rho;  // on the circle, on the side of p15
    const Vec2 f = m - u * rho;  // the far point
    const Vec2 s = diameter ? f : m;
    // std::max keeps asz when the tick size is NaN.
    const Vec2 q = d.userTextPos ? xy(d.textMid) : p + u * (3.0 * std::max(asz, tick));

    if (d.userTextPos && rho > (q - m).len()) {
        // Text inside the circle: the line stops on both sides of the text box.
        rotation = st.textInsideHorizontal ? 0.0 : text_angle(u);
        const double gbox = te.w > 0.0 ? half_extent(te, rotation, u) + gap : 0.0;
        const double a = u.dot(q - s);
        if (diameter) {
            if (a - gbox > 0.0) g.dim({f, f + u * (a - gbox)});
            place_arrow(first, f, -u);
        }
        if (a + gbox < (p - s).len()) g.dim({s + u * std::max(a + gbox, 0.0), p});
        place_arrow(second, p, u);
    } else {
        if (st.forceLineInside) {
            g.dim({s, p});
            if (diameter) place_arrow(first, f, -u);
        }
        g.dim({p, q});
        place_arrow(second, p, u);
        if (st.textOutsideHorizontal) {
            rotation = 0.0;
            const double sigma = u.x >= 0.0 ? 1.0 : -1.0;
            if (!d.userTextPos) text_pos = Vec2(q.x + sigma * (te.w / 2.0 + gap), q.y);
        } else {
            rotation = text_angle(u);
            if (!d.userTextPos) text_pos = q + u * (te.w / 2.0 + gap);
        }
    }

    if (!st.forceLineInside && (q - m).len() >= rho && std::isfinite(st.centerMark) && st.centerMark != 0.0) {
        const double c = std::fabs(st.centerMark) * k;
        g.ext({{m.x - c, m.y}, {m.x + c, m.y}});
        g.ext({{m.x, m.y - c}, {m.x, m.y + c}});
        if (st.centerMark < 0.0 && rho > 2.0 * c) {
            g.ext({{m.x + 2.0 * c, m.y}, {m.x + c + rho, m.y}});
            g.ext({{m.x - 2.0 * c, m.y}, {m.x - c - rho, m.y}});
            g.ext({{m.x, m.y + 2.0 * c}, {m.x, m.y + c + rho}});
            g.ext({{m.x, m.y - 2.0 * c}, {m.x, m.y - c - rho}});
        }
    }
}

void Work::jogged_radius() {
    const Vec2 m = xy(d.defpt);
    const Vec2 p15 = xy(d.p15);
    const double rho = (m - p15).len();
    const Vec2 c = xy(d.marks.jogged->center);
    const Vec2 j = xy(d.marks.jogged->jog);
    g.text = linear_text(measured_value(d), d, st, "R");
    const Extent te = measure_text(g.text);
    const Vec2 u = radius_dir(m, p15);

    const double degrees = std::isfinite(st.jogAngle) ? std::clamp(st.jogAngle, 5.0, 90.0) : 45.0;
    const double t = std::tan(degrees * kPi / 180.0);
    // The jog clamped onto the radius; a NaN radius leaves it NaN rather than stopping anything.
    double along = u.dot(j - m);
    along = std::fmax(0.0, std::fmin(rho, along));
    const double o = u.x * (c.y - m.y) - u.y * (c.x - m.x);
    const double h = std::fabs(o) / std::max(t, 1e-6) / 2.0;
    const Vec2 n(-u.y, u.x);
    g.dim({p15, m + u * (along + h), m + u * (along - h) + n * o, c});
    place_arrow(second, p15, u);

    const Vec2 q = d.userTextPos ? xy(d.textMid) : p15 + u * (3.0 * std::max(asz, tick));
    if ((q - m).len() > rho) g.dim({p15, q});
    rotation = st.textOutsideHorizontal ? 0.0 : text_angle(u);
    if (!d.userTextPos) {
        const Vec2 dr = dir_of(rotation);
        text_pos = q + (u.dot(dr) >= 0.0 ? dr : -dr) * (te.w / 2.0 + gap);
    }
}

void Work::ordinate() {
    const bool x_datum = d.kind.x_type;
    const Vec2 p13 = xy(d.p13);
    const Vec2 p14 = xy(d.p14);
    g.text = linear_text(measured_value(d), d, st, "");
    const Extent te = measure_text(g.text);
    g.dim({p13, p14});
    rotation = x_datum ? kPi / 2.0 : 0.0;
    if (!d.userTextPos) {
        Vec2 w = (p14 - p13).normalized();
        if (w.x == 0.0 && w.y == 0.0) w = x_datum ? Vec2(0.0, 1.0) : Vec2(1.0, 0.0);
        text_pos = p14 + w * (te.w / 2.0 + gap);
    }
}

}  // namespace brivok_render::dim::internal

// Angular (two lines, or vertex and two points) and arc-length dimensions: the dimension arc, the
// extension lines to it, the arrowheads at its ends and the text outside its middle.
#include <algorithm>
#include <cmath>

#include "base/unicode.hpp"
#include "geom/curve.hpp"
#include "render/dim/internal/replace.hpp"
#include "render/dim/internal/work.hpp"
#include "render/dim/measure.hpp"
#include "render/dim/text.hpp"
#include "render/units/num_format.hpp"

namespace brivok_render::dim::internal {

namespace {

using brivok_geom::kPi;
using brivok_geom::kTau;
using brivok_geom::norm_angle;

// A length of at least 1e-9, NaN included.
double at_least_tiny(double v) { return v >= 1e-9 ? v : 1e-9; }

double angle_of(Vec2 v) { return angle_of_dir(v); }

// The tangent at the end of a radius r (from the centre to a point on the arc), turned clockwise
// (cw) or counter-clockwise; zero for a radius of 1e-9 or less.
Vec2 tangent(Vec2 r, bool cw) {
    const double len = r.len();
    if (!(len > 1e-9)) return {};
    return cw ? Vec2(r.y, -r.x) / len : Vec2(-r.y, r.x) / len;
}

// The arc's points at the caller's chord tolerance when it gave one, else at 0.001 × radius.
std::vector<Vec2> arc_points(Vec2 c, double r, double start, double end, double tolerance) {
    std::vector<Vec2> pts;
    const double t = std::isfinite(tolerance) && tolerance > 0.0 ? tolerance : 0.001 * r;
    brivok_geom::curve::Arc{c, r, start, end}.tessellate(t, pts);
    return pts;
}


}  // namespace

void Work::angular() {
    const AngleSides sides = angle_sides(d);
    const Vec2 vertex = sides.vertex;
    const Vec2 p1 = sides.p1;
    const Vec2 p2 = sides.p2;
    const double r = at_least_tiny((sides.arc_pt - vertex).len());
    const bool inside = sides.inside;
    const double start = sides.start;
    const double end = sides.end;
    const double value = sides.value;
    const std::string measured = units::format_angle(value, st.angularUnit, st.angularDecimals,
                                                     static_cast<std::uint8_t>((st.angularZeroSuppression & 3) << 2));
    std::string text;
    if (d.text.empty()) {
        text = measured;
    } else if (!brivok_base::unicode::is_blank(d.text)) {
        text = replace_all(d.text, "<>", measured);
    }
    g.text = inspected(text, d);

    g.dim_arc(DimArc{vertex, r, start, end}, arc_points(vertex, r, start, end, settings.chord_tolerance));

    const Vec2 es = vertex + dir_of(start) * r;
    const Vec2 ee = vertex + dir_of(end) * r;
    const Vec2 ds = tangent(es - vertex, true);   // beyond the start of the arc
    const Vec2 de = tangent(ee - vertex, false);  // beyond its end
    // Each arrowhead stays on the side of its own line.
    const Vec2 tip1 = inside ? es : ee;
    const Vec2 dir1 = inside ? ds : de;
    const Vec2 tip2 = inside ? ee : es;
    const Vec2 dir2 = inside ? de : ds;

    auto ext_to = [&](Vec2 tip, Vec2 p, bool second) {
        const Vec2 gdir = (tip - vertex).normalized();
        const Vec2 q = vertex + gdir * std::min((vertex - p).len(), r);
        extension_line(q, tip, second);
    };
    if (!st.suppressExt1) ext_to(tip1, p1, false);
    if (!st.suppressExt2) ext_to(tip2, p2, true);
    place_arrow(first, tip1, dir1);
    place_arrow(second, tip2, dir2);

    const Extent te = measure_text(g.text);
    const double arc_sweep = norm_angle(end - start);
    const double mid = arc_sweep <= 1e-9 ? start + kPi : start + arc_sweep / 2.0;
    // The unit direction of M from V, taken from the angle rather than from points far out.
    const Vec2 rho = dir_of(mid);
    const Vec2 m = vertex + rho * r;
    rotation = st.textInsideHorizontal ? 0.0 : readable(angle_of_dir(Vec2(-rho.y, rho.x)));
    if (!d.userTextPos) text_pos = m + rho * (half_extent(te, rotation, rho) + gap);
}

void Work::arc_length() {
    const Vec2 c = xy(d.p15);
    const Vec2 p13 = xy(d.p13);
    const Vec2 p14 = xy(d.p14);
    const double big_r = at_least_tiny((c - xy(d.defpt)).len());
    const double a1 = angle_of(p13 - c);
    const double a2 = angle_of(p14 - c);
    const double raw_sweep = norm_angle(a2 - a1);
    const bool full = raw_sweep <= 1e-9;
    const double sweep = full ? kTau : raw_sweep;

    // "⌒" before the value unless the symbol goes above the text or nowhere.
    g.text = linear_text(measured_value(d), d, st, st.arcSymbol == 0 ? "\u2312" : "");
    g.dim_arc(DimArc{c, big_r, a1, a2}, arc_points(c, big_r, a1, a2, settings.chord_tolerance));

    const Vec2 e1 = c + dir_of(a1) * big_r;
    const Vec2 e2 = c + dir_of(a2) * big_r;
    extension_line(p13, e1, false);
    extension_line(p14, e2, true);
    place_arrow(first, e1, tangent(e1 - c, true));
    place_arrow(second, e2, tangent(e2 - c, false));

    const double mid = full ? a1 + kPi : a1 + sweep / 2.0;
    const Vec2 rho = dir_of(mid);
    const Vec2 m = c + rho * big_r;
    rotation = st.textInsideHorizontal ? 0.0 : readable(angle_of_dir(Vec2(-rho.y, rho.x)));
    if (!d.userTextPos) text_pos = m + rho * (th / 2.0 + gap);

    if (st.arcSymbol == 1) {
        // An arch of half width hw and height 0.35·th above the text.
        const Extent te = measure_text(g.text);
        const Vec2 dd = dir_of(rotation);
        const Vec2 n(-dd.y, dd.x);
        const double hw = std::max(te.w / 2.0, th / 2.0);
        const Vec2 base = text_pos + n * (te.h / 2.0 + gap / 2.0);
        std::vector<Vec2> arch;
        arch.reserve(13);
        for (int i = 0; i <= 12; ++i) {
            const double x = i / 6.0 - 1.0;
            arch.push_back(base + dd * (hw * x) + n * (0.35 * th * std::sqrt(std::max(1.0 - x * x, 0.0))));
        }
        g.dim(std::move(arch));
    }
}

}  // namespace brivok_render::dim::internal

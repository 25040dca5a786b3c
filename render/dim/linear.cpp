// Linear (rotated) and aligned dimensions: where the dimension line meets the extension lines,
// whether arrowheads and text fit between them, where the text goes, and the dimension line with
// its arrowheads or ticks, outside stubs, leader and jog.
#include <algorithm>
#include <cmath>
#include <limits>

#include "render/dim/internal/work.hpp"
#include "render/dim/measure.hpp"
#include "render/dim/text.hpp"
#include "render/internal/finite.hpp"

namespace brivok_render::dim::internal {

namespace {

using brivok_render::internal::finite;

// Arrowheads that take no room on the line.
bool takes_no_room(Arrowhead a) {
    return a == Arrowhead::Oblique || a == Arrowhead::ArchTick || a == Arrowhead::Integral || a == Arrowhead::None;
}

}  // namespace

void Work::linear() {
    using Tag = brivok_doc::entity::DimKind::Tag;
    const Vec2 p13 = xy(d.p13);
    const Vec2 p14 = xy(d.p14);
    const Vec2 defpt = xy(d.defpt);
    const double kind_rotation = d.kind.tag == Tag::Linear ? d.kind.rotation : 0.0;

    const Vec2 u = linear_direction(d);

    // Definition points: along the oblique angle when it crosses the dimension line, else square.
    Vec2 d1 = defpt + u * (p13 - defpt).dot(u);
    Vec2 d2 = defpt + u * (p14 - defpt).dot(u);
    if (d.marks.oblique) {
        const Vec2 o = dir_of(*d.marks.oblique);
        const double den = u.y * o.x - u.x * o.y;
        if (finite(o) && std::fabs(den) > 1e-6) {
            const double t1 = ((defpt.x - p13.x) * u.y - (defpt.y - p13.y) * u.x) / den;
            const double t2 = ((defpt.x - p14.x) * u.y - (defpt.y - p14.y) * u.x) / den;
            d1 = p13 + o * t1;
            d2 = p14 + o * t2;
        }
    }

    g.text = linear_text(measured_value(d), d, st, "");
    const double dim_len = (d2 - d1).len();
    if (!st.suppressExt1) extension_line(p13, d1, false);
    if (!st.suppressExt2) extension_line(p14, d2, true);
    // D1 and D2 lie on the line along u, so e is u or its reverse: taken from u itself, it keeps
    // the exact turn that the rounding of points far from the origin would lose.
    Vec2 e = (d2 - d1).normalized();
    if ((e.x == 0.0 && e.y == 0.0) || !finite(e)) e = u;
    else e = e.dot(u) >= 0.0 ? u : -u;

    // Fit decision.
    const Extent te = measure_text(g.text);
    const bool has_text = te.w > 0.0;
    const bool no_room = ticks || (takes_no_room(first) && takes_no_room(second));
    const double arrow_room = no_room ? 0.0 : asz;
    const bool arrows_fit = no_room || dim_len > 2.0 * asz + 1e-9;
    const double psi = readable(angle_of_dir(e));
    const double inside_rotation = st.textInsideHorizontal ? 0.0 : psi;
    const double vpos = std::isfinite(st.textVerticalPos) ? st.textVerticalPos : 0.0;
    const bool text_in_line = st.textAbove == 0 && std::fabs(vpos) < 0.7;
    const double h = half_extent(te, inside_rotation, e) + (text_in_line ? gap : 0.0);
    const int jc = std::min<int>(st.textJust, 4);

    bool text_moved = false;
    bool arrows_inside = arrows_fit;
    if (has_text && st.textJust < 3 && !d.userTextPos) {
        if (2.0 * h + 2.0 * arrow_room <= dim_len) {
            arrows_inside = true;
        } else if (st.textInside) {
            arrows_inside = false;
        } else {
            switch (st.fit) {
                case 0:
                    text_moved = true;
                    arrows_inside = false;
                    break;
                case 1:
                    text_moved = dim_len < 2.0 * h;
                    arrows_inside = false;
                    break;
                case 2:
                    text_moved = true;
                    arrows_inside = arrows_fit;
                    break;
                default:
                    text_moved = dim_len < 2.0 * h || arrows_fit;
                    arrows_inside = text_moved && arrows_fit;
                    break;
            }
        }
    }
    rotation = text_moved ? (st.textOutsideHorizontal ? 0.0 : psi) : inside_rotation;

    // Text position.
    const double h2 = half_extent(te, rotation, e);
    Vec2 on_line = (d1 + d2) / 2.0;
    if (text_moved) {
        // std::max keeps asz when the tick size is NaN.
        on_line = d2 + e * (2.0 * std::max(asz, tick) + gap + h2);
    } else if (jc == 1) {
        on_line = d1 + e * (h2 + arrow_room + gap + asz);
    } else if (jc == 2) {
        on_line = d2 - e * (h2 + arrow_room + gap + asz);
    }
    const double side = e.x * (defpt.y - p13.y) - e.y * (defpt.x - p13.x);
    const Vec2 left(-e.y, e.x);
    const Vec2 right(e.y, -e.x);
    const Vec2 s = side >= 0.0 ? left : right;
    Vec2 v;
    if (std::fabs(e.x) > 1e-9 && std::fabs(kind_rotation) < 1e-12) {
        v = e.x > 0.0 ? left : right;
    } else if (std::fabs(kind_rotation) < 1e-12) {
        v = e.y > 0.0 ? left : right;
    } else {
        v = e.dot(dir_of(kind_rotation)) >= 0.0 ? left : right;
    }
    Vec2 offset;
    switch (st.textAbove) {
        case 0: offset = v * (vpos * th); break;
        case 2: offset = s * (half_extent(te, rotation, s) + gap); break;
        case 4: offset = -v * (half_extent(te, rotation, v) + gap); break;
        default: offset = v * (half_extent(te, rotation, v) + gap); break;
    }
    if (has_text && st.textJust >= 3 && !d.userTextPos) {
        // Beside an extension line, reading along it.
        const bool at_first = st.textJust == 3;
        const Vec2 a = at_first ? p13 : p14;
        const Vec2 b = at_first ? d1 : d2;
        const double sigma = at_first ? -1.0 : 1.0;
        Vec2 w = (b - a).normalized();
        if (w.x == 0.0 && w.y == 0.0) w = s;
        rotation = readable(angle_of_dir(w));
        text_pos = b + w * (k * st.extExtend + gap + te.w / 2.0) + e * (sigma * (gap + te.h / 2.0));
    } else if (!d.userTextPos) {
        text_pos = on_line + offset;
    }

    // Dimension line.
    const double dle = no_room ? k * st.dimLineExtend : 0.0;
    const double inf = std::numeric_limits<double>::infinity();
    const double lo = st.suppressDim1 ? dim_len / 2.0 : -inf;
    const double hi = st.suppressDim2 ? dim_len / 2.0 : inf;
    auto within = [&](Vec2 a, Vec2 b) { segment_within(d1, e, lo, hi, a, b); };
    // The inner line, left open under text that sits in it. Text the user placed is left clear
    // wherever its box lies across the line, as moving it along the line puts it there.
    const double along_half = half_extent(te, rotation, e);
    const double across_half = half_extent(te, rotation, left);
    const double off_line = std::fabs((text_pos - d1).dot(left));
    const bool user_text_on_line = d.userTextPos && has_text && off_line < across_half;
    const bool open_under_text =
        d.userTextPos ? user_text_on_line : text_in_line && has_text && !text_moved && jc <= 2;
    auto around_text = [&](Vec2 a, Vec2 b) {
        if (!open_under_text) {
            within(a, b);
            return;
        }
        const double hg = along_half + gap;
        const double ca = (text_pos - e * hg - d1).dot(e);
        const double cb = (text_pos + e * hg - d1).dot(e);
        const double ta = (a - d1).dot(e);
        const double tb = (b - d1).dot(e);
        if (ca > ta + 1e-9) within(a, d1 + e * std::min(ca, tb));
        if (tb - 1e-9 > cb) within(d1 + e * std::max(cb, ta), b);
    };

    Vec2 line_start = d1;
    Vec2 line_end = d2;
    if (arrows_inside) {
        const double c1 = st.suppressDim1 ? 0.0 : place_arrow(first, d1, -e);
        const double c2 = st.suppressDim2 ? 0.0 : place_arrow(second, d2, e);
        around_text(d1 - e * dle + e * c1, d2 + e * dle - e * c2);
    } else {
        if (!st.suppressOutsideArrows) {
            if (!st.suppressDim1) place_arrow(first, d1, e);
            if (!st.suppressDim2) place_arrow(second, d2, -e);
            within(d1 - e * (2.0 * asz), d1);
            within(d2, d2 + e * (2.0 * asz));
            line_start = d1 - e * (2.0 * asz);
            line_end = d2 + e * (2.0 * asz);
        }
        if (st.forceLineInside) around_text(d1, d2);
    }

    if (text_moved) {
        // The line carried on to the text moved beyond the second extension line.
        const double c = e.dot((text_pos - offset) - e * (h2 + gap) - line_end);
        if (c > 0.0) within(line_end, line_end + e * c);
    }

    // Text the user moved past an extension line, on the line or beside it: unless it moves
    // free of the line, the line runs on to it, under it when it stands beside the line.
    if (d.userTextPos && has_text && st.textMove != 2) {
        const double c = (text_pos - d1).dot(e);
        const double hw = along_half;
        const double beside = across_half + gap;
        if (user_text_on_line || off_line <= beside + 1e-9 * (1.0 + beside)) {
            const double to = user_text_on_line ? c - hw - gap : c + hw;
            const double from = user_text_on_line ? c + hw + gap : c - hw;
            const double t_end = (line_end - d1).dot(e);
            const double t_start = (line_start - d1).dot(e);
            if (c > dim_len && to > t_end) within(line_end, d1 + e * to);
            if (c < 0.0 && from < t_start) within(d1 + e * from, line_start);
        }
    }

    if (d.userTextPos && st.textMove == 1 && has_text) {
        const Vec2 mid = (d1 + d2) / 2.0;
        const Vec2 p = text_pos;
        const double dist = std::fabs(e.x * (p.y - mid.y) - e.y * (p.x - mid.x));
        if (dist > te.h / 2.0 + gap + 1e-9) {
            const Vec2 dr = dir_of(rotation);
            const double sigma = (mid - p).dot(dr) >= 0.0 ? 1.0 : -1.0;
            g.dim({mid, p + dr * (sigma * (te.w / 2.0 + gap))});
        }
    }

    if (d.marks.jogLine) {
        const Vec2 j = d1 + e * (xy(*d.marks.jogLine) - d1).dot(e);
        if (1.5 * th > 0.0 && finite(j)) {
            const double rho = 0.75 * th;
            const Vec2 n(-e.y, e.x);
            g.cut(j, rho, 0);
            g.dim({j - e * rho, j - e * (rho / 4.0) + n * rho, j + e * (rho / 4.0) - n * rho, j + e * rho});
        }
    }
}

}  // namespace brivok_render::dim::internal

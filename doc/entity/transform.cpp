// Entity transforms: every kind mapped in place by a plane affine transform, keeping each kind's
// sizes, angles and orientation in a form the kind can represent.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "doc/entity/kind.hpp"
#include "doc/header.hpp"

namespace brivok_doc::entity {

using brivok_geom::Mat3;
using brivok_geom::norm_angle;
using brivok_geom::Vec2;
using brivok_geom::Vec3;

namespace {

// The determinant divided by the square of the matrix's largest linear entry, and that entry:
// a·d − b·c taken as it stands underflows to 0 for a scale below about 1e-154 and overflows
// above about 1e154, so sizes would collapse to 0 or grow to infinity while points scale right.
struct Det {
    double unit;  // the determinant of the matrix scaled to a largest entry of 1
    double big;   // that largest entry's magnitude
};

Det det_of(const Mat3& m) {
    const double big = std::max({std::fabs(m.a), std::fabs(m.b), std::fabs(m.c), std::fabs(m.d)});
    if (!(big > 0.0) || !std::isfinite(big)) return {m.det(), 1.0};
    return {(m.a / big) * (m.d / big) - (m.c / big) * (m.b / big), big};
}

// A turn with a uniform scale, mirrored or not.
bool is_turn(const Mat3& m) { return (m.a == m.d && m.b == -m.c) || (m.a == -m.d && m.b == m.c); }

// √|det|, the factor lengths scale by. A turn scales every direction alike, so its factor is the
// length of the mapped x axis: √|det| of a 45° turn would round its entries' squares and give a
// circle turned by it a radius 2e-16 too large.
double length_factor(const Mat3& m, Det det) {
    if (is_turn(m)) {
        // A plain turn by any angle: its cosine and sine round, so their length may miss 1 by an
        // ulp, which no one means as a scale.
        const double h = std::hypot(m.a, m.b);
        return std::fabs(h - 1.0) <= 4.0 * std::numeric_limits<double>::epsilon() ? 1.0 : h;
    }
    return det.big * std::sqrt(std::fabs(det.unit));
}

// What one call computes once, before any field changes.
struct Xform {
    Mat3 m;
    double s;       // length factor √|det|: 1 for moves, rotations and mirrors
    double rot;     // angle of the image of the x axis
    bool mirror;    // det < 0 (zero or NaN: not mirroring)
    bool readable;  // mirrored text keeps reading forwards (TextMirror::Readable)
    // The transform only shifts: angles and parameters are kept as they are rather than found
    // again from mapped points, which would move them by rounding at every move.
    bool shift;
    // A turn with a uniform scale, mirrored or not: every direction turns by the same angle (or
    // is reflected alike), so angles along a curve follow by sums rather than from mapped points,
    // which far from the origin keep only the points' rounding.
    bool turn_only;
    double dz;  // raised by
    bool uneven;  // scales one direction more than another (or leans)

    Xform(const Mat3& mat, TextMirror text, double up) : Xform(mat, det_of(mat), text, up) {}
    Xform(const Mat3& mat, Det det, TextMirror text, double up)
        : m(mat),
          s(length_factor(mat, det)),
          rot(mat.rotation()),
          mirror(det.unit < 0.0),
          readable(text == TextMirror::Readable),
          shift(mat.shifts_only()),
          turn_only(is_turn(mat)),
          dz(up),
          uneven(!shift && !turn_only && !mat.conformal(1e-12)) {}

    Vec2 map(Vec2 p) const { return m.apply(p); }
    void map(Vec3& p) const {
        const Vec2 q = m.apply({p.x, p.y});
        p.x = q.x;
        p.y = q.y;
        if (dz != 0.0) p.z += dz;
    }
    void raise(double& elevation) const {
        if (dz != 0.0) elevation += dz;
    }
    Vec2 lin(Vec2 v) const { return m.apply_vector(v); }
    // Sums of angles at whole multiples of 30° or 45° stay on those angles exactly: 30° + 120°
    // would otherwise end 1 ulp short of 150°, written to a file as 149.99999999999997.
    double turn(double a) const { return brivok_geom::exact_turn(norm_angle(a + rot)); }
    double reflect(double a) const { return brivok_geom::exact_turn(norm_angle(2.0 * rot - norm_angle(a + rot))); }
    // Turned, or reflected under a mirroring transform: the angle of a direction drawn in the
    // entity's own frame.
    double turn_or_reflect(double a) const { return mirror ? reflect(a) : turn(a); }
    // The angle a direction drawn at `a` has after the matrix: turned or reflected as above while
    // the matrix keeps shapes; under an uneven scale the direction's own image, which leans toward
    // the stretch (a text or a measuring direction inside a block scaled more one way).
    double along(double a) const {
        if (!uneven) return turn_or_reflect(a);
        const Vec2 v = lin(Vec2::from_angle(a));
        if (!(v.len() > 0.0) || !std::isfinite(v.len())) return turn_or_reflect(a);
        return brivok_geom::exact_turn(norm_angle(std::atan2(v.y, v.x)));
    }
};

// Angle of p seen from c, in [0, 2π).
double angle_from(Vec2 c, Vec2 p) { return norm_angle(std::atan2(p.y - c.y, p.x - c.x)); }

void map_vertices(const Xform& x, std::vector<brivok_geom::PolyVertex>& vs, bool widths) {
    for (auto& v : vs) {
        v.p = x.map(v.p);
        // A straight piece stays +0: a negated zero would show in JSON but not come back from a file.
        if (x.mirror && v.bulge != 0.0) v.bulge = -v.bulge;
        if (widths) {
            v.start_width *= x.s;
            v.end_width *= x.s;
        }
    }
}

void map_loops(const Xform& x, std::vector<HatchLoop>& loops) {
    for (auto& l : loops) map_vertices(x, l.vertices, false);
}

// A text placed in a block reference or as an attribute: its rotation always turns.
void map_text_common(const Xform& x, Text& t) {
    x.map(t.insert);
    if (t.alignPt) x.map(*t.alignPt);
    t.height *= x.s;
}

// ---- mirrored text that stays readable ----
//
// A reflection turns a text's box over. Two frames that read forwards cover the turned box: the
// image of the text's own x axis with its up side now on the other side (the rows of its
// justification swap: top for baseline), or that image reversed (the columns swap: right for
// left). The one nearer the text's own reading direction is taken, rows on a tie, so that a text
// mirrored in a vertical line keeps its direction and one mirrored in a horizontal line too.
struct ReadableFrame {
    double rotation;  // the new reading direction
    bool rows;        // top and bottom swap; otherwise left and right
};

double angle_gap(double a, double b) {
    const double d = norm_angle(a - b);
    return std::min(d, brivok_geom::kTau - d);
}

ReadableFrame readable_frame(const Xform& x, double reading) {
    const double image = x.reflect(reading);
    const double reversed = norm_angle(image + brivok_geom::kPi);
    if (angle_gap(reversed, reading) < angle_gap(image, reading) - 1e-9) return {reversed, false};
    return {image, true};
}

// Baseline and bottom become top, top becomes baseline: the box's far side takes the point's place.
VAlign swapped(VAlign v) {
    switch (v) {
        case VAlign::Baseline:
        case VAlign::Bottom: return VAlign::Top;
        case VAlign::Top: return VAlign::Baseline;
        case VAlign::Middle: break;
    }
    return v;
}

HAlign swapped(HAlign h) { return h == HAlign::Left ? HAlign::Right : h == HAlign::Right ? HAlign::Left : h; }

void set_xy(Vec3& p, Vec2 q) {
    p.x = q.x;
    p.y = q.y;
}

// An aligned or fit text with two distinct points runs between them, whatever its rotation says.
bool spans_two_points(const Text& t) {
    return (t.halign == HAlign::Aligned || t.halign == HAlign::Fit) && t.alignPt &&
           t.alignPt->xy().dist(t.insert.xy()) > 1e-12;
}

void mirror_readable(const Xform& x, Text& t) {
    // Its upright strokes are reflected with the box, so in either frame it leans the other way.
    // An upright text stays +0, as written back.
    if (t.oblique != 0.0) t.oblique = -t.oblique;
    const bool two_points = spans_two_points(t);
    if (two_points) {
        // The baseline runs between the points: reversed, or moved across the box by its height.
        const Vec2 a = t.insert.xy();
        const Vec2 b = t.alignPt->xy();
        const double reading = angle_from(a, b);
        const ReadableFrame f = readable_frame(x, reading);
        Vec2 p = x.map(a);
        Vec2 q = x.map(b);
        if (f.rows) {
            const Vec2 along = Vec2::from_angle(reading);
            const Vec2 up = x.lin(Vec2(-along.y, along.x) * t.height);
            p = p + up;
            q = q + up;
        } else {
            std::swap(p, q);
        }
        set_xy(t.insert, p);
        set_xy(*t.alignPt, q);
        t.rotation = angle_from(p, q);
        t.height *= x.s;
        return;
    }
    if (t.halign == HAlign::Aligned || t.halign == HAlign::Fit) {
        // Without a second point it is drawn as left text on the baseline, so it mirrors as that
        // does: kept between its two equal points it would run on from the mirrored start.
        t.halign = HAlign::Left;
        t.valign = VAlign::Baseline;
        t.alignPt.reset();
    }
    // The point the text hangs from (the renderer's rule): the insertion point on the baseline at
    // the left, else the alignment point.
    const bool at_insert = !t.alignPt || (t.halign == HAlign::Left && t.valign == VAlign::Baseline);
    const Vec2 j = x.map(at_insert ? t.insert.xy() : t.alignPt->xy());
    const ReadableFrame f = readable_frame(x, t.rotation);
    map_text_common(x, t);
    if (f.rows) {
        t.valign = swapped(t.valign);
    } else {
        t.halign = swapped(t.halign);
    }
    if (t.halign == HAlign::Left && t.valign == VAlign::Baseline) {
        set_xy(t.insert, j);
        // Left on the baseline hangs from the insertion point alone; a second point kept here
        // would be written but never read back.
        t.alignPt.reset();
    } else {
        if (!t.alignPt) t.alignPt = t.insert;
        set_xy(*t.alignPt, j);
    }
    t.rotation = f.rotation;
}

// ---- mirrored text drawn as its mirror image (MIRRTEXT 1) ----
//
// The reflected frame of a text is turned over: it is the image of the text's reading direction
// with the text drawn upside down, or that image reversed with the text drawn backwards. The one
// nearer the text's own reading direction is taken, as for readable text, so that a text mirrored
// in a vertical line reads backwards along its old direction. The points are mapped; a text
// between two points drawn backwards has them swapped, as it runs from its second point then.
void mirror_image(const Xform& x, Text& t) {
    const bool two_points = spans_two_points(t);
    const double reading = two_points ? angle_from(t.insert.xy(), t.alignPt->xy()) : t.rotation;
    const ReadableFrame f = readable_frame(x, reading);
    map_text_common(x, t);
    if (f.rows) {
        t.upsideDown = !t.upsideDown;
    } else {
        t.backwards = !t.backwards;
        if (two_points) std::swap(t.insert, *t.alignPt);
    }
    t.rotation = two_points ? angle_from(t.insert.xy(), t.alignPt->xy()) : f.rotation;
}

// Attachment points 1 to 9 run in rows of three from the top left.
void mirror_readable(const Xform& x, MText& t) {
    const ReadableFrame f = readable_frame(x, t.rotation);
    if (t.attach >= 1 && t.attach <= 9) {
        int row = (t.attach - 1) / 3;
        int col = (t.attach - 1) % 3;
        if (f.rows) {
            row = 2 - row;
        } else {
            col = 2 - col;
        }
        t.attach = static_cast<std::uint8_t>(row * 3 + col + 1);
    }
    t.rotation = f.rotation;
}

void apply(const Xform& x, Line& r) {
    x.map(r.a);
    x.map(r.b);
}
void apply(const Xform& x, Point& r) { x.map(r.p); }
void apply(const Xform& x, Circle& r) {
    x.map(r.center);
    r.radius *= x.s;
}
void apply(const Xform& x, Arc& r) {
    if (x.shift) {
        x.map(r.center);
        r.start = norm_angle(r.start);
        r.end = norm_angle(r.end);
        return;
    }
    const Vec2 c = r.center.xy();
    const Vec2 start = c + Vec2::from_angle(r.start) * r.radius;
    const Vec2 end = c + Vec2::from_angle(r.end) * r.radius;
    x.map(r.center);
    r.radius *= x.s;
    const Vec2 nc = r.center.xy();
    const double a0 = x.turn_only ? x.turn_or_reflect(r.start) : angle_from(nc, x.map(start));
    const double a1 = x.turn_only ? x.turn_or_reflect(r.end) : angle_from(nc, x.map(end));
    // A mirrored arc runs the other way round; swapping its ends keeps it counter-clockwise.
    r.start = x.mirror ? a1 : a0;
    r.end = x.mirror ? a0 : a1;
}
void apply(const Xform& x, Ellipse& r) {
    if (x.shift) return x.map(r.center);
    const brivok_geom::curve::Ellipse old{r.center.xy(), r.major.xy(), r.ratio, r.start, r.end};
    x.map(r.center);
    Vec2 major = x.lin(r.major.xy());
    if (x.uneven) {
        // The image's own axes are the pair of its conjugate half-axes that stand square; the
        // major axis alone, with the ratio kept, would draw another ellipse.
        const auto axes = brivok_geom::curve::square_half_axes(x.lin(old.major), x.lin(old.minor()));
        const Vec2 a = axes.first;
        const Vec2 b = axes.second;
        const double longer = std::max(a.len(), b.len());
        const double shorter = std::min(a.len(), b.len());
        if (longer > 0.0 && std::isfinite(longer) && shorter > 0.0) {
            major = a.len() >= b.len() ? a : b;
            r.ratio = std::min(shorter / longer, 1.0);
        }
    }
    r.major = {major.x, major.y, 0.0};
    const double sweep = r.end - r.start;
    if (!std::isfinite(sweep)) return;
    double rem = std::fmod(sweep, brivok_geom::kTau);
    if (rem < 0.0) rem += brivok_geom::kTau;
    if (rem >= brivok_geom::kTau || rem <= 1e-9 || std::fabs(rem - brivok_geom::kTau) < 1e-9) return;  // full
    const brivok_geom::curve::Ellipse now{r.center.xy(), major, r.ratio, 0.0, 0.0};
    // Under a turn the parameters stay with the turned major axis; a mirror runs them backwards.
    const double t0 = !x.turn_only ? now.param_of(x.map(old.point_at(old.start)))
                      : x.mirror   ? norm_angle(-r.start)
                                   : norm_angle(r.start);
    const double t1 = !x.turn_only ? now.param_of(x.map(old.point_at(old.end)))
                      : x.mirror   ? norm_angle(-r.end)
                                   : norm_angle(r.end);
    r.start = x.mirror ? t1 : t0;
    r.end = x.mirror ? t0 : t1;
}
void apply(const Xform& x, LwPolyline& r) {
    map_vertices(x, r.vertices, true);
    r.const_width *= x.s;
    x.raise(r.elevation);
}
void apply(const Xform& x, Polyline3d& r) {
    for (auto& p : r.points) x.map(p);
}
void apply(const Xform& x, brivok_geom::Spline& r) { r.transform(x.m); }
void apply(const Xform& x, Helix& r) {
    if (x.shift) {
        x.map(r.center);
        r.startAngle = norm_angle(r.startAngle);
        return;
    }
    const Vec2 start = r.center.xy() + Vec2::from_angle(r.startAngle) * r.baseRadius;
    x.map(r.center);
    r.baseRadius *= x.s;
    r.topRadius *= x.s;
    r.height *= x.s;
    r.startAngle = x.turn_only ? x.turn_or_reflect(r.startAngle) : angle_from(r.center.xy(), x.map(start));
    if (x.mirror) r.ccw = !r.ccw;
}
void apply(const Xform& x, RayLine& r) {
    x.map(r.base);
    const Vec2 d = x.lin(r.dir.xy());
    const double len = std::hypot(d.x, d.y);
    const Vec2 u = len > 1e-9 ? d / len : Vec2(0.0, 0.0);
    r.dir = {u.x, u.y, 0.0};
}
// A stand-alone text (and an attribute definition) stays readable under a mirror, or is drawn as
// its mirror image when MIRRTEXT says.
void apply(const Xform& x, Text& r) {
    if (x.mirror) return x.readable ? mirror_readable(x, r) : mirror_image(x, r);
    map_text_common(x, r);
    r.rotation = x.along(r.rotation);
}
void apply(const Xform& x, Attrib& r) { apply(x, r.text); }
// A multiline text's sizes go with the drawing's lengths, so that it wraps where it did.
void scale_sizes(const Xform& x, MText& r) {
    r.height *= x.s;
    r.width *= x.s;
    if (r.columns) {
        r.columns->gutter *= x.s;
        r.columns->height *= x.s;
        for (double& h : r.columns->heights) h *= x.s;
    }
}
void apply(const Xform& x, MText& r) {
    x.map(r.insert);
    scale_sizes(x, r);
    if (x.mirror && x.readable) return mirror_readable(x, r);
    r.rotation = x.mirror ? x.turn(r.rotation) : x.along(r.rotation);
}
// A reference's attributes turn with it, and stay readable under a mirror unless MIRRTEXT says.
void map_attribs(const Xform& x, Insert& r) {
    for (auto& a : r.attribs) {
        if (x.mirror) {
            x.readable ? mirror_readable(x, a.text) : mirror_image(x, a.text);
            continue;
        }
        map_text_common(x, a.text);
        a.text.rotation = x.along(a.text.rotation);
    }
}

// Under an uneven scale the reference's own axes go where the matrix takes them: the turn and the
// scale along each follow from their images, as the reference inside an unevenly scaled block is
// drawn. The uniform share of the scale would turn a reference by the matrix's own angle and give
// it equal scales, reshaping what it shows. An image of the y axis that leans off square (a turned
// reference in a block stretched along another direction) keeps only its part across the new x
// axis, which keeps the area. False, changing nothing, when the matrix flattens that x axis.
bool apply_uneven(const Xform& x, Insert& r) {
    const Vec2 u = Vec2::from_angle(r.rotation);
    const Vec2 mu = x.lin(u);
    const double along = mu.len();
    if (!(along > 0.0) || !std::isfinite(along)) return false;
    const Vec2 nu = mu / along;
    const double across = x.lin(Vec2(-u.y, u.x)).dot(Vec2(-nu.y, nu.x));  // negative under a mirror
    x.map(r.insert);
    r.rotation = brivok_geom::exact_turn(angle_from({}, mu));
    r.scale.x *= along;
    r.scale.y *= across;
    r.scale.z *= x.s;
    map_attribs(x, r);
    // The repetition's offsets run along the reference's axes, unscaled by it.
    r.colSpacing *= along;
    if (r.rowSpacing != 0.0) r.rowSpacing *= across;  // no rows stays +0
    return true;
}

void apply(const Xform& x, Insert& r) {
    if (x.uneven && apply_uneven(x, r)) return;
    x.map(r.insert);
    r.scale = r.scale * x.s;
    r.rotation = x.turn(r.rotation);
    if (x.mirror) {
        // A mirrored block is the block flipped in its own y axis, then turned.
        r.scale.y = -r.scale.y;
        r.rotation = norm_angle(2.0 * x.rot - r.rotation);
    }
    map_attribs(x, r);
    r.colSpacing *= x.s;
    // The rows of an array run along the reference's turned y axis, whatever the sign of its y
    // scale: a mirror, which flips that scale, must send them the other way as well.
    if (r.rowSpacing != 0.0) r.rowSpacing *= x.mirror ? -x.s : x.s;  // no rows stays +0
}
void apply(const Xform& x, Dimension& r) {
    for (Vec3* p : {&r.defpt, &r.textMid, &r.p13, &r.p14, &r.p15, &r.p16}) x.map(*p);
    // The rotation of a linear dimension is the direction it measures along: under a mirror it
    // is reflected like every other direction, or the mirrored dimension would measure a
    // different length.
    if (r.kind.tag == DimKind::Tag::Linear) r.kind.rotation = x.along(r.kind.rotation);
    // An arc length runs counter-clockwise from p13 to p14; a mirror turns it clockwise, so the
    // ends change places or the image would measure the rest of the circle.
    if (x.mirror && r.kind.tag == DimKind::Tag::ArcLength) std::swap(r.p13, r.p14);
    if (r.marks.oblique) r.marks.oblique = x.along(*r.marks.oblique);
    if (r.marks.jogLine) x.map(*r.marks.jogLine);
    if (r.marks.jogged) {
        x.map(r.marks.jogged->center);
        x.map(r.marks.jogged->jog);
    }
    for (auto& b : r.marks.breaks) {
        x.map(b.at);
        b.size *= x.s;
    }
    r.block.reset();  // the drawn geometry no longer matches
}
void apply(const Xform& x, MLine& r) {
    // A cut is a distance along its segment, which an uneven scale stretches by the segment's own
    // factor: by the length factor the gaps would leave the places they were cut at.
    const std::vector<Vec2> along = x.turn_only ? std::vector<Vec2>{} : r.directions();
    for (std::size_t i = 0; i < r.vertices.size(); ++i) {
        auto& v = r.vertices[i];
        x.map(v.p);
        const double k = i < along.size() && along[i].len() > 0.0 ? x.lin(along[i]).len() : x.s;
        for (auto& c : v.cuts) {
            c.start *= k;
            c.end *= k;
        }
    }
    // A negative scale puts every element on the other side of the path, as a mirror must.
    if (r.scale != 0.0) r.scale *= x.mirror ? -x.s : x.s;
    // A cap's angle is measured counter-clockwise from the path, which a mirror turns clockwise:
    // the mirror image of a cap at angle a is the cap at pi - a.
    if (x.mirror) {
        r.def.startCaps.angle = brivok_geom::kPi - r.def.startCaps.angle;
        r.def.endCaps.angle = brivok_geom::kPi - r.def.endCaps.angle;
    }
}
void apply(const Xform& x, Leader& r) {
    for (auto& p : r.vertices) x.map(p);
}
// The landing line stays horizontal and the text upright, so the content is put back at the end
// of the mapped landing line on the side away from the leader: mapped with the points it would
// sit beside or on top of its own leader after a rotation or a mirror.
void apply(const Xform& x, MLeader& r) {
    const double before = r.content_side();
    const auto lead_before = r.leader_side();
    const Vec2 end_before = r.landing_end();
    for (auto& leader : r.leaders) {
        for (auto& p : leader) x.map(p);
    }
    x.map(r.landing);
    r.dogleg *= x.s;
    r.arrowSize *= x.s;
    double after = before;
    if (!r.leaders.empty()) {
        // Away from the mapped leader; one that now leaves the landing vertically keeps the
        // content on the side the transform takes it to.
        const double turned = x.lin({before, 0.0}).x;
        after = turned < 0.0 ? -1.0 : turned > 0.0 ? 1.0 : before;
        // The content changes side when the leader does, so content kept on the leader's side
        // (a leader dragged across) stays there.
        if (const auto lead_after = r.leader_side()) {
            after = lead_before ? before * *lead_before * *lead_after : *lead_after;
        }
    }
    const Vec2 end_after{r.landing.x + after * r.dogleg, r.landing.y};
    const double flip = after == before ? 1.0 : -1.0;
    if (r.text) {
        const Vec2 off = r.text->insert.xy() - end_before;
        const Vec2 placed = end_after + Vec2(off.x * x.s * flip, off.y * x.s);
        r.text->insert = {placed.x, placed.y, r.text->insert.z + x.dz};
        scale_sizes(x, *r.text);
        // Left and right attachment swap with the side.
        if (flip < 0.0 && r.text->attach >= 1 && r.text->attach <= 9) {
            const int a = r.text->attach - 1;
            r.text->attach = static_cast<std::uint8_t>(a / 3 * 3 + (2 - a % 3) + 1);
        }
    }
    if (r.block) {
        // The block turns and mirrors with the drawing, about the end of the landing line.
        apply(x, *r.block);
        const Vec2 shift = end_after - x.map(end_before);
        r.move_block(shift.x, shift.y);
    }
}
void apply(const Xform& x, Hatch& r) {
    map_loops(x, r.loops);
    x.raise(r.elevation);
    r.scale *= x.s;
    r.angle = x.turn(r.angle);
    r.origin = x.map(r.origin);
    // A gradient runs from its first colour to its second along its angle: that direction goes
    // with the area, reflected too by a mirror.
    if (r.gradient && !x.shift) {
        const Vec2 dir = x.lin(Vec2::from_angle(r.gradient->angle));
        if (dir.len() > 0.0) r.gradient->angle = angle_from({}, dir);
    }
}
void apply(const Xform& x, Solid& r) {
    for (auto& c : r.corners) x.map(c);
}
void apply(const Xform& x, Face3d& r) {
    for (auto& c : r.corners) x.map(c);
}
void apply(const Xform& x, Region& r) { map_loops(x, r.loops); }
void apply(const Xform& x, Viewport& r) {
    x.map(r.center);
    r.width *= x.s;
    r.height *= x.s;
}
void apply(const Xform& x, Image& r) {
    x.map(r.insert);
    const Vec2 u = x.lin(r.u.xy());
    const Vec2 v = x.lin(r.v.xy());
    r.u = {u.x, u.y, 0.0};
    r.v = {v.x, v.y, 0.0};
}
void apply(const Xform& x, Wipeout& r) {
    for (auto& p : r.boundary) p = x.map(p);
    x.raise(r.elevation);
}
// A table has no rotation: a rotating transform moves its insertion point only.
void apply(const Xform& x, Table& r) {
    if (r.breaks) {
        r.breaks->height *= x.s;
        r.breaks->spacing *= x.s;
        for (double& h : r.breaks->heights) h *= x.s;
        for (Vec2& o : r.breaks->offsets) o = x.lin(o);
    }
    x.map(r.insert);
    for (double& w : r.colWidths) w *= x.s;
    for (double& h : r.rowHeights) h *= x.s;
    r.textHeight *= x.s;
}
void apply(const Xform& x, gdt::Tolerance& r) {
    x.map(r.insert);
    double theta = 0.0;
    if (std::isfinite(r.dir.x) && std::isfinite(r.dir.y) && std::hypot(r.dir.x, r.dir.y) > 1e-12) {
        theta = norm_angle(std::atan2(r.dir.y, r.dir.x));
    }
    const double a = x.mirror ? theta : x.along(theta);
    const Vec2 u = Vec2::from_angle(a);
    r.dir = {u.x, u.y, 0.0};
}
void apply(const Xform&, Unknown&) {}

}  // namespace

TextMirror text_mirror(const header::Header& header) {
    return header.i64("MIRRTEXT", 0) != 0 ? TextMirror::Mirrored : TextMirror::Readable;
}

void EntityKind::transform(const Mat3& m, TextMirror text, double dz) {
    // The identity (a move by nothing, a turn by 0, a scale by 1) changes nothing, not even the
    // blocks of dimensions that any other transform makes anew.
    if (m == Mat3::identity() && dz == 0.0) return;
    const Xform x(m, text, dz);
    visit([&x](auto& record) { apply(x, record); });
}

}  // namespace brivok_doc::entity

#include "constraints/residual.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "constraints/error.hpp"

namespace brivok_constraints::residual {

using brivok_doc::constraint::DistAxis;
using brivok_doc::constraint::Sub;
using brivok_geom::kPi;
using brivok_geom::kTau;
using FK = Form::Kind;
using Tag = ConstraintKind::Tag;

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
// The most rows any form has.
constexpr std::size_t kMaxRows = 4;
using Rows = std::array<double, kMaxRows>;

// A line reference with its direction: unit when the line is longer than 1e-12, else b − a as
// it is (so a collapsed line gives rows of 0 instead of dividing by nothing).
struct Ln {
    Vec2 a;
    Vec2 b;
    Vec2 u;
};

Ln make_line(const std::pair<Vec2, Vec2>& l) {
    const Vec2 d = l.second - l.first;
    const double len = d.len();
    return {l.first, l.second, len > 1e-12 ? d / len : d};
}

// An angle wrapped into [−π, π); a non-finite result is 0.
double wrap(double x) {
    double r = std::fmod(x + kPi, kTau);
    if (r < 0.0) r += kTau;
    r -= kPi;
    return std::isfinite(r) ? r : 0.0;
}

// The signed angle from line 0 to line 1. Direction constraints use it rather than the cross or
// dot product of the directions: those flatten out at a right angle, so a line standing across
// its target would give the solver no slope there, and far too long a linear step near it.
double turn(const Ln& l0, const Ln& l1) { return std::atan2(l0.u.cross(l1.u), l0.u.dot(l1.u)); }

// Parallel and Smooth aim at the same (+1) or the opposite (−1) direction, Perpendicular at a
// quarter turn left (+1) or right (−1): whichever the lines are nearer now.
double nearer_sense(Tag tag, const Ln& l0, const Ln& l1) {
    if (tag == Tag::Perpendicular) return l0.u.cross(l1.u) < 0.0 ? -1.0 : 1.0;
    return l0.u.dot(l1.u) < 0.0 ? -1.0 : 1.0;
}

// The geometry of the references at one vector, each asked for as the form needs it.
struct Geo {
    const Model& m;
    std::span<const double> x;
    std::span<const GeomRef> refs;

    std::optional<Vec2> point(std::size_t i) const {
        return i < refs.size() ? m.point(x, refs[i]) : std::nullopt;
    }
    std::optional<Ln> line(std::size_t i) const {
        if (i >= refs.size()) return std::nullopt;
        if (auto l = m.line(x, refs[i])) return make_line(*l);
        return std::nullopt;
    }
    std::optional<model::Circle> circle(std::size_t i) const {
        return i < refs.size() ? m.circle(x, refs[i]) : std::nullopt;
    }
    std::optional<curves::Ell> ellipse(std::size_t i) const {
        return i < refs.size() ? m.ellipse(x, refs[i]) : std::nullopt;
    }
    std::optional<double> arc(std::size_t i) const {
        return i < refs.size() ? m.arc_sweep(x, refs[i]) : std::nullopt;
    }
    std::optional<curves::Frame> frame(std::size_t i, bool end) const {
        return i < refs.size() ? m.end_frame(x, refs[i], end) : std::nullopt;
    }
    // The centre a concentric reference offers: a circle's, else an ellipse's, else the point.
    std::optional<Vec2> centre(std::size_t i) const {
        if (auto c = circle(i)) return c->center;
        if (auto e = ellipse(i)) return e->center;
        return point(i);
    }
};

// The signed length a distance kind measures from a to b.
double distance_along(DistAxis axis, Vec2 a, Vec2 b) {
    switch (axis) {
    case DistAxis::Horizontal: return b.x - a.x;
    case DistAxis::Vertical: return b.y - a.y;
    case DistAxis::Aligned: break;
    }
    return (b - a).len();
}

// The rows of a built constraint at x with the given target (the built's own, or 0 to
// measure); false when the geometry the form needs is not there.
bool compute(const Built& bt, const Model& m, std::span<const double> x, double target, Rows& r) {
    const Geo g{m, x, bt.refs};
    const Form& f = bt.form;
    const Tag tag = bt.kind.tag;
    const double scale = bt.scale;
    switch (f.kind) {
    case FK::TwoPoints: {
        const auto p0 = g.point(0), p1 = g.point(1);
        if (!p0 || !p1) return false;
        if (tag == Tag::Symmetric) {
            const auto s = g.line(2);
            if (!s) return false;
            const Vec2 mid = (*p0 + *p1) * 0.5;
            r[0] = s->u.cross(mid - s->a);
            r[1] = (*p1 - *p0).dot(s->u);
        } else {
            r[0] = p0->x - p1->x;
            r[1] = p0->y - p1->y;
        }
        return true;
    }
    case FK::PointLine: {
        const auto p = g.point(f.swap ? 1 : 0);
        const auto l = g.line(f.swap ? 0 : 1);
        if (!p || !l) return false;
        const double c = l->u.cross(*p - l->a);
        r[0] = tag == Tag::Coincident ? c : scale * c - target;
        return true;
    }
    case FK::PointCircle: {
        const auto p = g.point(f.swap ? 1 : 0);
        const auto c = g.circle(f.swap ? 0 : 1);
        if (!p || !c) return false;
        r[0] = (*p - c->center).len() - c->radius;
        return true;
    }
    case FK::PointEllipse: {
        const auto p = g.point(f.swap ? 1 : 0);
        const auto e = g.ellipse(f.swap ? 0 : 1);
        if (!p || !e) return false;
        r[0] = e->on(*p);
        return true;
    }
    case FK::OneLine: {
        if (const auto l = g.line(0)) {
            if (tag == Tag::Horizontal) r[0] = l->a.y - l->b.y;
            else if (tag == Tag::Vertical) r[0] = l->a.x - l->b.x;
            else r[0] = scale * distance_along(bt.kind.axis, l->a, l->b) - target;
            return true;
        }
        const auto e = g.ellipse(0);
        if (!e || (tag != Tag::Horizontal && tag != Tag::Vertical)) return false;
        r[0] = tag == Tag::Horizontal ? -2.0 * e->major.y : -2.0 * e->major.x;
        return true;
    }
    case FK::PointPair: {
        const auto p0 = g.point(0), p1 = g.point(1);
        if (!p0 || !p1) return false;
        if (tag == Tag::Horizontal) r[0] = p0->y - p1->y;
        else if (tag == Tag::Vertical) r[0] = p0->x - p1->x;
        else r[0] = scale * distance_along(bt.kind.axis, *p0, *p1) - target;
        return true;
    }
    case FK::TwoLines: {
        const auto l0 = g.line(0), l1 = g.line(1);
        if (!l0 || !l1) return false;
        switch (tag) {
        case Tag::Collinear:
            r[0] = l0->u.cross(l1->a - l0->a);
            r[1] = l0->u.cross(l1->b - l0->a);
            return true;
        case Tag::Perpendicular: r[0] = wrap(turn(*l0, *l1) - scale * kPi / 2.0); return true;
        case Tag::Equal: r[0] = (l0->b - l0->a).len() - (l1->b - l1->a).len(); return true;
        case Tag::Angular: r[0] = wrap(turn(*l0, *l1) - scale * target); return true;
        default: r[0] = wrap(turn(*l0, *l1) - (scale < 0.0 ? kPi : 0.0)); return true;  // Parallel, Smooth
        }
    }
    case FK::TwoCircles: {
        if (tag == Tag::Concentric) {
            const auto c0 = g.centre(0), c1 = g.centre(1);
            if (!c0 || !c1) return false;
            r[0] = c0->x - c1->x;
            r[1] = c0->y - c1->y;
            return true;
        }
        const auto c0 = g.circle(0), c1 = g.circle(1);
        if (!c0 || !c1) return false;
        if (tag == Tag::Symmetric) {
            const auto s = g.line(2);
            if (!s) return false;
            const Vec2 mid = (c0->center + c1->center) * 0.5;
            r[0] = s->u.cross(mid - s->a);
            r[1] = (c1->center - c0->center).dot(s->u);
            r[2] = c0->radius - c1->radius;
        } else if (tag == Tag::Equal) {
            r[0] = c0->radius - c1->radius;
        } else {  // Tangent, Smooth: outside contact, or inside with the sign of the larger circle
            const double d = (c0->center - c1->center).len();
            r[0] = scale > 0.0 ? d - (c0->radius + c1->radius) : d - target * (c0->radius - c1->radius);
        }
        return true;
    }
    case FK::LineCircle: {
        const auto l = g.line(f.swap ? 1 : 0);
        const auto c = g.circle(f.swap ? 0 : 1);
        if (!l || !c) return false;
        r[0] = scale * l->u.cross(c->center - l->a) - c->radius;
        return true;
    }
    case FK::LineEllipse: {
        const auto l = g.line(f.swap ? 1 : 0);
        const auto e = g.ellipse(f.swap ? 0 : 1);
        if (!l || !e) return false;
        // The support distance of the ellipse along the line's normal.
        const double across = l->u.cross(e->major);
        const double along = e->ratio * l->u.dot(e->major);
        r[0] = scale * l->u.cross(e->center - l->a) - std::sqrt(across * across + along * along);
        return true;
    }
    case FK::SymmetricLines: {
        const auto a = g.line(0), b = g.line(1), s = g.line(2);
        if (!a || !b || !s) return false;
        const Vec2 q0 = f.swap ? b->b : b->a;
        const Vec2 q1 = f.swap ? b->a : b->b;
        r[0] = s->u.cross((a->a + q0) * 0.5 - s->a);
        r[1] = (q0 - a->a).dot(s->u);
        r[2] = s->u.cross((a->b + q1) * 0.5 - s->a);
        r[3] = (q1 - a->b).dot(s->u);
        return true;
    }
    case FK::OneCircle: {
        const auto c = g.circle(0);
        if (!c) return false;
        r[0] = (tag == Tag::Diameter ? 2.0 * c->radius : c->radius) - target;
        return true;
    }
    case FK::OneArc: {
        const auto s = g.arc(0);
        if (!s) return false;
        r[0] = *s - target;
        return true;
    }
    case FK::FixedPoint: {
        const auto p = g.point(0);
        if (!p) return false;
        r[0] = p->x - f.fixed.x;
        r[1] = p->y - f.fixed.y;
        return true;
    }
    case FK::Locked: return true;
    case FK::CurveContact: {
        if (bt.extra_at + 1 >= x.size()) return false;
        const auto a = Built::curve_at(bt.refs, m, x, 0, x[bt.extra_at]);
        const auto b = Built::curve_at(bt.refs, m, x, 1, x[bt.extra_at + 1]);
        if (!a || !b) return false;
        r[0] = a->first.x - b->first.x;
        r[1] = a->first.y - b->first.y;
        r[2] = a->second.normalized().cross(b->second.normalized());
        return true;
    }
    case FK::SplineEndCurve: {
        const std::size_t other = f.spline == 0 ? 1 : 0;
        const auto fr = g.frame(f.spline, f.end0);
        if (!fr) return false;
        const Vec2 p = fr->point, t = fr->tangent;
        if (const auto l = g.line(other)) {
            r[0] = l->u.cross(p - l->a);
            r[1] = t.cross(l->u);
        } else if (const auto c = g.circle(other)) {
            const Vec2 d = p - c->center;
            const double len = d.len();
            r[0] = len - c->radius;
            r[1] = t.dot(len > 1e-12 ? d / len : d);
        } else if (const auto e = g.ellipse(other)) {
            r[0] = e->on(p);
            r[1] = t.dot(e->normal(p));
        } else {
            return false;
        }
        return true;
    }
    case FK::EndToEnd: {
        const auto a = g.frame(0, f.end0), b = g.frame(1, f.end1);
        if (!a || !b) return false;
        // Signs that turn both frames along one path: into the junction along reference 0 and
        // out of it along reference 1.
        const double sa = f.end0 ? 1.0 : -1.0;
        const double sb = f.end1 ? -1.0 : 1.0;
        r[0] = a->point.x - b->point.x;
        r[1] = a->point.y - b->point.y;
        r[2] = (a->tangent * sa).cross(b->tangent * sb);
        if (f.curvature) r[3] = sa * a->curvature - sb * b->curvature;
        return true;
    }
    }
    return false;
}

// The ends a reference offers to a tangency: its start, its end, or both in that order.
std::vector<bool> candidate_ends(const GeomRef& ref) {
    if (ref.sub.kind == Sub::Kind::Start) return {false};
    if (ref.sub.kind == Sub::Kind::End) return {true};
    return {false, true};
}

// Tangent and Smooth when at least one object is a spline: the pair of ends that lie closest.
std::expected<void, std::string> splines_meet(Built& b, const Geo& g, bool one_spline) {
    const double inf = std::numeric_limits<double>::infinity();
    double best = inf;
    if (!one_spline) {
        for (bool e0 : candidate_ends(b.refs[0])) {
            for (bool e1 : candidate_ends(b.refs[1])) {
                const auto f0 = g.frame(0, e0), f1 = g.frame(1, e1);
                if (!f0 || !f1) continue;
                const double d = (f0->point - f1->point).len();
                if (std::isfinite(d) && d < best) {
                    best = d;
                    b.form.end0 = e0;
                    b.form.end1 = e1;
                }
            }
        }
        if (best == inf) return std::unexpected(msg::needs(b.kind, msg::need::kEndToEnd));
        b.form.kind = FK::EndToEnd;
        b.form.curvature = b.kind.tag == Tag::Smooth;
        b.rows = b.form.curvature ? 4 : 3;
        return {};
    }
    const std::uint8_t s = g.m.is_spline(b.refs[0]) ? 0 : 1;
    const std::size_t other = s == 0 ? 1 : 0;
    for (bool e : candidate_ends(b.refs[s])) {
        const auto f = g.frame(s, e);
        if (!f) continue;
        const Vec2 p = f->point;
        double d = inf;
        if (const auto l = g.line(other)) d = std::fabs(l->u.cross(p - l->a));
        else if (const auto c = g.circle(other)) d = std::fabs((p - c->center).len() - c->radius);
        else if (const auto el = g.ellipse(other)) d = std::fabs(el->on(p));
        if (std::isfinite(d) && d < best) {
            best = d;
            b.form.end0 = e;
        }
    }
    if (best == inf) return std::unexpected(msg::needs(b.kind, msg::need::kSplineEndCurve));
    b.form.kind = FK::SplineEndCurve;
    b.form.spline = s;
    b.rows = 2;
    return {};
}

std::expected<void, std::string> tangency(Built& b, const Geo& g, std::span<const double> values) {
    if (b.refs.size() != 2) return std::unexpected(msg::needs(b.kind, msg::need::kTwoObjects));
    const bool s0 = g.m.is_spline(b.refs[0]), s1 = g.m.is_spline(b.refs[1]);
    if (s0 || s1) return splines_meet(b, g, (b.kind.tag == Tag::Tangent) && (s0 != s1));
    b.rows = 1;
    const auto l0 = g.line(0), l1 = g.line(1);
    const auto c0 = g.circle(0), c1 = g.circle(1);
    const auto e0 = g.ellipse(0), e1 = g.ellipse(1);
    // The side of the line the curve's centre is on stays that side.
    auto side = [](const Ln& l, Vec2 centre) { return l.u.cross(centre - l.a) < 0.0 ? -1.0 : 1.0; };
    if ((l0 && c1) || (c0 && l1)) {
        b.form = Form::of(FK::LineCircle, !l0);
        b.scale = l0 ? side(*l0, c1->center) : side(*l1, c0->center);
        return {};
    }
    if (c0 && c1) {
        b.form.kind = FK::TwoCircles;
        const double d = (c0->center - c1->center).len();
        b.scale = d >= std::max(std::fabs(c0->radius), std::fabs(c1->radius)) ? 1.0 : -1.0;
        b.target = c0->radius < c1->radius ? -1.0 : 1.0;
        return {};
    }
    if ((l0 && e1) || (e0 && l1)) {
        b.form = Form::of(FK::LineEllipse, !l0);
        b.scale = l0 ? side(*l0, e1->center) : side(*l1, e0->center);
        return {};
    }
    if ((!c0 && !e0) || (!c1 && !e1)) {
        if (b.kind.tag == Tag::Smooth && l0 && l1) {
            b.form.kind = FK::TwoLines;
            b.scale = nearer_sense(Tag::Smooth, *l0, *l1);
            return {};
        }
        return std::unexpected(msg::needs(b.kind, msg::need::kTangent));
    }
    const auto guess = Built::contact_guess(b.refs, g.m, values);
    if (!guess) return std::unexpected(msg::no_contact(b.kind));
    b.form.kind = FK::CurveContact;
    b.extra = {guess->first, guess->second};
    b.rows = 3;
    return {};
}

}  // namespace

std::expected<Built, std::string> Built::create(const Constraint& c, const Model& m, std::span<const double> values,
                                                double target) {
    Built b;
    b.refs = c.refs;
    b.target = target;
    b.id = c.id;
    b.kind = c.kind;
    const Geo g{m, values, b.refs};
    const std::size_t n = b.refs.size();
    auto is_point = [&](std::size_t i) { return g.point(i).has_value(); };
    auto is_line = [&](std::size_t i) { return g.line(i).has_value(); };
    auto is_circle = [&](std::size_t i) { return g.circle(i).has_value(); };
    auto is_ellipse = [&](std::size_t i) { return g.ellipse(i).has_value(); };
    auto refuse = [&](std::string_view what) { return std::unexpected(msg::needs(b.kind, what)); };
    // The first row as it stands, with target 0 and scale 1: its sign is the direction to keep.
    auto first_row = [&] {
        Built probe = b;
        probe.scale = 1.0;
        Rows r{};
        return compute(probe, m, values, 0.0, r) ? r[0] : 0.0;
    };

    switch (c.kind.tag) {
    case Tag::Coincident: {
        if (n != 2) return refuse(msg::need::kTwoReferences);
        const bool p0 = is_point(0), p1 = is_point(1);
        if (p0 && p1) {
            b.form.kind = FK::TwoPoints;
            b.rows = 2;
            return b;
        }
        b.rows = 1;
        if (p0 && is_line(1)) b.form = Form::of(FK::PointLine);
        else if (is_line(0) && p1) b.form = Form::of(FK::PointLine, true);
        else if (p0 && is_circle(1)) b.form = Form::of(FK::PointCircle);
        else if (is_circle(0) && p1) b.form = Form::of(FK::PointCircle, true);
        else if (p0 && is_ellipse(1)) b.form = Form::of(FK::PointEllipse);
        else if (is_ellipse(0) && p1) b.form = Form::of(FK::PointEllipse, true);
        else return refuse(msg::need::kPointOrCurve);
        return b;
    }
    case Tag::Concentric: {
        auto ok = [&](std::size_t i) { return is_circle(i) || is_ellipse(i); };
        if (n != 2 || !(ok(0) || is_point(0)) || !(ok(1) || is_point(1)) || !(ok(0) || ok(1)))
            return refuse(msg::need::kConcentric);
        b.form.kind = FK::TwoCircles;
        b.rows = 2;
        return b;
    }
    case Tag::Fix: {
        if (n != 1) return refuse(msg::need::kOneReference);
        if (m.lock_indices(b.refs[0])) {
            b.form.kind = FK::Locked;
            b.rows = 0;
            return b;
        }
        const auto p = g.point(0);
        if (!p) return refuse(msg::need::kPointOrObject);
        b.form = Form::of(FK::FixedPoint);
        b.form.fixed = *p;
        b.rows = 2;
        return b;
    }
    case Tag::Collinear:
    case Tag::Parallel:
    case Tag::Perpendicular:
        if (n != 2 || !is_line(0) || !is_line(1)) return refuse(msg::need::kTwoLines);
        b.form.kind = FK::TwoLines;
        b.rows = c.kind.tag == Tag::Collinear ? 2 : 1;
        // The nearer of the two directions that satisfy the constraint is the one to keep.
        if (c.kind.tag != Tag::Collinear) b.scale = nearer_sense(c.kind.tag, *g.line(0), *g.line(1));
        return b;
    case Tag::Horizontal:
    case Tag::Vertical:
        b.rows = 1;
        if (n == 1 && (is_line(0) || is_ellipse(0))) b.form.kind = FK::OneLine;
        else if (n == 2 && is_point(0) && is_point(1)) b.form.kind = FK::PointPair;
        else return refuse(msg::need::kLineEllipseOrPoints);
        return b;
    case Tag::Tangent:
    case Tag::Smooth:
        if (auto done = tangency(b, g, values); !done) return std::unexpected(std::move(done.error()));
        return b;
    case Tag::Symmetric: {
        if (n != 3 || !is_line(2)) return refuse(msg::need::kSymmetryLine);
        if (is_point(0) && is_point(1)) {
            b.form.kind = FK::TwoPoints;
            b.rows = 2;
        } else if (is_line(0) && is_line(1)) {
            const Ln a = *g.line(0), l = *g.line(1), s = *g.line(2);
            const Vec2 ma0 = a.a.mirror(s.a, s.b), ma1 = a.b.mirror(s.a, s.b);
            const bool crossed = (ma0 - l.a).len() + (ma1 - l.b).len() > (ma0 - l.b).len() + (ma1 - l.a).len();
            b.form = Form::of(FK::SymmetricLines, crossed);
            b.rows = 4;
        } else if (is_circle(0) && is_circle(1)) {
            b.form.kind = FK::TwoCircles;
            b.rows = 3;
        } else {
            return refuse(msg::need::kSymmetric);
        }
        return b;
    }
    case Tag::Equal:
        if (n != 2) return refuse(msg::need::kTwoObjects);
        if (is_line(0) && is_line(1)) b.form.kind = FK::TwoLines;
        else if (is_circle(0) && is_circle(1)) b.form.kind = FK::TwoCircles;
        else return refuse(msg::need::kEqual);
        b.rows = 1;
        return b;
    case Tag::Distance: {
        const bool aligned = c.kind.axis == DistAxis::Aligned;
        b.rows = 1;
        if (n == 1 && is_line(0)) b.form.kind = FK::OneLine;
        else if (n == 2 && is_point(0) && is_point(1)) b.form.kind = FK::PointPair;
        else if (aligned && n == 2 && is_point(0) && is_line(1)) b.form = Form::of(FK::PointLine);
        else if (aligned && n == 2 && is_line(0) && is_point(1)) b.form = Form::of(FK::PointLine, true);
        else return refuse(msg::need::kDistance);
        if (!aligned || b.form.kind == FK::PointLine) b.scale = first_row() < 0.0 ? -1.0 : 1.0;
        if (!std::isfinite(target) || target < 0.0) return std::unexpected(msg::not_non_negative(b.kind));
        return b;
    }
    case Tag::Angular: {
        b.rows = 1;
        double limit = kTau;
        if (n == 1 && g.arc(0)) {
            b.form.kind = FK::OneArc;
        } else if (n == 2 && is_line(0) && is_line(1)) {
            b.form.kind = FK::TwoLines;
            const Ln l0 = *g.line(0), l1 = *g.line(1);
            b.scale = std::atan2(l0.u.cross(l1.u), l0.u.dot(l1.u)) < 0.0 ? -1.0 : 1.0;
            limit = kPi;
        } else {
            return refuse(msg::need::kAngular);
        }
        b.target = target * kDegToRad;
        if (!std::isfinite(b.target) || std::fabs(b.target) > limit) return std::unexpected(msg::angle_out_of_range());
        return b;
    }
    case Tag::Radius:
    case Tag::Diameter:
        if (n != 1 || !is_circle(0)) return refuse(msg::need::kCircle);
        b.form.kind = FK::OneCircle;
        b.rows = 1;
        if (!std::isfinite(target) || !(target > 0.0)) return std::unexpected(msg::not_positive(b.kind));
        return b;
    }
    return refuse(msg::need::kTwoReferences);
}

void Built::eval(const Model& m, std::span<const double> x, std::vector<double>& out) const {
    Rows r{};
    const bool ok = compute(*this, m, x, target, r);
    const std::size_t n = std::min<std::size_t>(rows, kMaxRows);
    for (std::size_t i = 0; i < n; ++i) out.push_back(ok ? r[i] : 0.0);
    for (std::size_t i = n; i < rows; ++i) out.push_back(0.0);
}

double Built::step_limit() const {
    // About 3 degrees a step: a line turned through a right angle this way keeps its length to
    // within a few parts in a thousand, in some 30 steps.
    constexpr double kMaxTurn = 0.05;
    if (form.kind != FK::TwoLines) return std::numeric_limits<double>::infinity();
    switch (kind.tag) {
    case Tag::Parallel:
    case Tag::Perpendicular:
    case Tag::Smooth:
    case Tag::Angular: return kMaxTurn;
    default: return std::numeric_limits<double>::infinity();
    }
}

double Built::measure(const Model& m, std::span<const double> x) const {
    if (rows == 0) return 0.0;
    Rows r{};
    if (!compute(*this, m, x, 0.0, r)) return 0.0;
    const double v = std::fabs(r[0]);
    return kind.tag == Tag::Angular ? v * kRadToDeg : v;
}

std::optional<std::pair<Vec2, Vec2>> Built::curve_at(std::span<const GeomRef> refs, const Model& m,
                                                     std::span<const double> x, std::size_t which, double t) {
    if (which >= refs.size()) return std::nullopt;
    const double c = std::cos(t), s = std::sin(t);
    if (const auto ci = m.circle(x, refs[which])) {
        return std::pair{ci->center + Vec2(c, s) * ci->radius, Vec2(-s, c) * ci->radius};
    }
    if (const auto e = m.ellipse(x, refs[which])) {
        const Vec2 mi = e->minor();
        return std::pair{e->center + e->major * c + mi * s, -e->major * s + mi * c};
    }
    return std::nullopt;
}

std::optional<std::pair<double, double>> Built::contact_guess(std::span<const GeomRef> refs, const Model& m,
                                                              std::span<const double> x) {
    constexpr int kSamples = 72;  // every 5 degrees of the full curve, even for arcs
    struct Sample {
        double t;
        Vec2 p;
    };
    std::array<std::vector<Sample>, 2> samples;
    for (std::size_t which = 0; which < 2; ++which) {
        for (int i = 0; i < kSamples; ++i) {
            const double t = i * (kTau / kSamples);
            if (const auto at = curve_at(refs, m, x, which, t)) samples[which].push_back({t, at->first});
        }
        if (samples[which].empty()) return std::nullopt;
    }
    std::optional<std::pair<double, double>> best;
    double best_d = std::numeric_limits<double>::infinity();
    for (const Sample& a : samples[0]) {
        for (const Sample& b : samples[1]) {
            const double d = (a.p - b.p).len();
            if (std::isfinite(d) && (!best || d < best_d)) {
                best_d = d;
                best = std::pair{a.t, b.t};
            }
        }
    }
    return best;
}

}  // namespace brivok_constraints::residual

#include "constraints/residual.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <type_traits>

#include "constraints/error.hpp"
#include "constraints/internal/dual.hpp"
#include "geom/curve.hpp"

namespace brivok_constraints::residual {

using brivok_doc::constraint::DistAxis;
using brivok_doc::constraint::Sub;
using brivok_geom::kPi;
using brivok_geom::kTau;
using FK = Form::Kind;
using Tag = ConstraintKind::Tag;

namespace {

using internal::Dual;
using internal::value;

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
// The most rows any form has.
constexpr std::size_t kMaxRows = 4;
using Rows = std::array<double, kMaxRows>;

// ---- Geometry over a scalar: double for the rows, Dual for the rows and their derivatives ----

template <class T>
struct V2 {
    T x;
    T y;
};
template <class T> V2<T> operator+(const V2<T>& a, const V2<T>& b) { return {a.x + b.x, a.y + b.y}; }
template <class T> V2<T> operator-(const V2<T>& a, const V2<T>& b) { return {a.x - b.x, a.y - b.y}; }
template <class T> V2<T> operator-(const V2<T>& a) { return {-a.x, -a.y}; }
template <class T, class S> V2<T> operator*(const V2<T>& a, const S& s) { return {a.x * s, a.y * s}; }
template <class T, class S> V2<T> operator/(const V2<T>& a, const S& s) { return {a.x / s, a.y / s}; }
template <class T> T dot(const V2<T>& a, const V2<T>& b) { return a.x * b.x + a.y * b.y; }
template <class T> T cross(const V2<T>& a, const V2<T>& b) { return a.x * b.y - a.y * b.x; }
inline double len(const V2<double>& a) { return std::hypot(a.x, a.y); }
inline Dual len(const V2<Dual>& a) { return internal::hypot(a.x, a.y); }
// Unit length, or the zero vector when not longer than 1e-9 (Vec2::normalized).
template <class T> V2<T> normalized(const V2<T>& a) {
    const T l = len(a);
    if (value(l) > 1e-9) return a / l;
    return {T(0.0), T(0.0)};
}
template <class T> V2<T> rotated(Vec2 v, const T& angle) {
    using std::cos;
    using std::sin;
    using internal::cos;
    using internal::sin;
    const T c = cos(angle), s = sin(angle);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}
template <class T> V2<T> from_angle(const T& a) {
    using std::cos;
    using std::sin;
    using internal::cos;
    using internal::sin;
    return {cos(a), sin(a)};
}
inline V2<double> v2(Vec2 p) { return {p.x, p.y}; }

// The row of Horizontal or Vertical on a direction d: its angle to the axis it is held to (the
// sense fixed at creation), times the length it had then. Zero where the offset across the axis
// is, but a solve turns the line about itself: driving only that offset slid each end straight
// across and shortened the line, to a point for one a quarter turn away. A direction that has
// shrunk to nothing, or no length at creation, keeps the offset.
// Whether a direction can be turned: a length at creation, and not shrunk to nothing since.
template <class T> bool turnable(const V2<T>& d, double span) {
    return span > 1e-12 && value(len(d)) > 1e-9 * span;
}

template <class T> T axis_row(const V2<T>& d, const T& offset, bool horizontal, double sense, double span) {
    using std::atan2;
    using internal::atan2;
    if (!turnable(d, span)) return offset;
    const T angle = horizontal ? atan2(d.y * sense, d.x * sense) : atan2(d.x * -sense, d.y * sense);
    return angle * span;
}

// A line reference with its direction: unit when the line is longer than 1e-12, else b − a as
// it is (so a collapsed line gives rows of 0 instead of dividing by nothing).
template <class T>
struct Ln {
    V2<T> a;
    V2<T> b;
    V2<T> u;
};

template <class T> Ln<T> make_line(const V2<T>& a, const V2<T>& b) {
    const V2<T> d = b - a;
    const T l = len(d);
    return {a, b, value(l) > 1e-12 ? d / l : d};
}

template <class T>
struct Circ {
    V2<T> center;
    T radius;
};

// The ellipse of curves::Ell over a scalar.
template <class T>
struct EllT {
    V2<T> center;
    V2<T> major;
    T ratio;
    T start;
    T end;

    V2<T> minor() const { return V2<T>{-major.y, major.x} * ratio; }
    V2<T> at(const T& t) const {
        using std::cos;
        using std::sin;
        using internal::cos;
        using internal::sin;
        return center + major * cos(t) + minor() * sin(t);
    }
    T on(const V2<T>& p) const {
        using std::sqrt;
        using internal::sqrt;
        const T a = len(major);
        const T b = (value(ratio) < 0.0 ? -ratio : ratio) * a;
        const V2<T> q = p - center;
        if (value(a) > 1e-300 && value(b) > 1e-300) {
            const V2<T> e1 = major / a;
            const T u = dot(e1, q);
            const T v = cross(e1, q);
            const T w = v * a / b;
            return sqrt(u * u + w * w) - a;
        }
        return len(q) - a;
    }
};

inline EllT<double> ell_of(const curves::Ell& e) { return {v2(e.center), v2(e.major), e.ratio, e.start, e.end}; }

// An angle wrapped into [−π, π); a non-finite result is 0.
double wrap(double x) {
    double r = std::fmod(x + kPi, kTau);
    if (r < 0.0) r += kTau;
    r -= kPi;
    return std::isfinite(r) ? r : 0.0;
}
// The same shift applied to a carried number: the wrap moves by whole turns only.
Dual wrap(const Dual& x) {
    const double w = wrap(x.v);
    if (!std::isfinite(x.v)) return Dual(0.0);
    return x + (w - x.v);
}

// full_sweep over a carried number: the sweep grows with the end angle and shrinks with the
// start one.
Dual sweep_of(const Dual& st, const Dual& en) {
    const Dual d = en - st;
    return d + (brivok_geom::curve::full_sweep(st.v, en.v) - d.v);
}

// The signed angle from line 0 to line 1. Direction constraints use it rather than the cross or
// dot product of the directions: those flatten out at a right angle, so a line standing across
// its target would give the solver no slope there, and far too long a linear step near it.
template <class T> T turn(const Ln<T>& l0, const Ln<T>& l1) {
    using std::atan2;
    using internal::atan2;
    return atan2(cross(l0.u, l1.u), dot(l0.u, l1.u));
}

// The geometry of the references at one vector, each asked for as the form needs it, through
// the model's own queries.
struct Geo {
    const Model& m;
    std::span<const double> x;
    std::span<const GeomRef> refs;
    std::size_t extra_at = 0;

    std::optional<V2<double>> point(std::size_t i) const {
        if (i >= refs.size()) return std::nullopt;
        if (auto p = m.point(x, refs[i])) return v2(*p);
        return std::nullopt;
    }
    std::optional<Ln<double>> line(std::size_t i) const {
        if (i >= refs.size()) return std::nullopt;
        if (auto l = m.line(x, refs[i])) return make_line(v2(l->first), v2(l->second));
        return std::nullopt;
    }
    std::optional<Circ<double>> circle(std::size_t i) const {
        if (i >= refs.size()) return std::nullopt;
        if (auto c = m.circle(x, refs[i])) return Circ<double>{v2(c->center), c->radius};
        return std::nullopt;
    }
    std::optional<EllT<double>> ellipse(std::size_t i) const {
        if (i >= refs.size()) return std::nullopt;
        if (auto e = m.ellipse(x, refs[i])) return ell_of(*e);
        return std::nullopt;
    }
    std::optional<curves::Ell> ell(std::size_t i) const {
        return i < refs.size() ? m.ellipse(x, refs[i]) : std::nullopt;
    }
    std::optional<double> arc(std::size_t i) const {
        return i < refs.size() ? m.arc_sweep(x, refs[i]) : std::nullopt;
    }
    std::optional<curves::Frame> frame(std::size_t i, bool end) const {
        return i < refs.size() ? m.end_frame(x, refs[i], end) : std::nullopt;
    }
    std::optional<double> extra(std::size_t k) const {
        return extra_at + k < x.size() ? std::optional<double>(x[extra_at + k]) : std::nullopt;
    }
};

// The same geometry read straight from the values, each value a carried number seeded for the
// unknowns listed in `local`: what Model's queries compute, for the references a non-spline
// form reads (spline curves are refitted, so their derivatives are taken by differences).
struct GeoD {
    const Model& m;
    std::span<const double> x;
    std::span<const GeomRef> refs;
    std::size_t extra_at = 0;
    std::span<const std::size_t> local;

    Dual at(std::size_t i) const {
        for (std::size_t k = 0; k < local.size(); ++k) {
            if (local[k] == i) return Dual::seed(x[i], k);
        }
        return Dual(x[i]);
    }
    V2<Dual> at2(std::size_t i) const { return {at(i), at(i + 1)}; }
    const model::Slot* slot(std::size_t i) const {
        if (i >= refs.size()) return nullptr;
        const model::Slot* s = m.slot(refs[i].handle);
        return s != nullptr && s->start + s->len <= x.size() ? s : nullptr;
    }

    std::optional<EllT<Dual>> ellipse(std::size_t i) const {
        const model::Slot* s = slot(i);
        if (s == nullptr || s->kind != model::SlotKind::Ellipse || refs[i].sub.kind != Sub::Kind::Whole) return std::nullopt;
        const std::size_t b = s->start;
        // As Model::ellipse: the size of the ratio, never a mirrored minor axis.
        const Dual ratio = at(b + 4);
        EllT<Dual> e{at2(b), at2(b + 2), ratio.v < 0.0 ? -ratio : ratio, Dual(0.0), Dual(kTau)};
        if (s->flag && s->len >= 7) {
            e.start = at(b + 5);
            e.end = at(b + 6);
        }
        return e;
    }
    std::optional<V2<Dual>> point(std::size_t i) const {
        using SK = Sub::Kind;
        const model::Slot* sp = slot(i);
        if (sp == nullptr) return std::nullopt;
        const model::Slot& s = *sp;
        const std::size_t b = s.start;
        const SK sub = refs[i].sub.kind;
        const std::size_t k = refs[i].sub.index;
        switch (s.kind) {
        case model::SlotKind::Line:
            if (sub == SK::Start) return at2(b);
            if (sub == SK::End) return at2(b + 2);
            if (sub == SK::Mid) return (at2(b) + at2(b + 2)) * 0.5;
            return std::nullopt;
        case model::SlotKind::Circle:
            if (sub == SK::Center) return at2(b);
            return std::nullopt;
        case model::SlotKind::Arc: {
            const V2<Dual> c = at2(b);
            const Dual r = at(b + 2), st = at(b + 3), en = at(b + 4);
            if (sub == SK::Center) return c;
            if (sub == SK::Start) return c + from_angle(st) * r;
            if (sub == SK::End) return c + from_angle(en) * r;
            if (sub == SK::Mid) return c + from_angle(st + sweep_of(st, en) * 0.5) * r;
            return std::nullopt;
        }
        case model::SlotKind::Polyline:
            if (sub == SK::Start) return at2(b);
            if (sub == SK::End) return at2(b + 2 * (s.count - 1));
            if (sub == SK::Vertex && k < s.count) return at2(b + 2 * k);
            return std::nullopt;
        case model::SlotKind::Point:
            if (sub == SK::Whole || sub == SK::Start || sub == SK::Center) return at2(b);
            return std::nullopt;
        case model::SlotKind::Ellipse: {
            if (sub == SK::Center) return at2(b);
            GeoD whole = *this;
            const GeomRef w{refs[i].handle, Sub::whole()};
            whole.refs = std::span<const GeomRef>(&w, 1);
            const EllT<Dual> e = *whole.ellipse(0);
            if (sub == SK::Vertex) {
                switch (k) {
                case 0: return e.center + e.major;
                case 1: return e.center + e.minor();
                case 2: return e.center - e.major;
                case 3: return e.center - e.minor();
                default: return std::nullopt;
                }
            }
            if (!s.flag) return std::nullopt;
            if (sub == SK::Start) return e.at(e.start);
            if (sub == SK::End) return e.at(e.end);
            if (sub == SK::Mid) return e.at(e.start + sweep_of(e.start, e.end) * 0.5);
            return std::nullopt;
        }
        case model::SlotKind::Spline:
            if (sub == SK::Start && s.ends) return at2(b);
            if (sub == SK::End && s.ends) return at2(b + 2 * (s.count - 1));
            if (sub == SK::Vertex && k < s.count) return at2(b + 2 * k);
            return std::nullopt;
        case model::SlotKind::Rigid: {
            const V2<Dual> ins = at2(b);
            if (sub == SK::Whole || sub == SK::Start || sub == SK::Center) return ins;
            if (sub != SK::Vertex) return std::nullopt;
            auto it = m.rigid.find(refs[i].handle);
            if (it == m.rigid.end() || k >= it->second.size()) return std::nullopt;
            return ins + rotated(it->second[k], at(b + 2));
        }
        }
        return std::nullopt;
    }
    std::optional<Ln<Dual>> line(std::size_t i) const {
        const model::Slot* sp = slot(i);
        if (sp == nullptr) return std::nullopt;
        const model::Slot& s = *sp;
        const std::size_t b = s.start;
        const Sub sub = refs[i].sub;
        if (s.kind == model::SlotKind::Line) {
            if (sub.kind == Sub::Kind::Whole) return make_line(at2(b), at2(b + 2));
            return std::nullopt;
        }
        if (s.kind != model::SlotKind::Polyline) return std::nullopt;
        const std::size_t n = s.count;
        if (sub.kind == Sub::Kind::Whole) {
            if (n == 2) return make_line(at2(b), at2(b + 2));
            return std::nullopt;
        }
        if (sub.kind != Sub::Kind::Segment) return std::nullopt;
        const std::size_t k = sub.index;
        if (k + 1 < n) return make_line(at2(b + 2 * k), at2(b + 2 * k + 2));
        if (k + 1 == n && n >= 3 && s.flag) return make_line(at2(b + 2 * k), at2(b));
        return std::nullopt;
    }
    std::optional<Circ<Dual>> circle(std::size_t i) const {
        const model::Slot* s = slot(i);
        if (s == nullptr || refs[i].sub.kind != Sub::Kind::Whole) return std::nullopt;
        if (s->kind != model::SlotKind::Circle && s->kind != model::SlotKind::Arc) return std::nullopt;
        return Circ<Dual>{at2(s->start), at(s->start + 2)};
    }
    std::optional<Dual> arc(std::size_t i) const {
        const model::Slot* s = slot(i);
        if (s == nullptr || refs[i].sub.kind != Sub::Kind::Whole || s->kind != model::SlotKind::Arc) return std::nullopt;
        return sweep_of(at(s->start + 3), at(s->start + 4));
    }
    std::optional<Dual> extra(std::size_t k) const {
        return extra_at + k < x.size() ? std::optional<Dual>(at(extra_at + k)) : std::nullopt;
    }
};

// The centre a concentric reference offers: a circle's, else an ellipse's, else the point.
template <class G> auto centre_of(const G& g, std::size_t i) -> decltype(g.point(i)) {
    if (auto c = g.circle(i)) return c->center;
    if (auto e = g.ellipse(i)) return e->center;
    return g.point(i);
}

// The point and derivative at parameter t of reference `which`, as Built::curve_at.
template <class G, class T>
auto curve_point(const G& g, std::size_t which, const T& t) -> std::optional<std::pair<V2<T>, V2<T>>> {
    using std::cos;
    using std::sin;
    using internal::cos;
    using internal::sin;
    const T c = cos(t), s = sin(t);
    if (const auto ci = g.circle(which)) {
        return std::pair{ci->center + V2<T>{c, s} * ci->radius, V2<T>{-s, c} * ci->radius};
    }
    if (const auto e = g.ellipse(which)) {
        const V2<T> mi = e->minor();
        return std::pair{e->center + e->major * c + mi * s, -e->major * s + mi * c};
    }
    return std::nullopt;
}

// The signed length a distance kind measures from a to b.
template <class T> T distance_along(DistAxis axis, const V2<T>& a, const V2<T>& b) {
    switch (axis) {
    case DistAxis::Horizontal: return b.x - a.x;
    case DistAxis::Vertical: return b.y - a.y;
    case DistAxis::Aligned: break;
    }
    return len(b - a);
}

// Whether the form's rows follow a spline's refitted curve or its end frames: their derivatives
// are taken by differences.
bool by_differences(FK k) { return k == FK::SplineEndCurve || k == FK::EndToEnd; }

// The rows of a built constraint with the given target (the built's own, or 0 to measure);
// false when the geometry the form needs is not there. Written once over the scalar: G is Geo
// (rows) or GeoD (rows with their derivatives).
template <class T, class G>
bool compute(const Built& bt, const G& g, double target, std::array<T, kMaxRows>& r) {
    using std::sqrt;
    using internal::sqrt;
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
            const V2<T> mid = (*p0 + *p1) * 0.5;
            r[0] = cross(s->u, mid - s->a);
            r[1] = dot(*p1 - *p0, s->u);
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
        const T c = cross(l->u, *p - l->a);
        r[0] = tag == Tag::Coincident ? c : c * scale - target;
        return true;
    }
    case FK::PointCircle: {
        const auto p = g.point(f.swap ? 1 : 0);
        const auto c = g.circle(f.swap ? 0 : 1);
        if (!p || !c) return false;
        r[0] = len(*p - c->center) - c->radius;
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
            if (tag == Tag::Horizontal) r[0] = axis_row(l->b - l->a, l->a.y - l->b.y, true, scale, bt.span);
            else if (tag == Tag::Vertical) r[0] = axis_row(l->b - l->a, l->a.x - l->b.x, false, scale, bt.span);
            else r[0] = distance_along(bt.kind.axis, l->a, l->b) * scale - target;
            return true;
        }
        const auto e = g.ellipse(0);
        if (!e || (tag != Tag::Horizontal && tag != Tag::Vertical)) return false;
        const bool horizontal = tag == Tag::Horizontal;
        r[0] = axis_row(e->major, horizontal ? e->major.y * -2.0 : e->major.x * -2.0, horizontal, scale, bt.span);
        return true;
    }
    case FK::PointPair: {
        const auto p0 = g.point(0), p1 = g.point(1);
        if (!p0 || !p1) return false;
        if (tag == Tag::Horizontal) r[0] = p0->y - p1->y;
        else if (tag == Tag::Vertical) r[0] = p0->x - p1->x;
        else r[0] = distance_along(bt.kind.axis, *p0, *p1) * scale - target;
        return true;
    }
    case FK::TwoLines: {
        const auto l0 = g.line(0), l1 = g.line(1);
        if (!l0 || !l1) return false;
        switch (tag) {
        case Tag::Collinear:
            // The second line's middle on the first, and the line turned along it (its length at
            // creation times the turn): both ends on the line as well, but the line turns onto it
            // about its middle, where moving each end straight across shortened it, to a point
            // for a line standing across the other.
            if (turnable(l1->b - l1->a, bt.span)) {
                r[0] = cross(l0->u, (l1->a + l1->b) * 0.5 - l0->a);
                r[1] = wrap(turn(*l0, *l1) - (scale < 0.0 ? kPi : 0.0)) * bt.span;
                return true;
            }
            r[0] = cross(l0->u, l1->a - l0->a);
            r[1] = cross(l0->u, l1->b - l0->a);
            return true;
        case Tag::Perpendicular: r[0] = wrap(turn(*l0, *l1) - scale * kPi / 2.0); return true;
        case Tag::Equal: r[0] = len(l0->b - l0->a) - len(l1->b - l1->a); return true;
        case Tag::Angular: r[0] = wrap(turn(*l0, *l1) - scale * target); return true;
        default: r[0] = wrap(turn(*l0, *l1) - (scale < 0.0 ? kPi : 0.0)); return true;  // Parallel, Smooth
        }
    }
    case FK::TwoCircles: {
        if (tag == Tag::Concentric) {
            const auto c0 = centre_of(g, 0), c1 = centre_of(g, 1);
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
            const V2<T> mid = (c0->center + c1->center) * 0.5;
            r[0] = cross(s->u, mid - s->a);
            r[1] = dot(c1->center - c0->center, s->u);
            r[2] = c0->radius - c1->radius;
        } else if (tag == Tag::Equal) {
            r[0] = c0->radius - c1->radius;
        } else {  // Tangent, Smooth: outside contact, or inside with the sign of the larger circle
            const T d = len(c0->center - c1->center);
            r[0] = scale > 0.0 ? d - (c0->radius + c1->radius) : d - (c0->radius - c1->radius) * target;
        }
        return true;
    }
    case FK::LineCircle: {
        const auto l = g.line(f.swap ? 1 : 0);
        const auto c = g.circle(f.swap ? 0 : 1);
        if (!l || !c) return false;
        r[0] = cross(l->u, c->center - l->a) * scale - c->radius;
        return true;
    }
    case FK::LineEllipse: {
        const auto l = g.line(f.swap ? 1 : 0);
        const auto e = g.ellipse(f.swap ? 0 : 1);
        if (!l || !e) return false;
        // The support distance of the ellipse along the line's normal.
        const T across = cross(l->u, e->major);
        const T along = e->ratio * dot(l->u, e->major);
        r[0] = cross(l->u, e->center - l->a) * scale - sqrt(across * across + along * along);
        return true;
    }
    case FK::SymmetricLines: {
        const auto a = g.line(0), b = g.line(1), s = g.line(2);
        if (!a || !b || !s) return false;
        const V2<T> q0 = f.swap ? b->b : b->a;
        const V2<T> q1 = f.swap ? b->a : b->b;
        r[0] = cross(s->u, (a->a + q0) * 0.5 - s->a);
        r[1] = dot(q0 - a->a, s->u);
        r[2] = cross(s->u, (a->b + q1) * 0.5 - s->a);
        r[3] = dot(q1 - a->b, s->u);
        return true;
    }
    case FK::OneCircle: {
        const auto c = g.circle(0);
        if (!c) return false;
        r[0] = (tag == Tag::Diameter ? c->radius * 2.0 : c->radius) - target;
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
        const auto t0 = g.extra(0), t1 = g.extra(1);
        if (!t0 || !t1) return false;
        const auto a = curve_point(g, 0, *t0);
        const auto b = curve_point(g, 1, *t1);
        if (!a || !b) return false;
        r[0] = a->first.x - b->first.x;
        r[1] = a->first.y - b->first.y;
        r[2] = cross(normalized(a->second), normalized(b->second));
        return true;
    }
    case FK::SplineEndCurve:
    case FK::EndToEnd:
        if constexpr (std::is_same_v<G, Geo>) {
            if (f.kind == FK::SplineEndCurve) {
                const std::size_t other = f.spline == 0 ? 1 : 0;
                const auto fr = g.frame(f.spline, f.end0);
                if (!fr) return false;
                const Vec2 p = fr->point, t = fr->tangent;
                if (const auto l = g.line(other)) {
                    r[0] = cross(l->u, v2(p) - l->a);
                    r[1] = cross(v2(t), l->u);
                } else if (const auto c = g.circle(other)) {
                    const V2<double> d = v2(p) - c->center;
                    const double l2 = len(d);
                    r[0] = l2 - c->radius;
                    r[1] = dot(v2(t), l2 > 1e-12 ? d / l2 : d);
                } else if (const auto e = g.ell(other)) {
                    r[0] = e->on(p);
                    r[1] = t.dot(e->normal(p));
                } else {
                    return false;
                }
                return true;
            }
            const auto a = g.frame(0, f.end0), b = g.frame(1, f.end1);
            if (!a || !b) return false;
            // Signs that turn both frames along one path: into the junction along reference 0
            // and out of it along reference 1.
            const double sa = f.end0 ? 1.0 : -1.0;
            const double sb = f.end1 ? -1.0 : 1.0;
            r[0] = a->point.x - b->point.x;
            r[1] = a->point.y - b->point.y;
            r[2] = (a->tangent * sa).cross(b->tangent * sb);
            if (f.curvature) r[3] = sa * a->curvature - sb * b->curvature;
            return true;
        } else {
            return false;
        }
    }
    return false;
}

bool compute(const Built& bt, const Model& m, std::span<const double> x, double target, Rows& r) {
    return compute<double>(bt, Geo{m, x, bt.refs, bt.extra_at}, target, r);
}

// The references as the model answers them, for the checks and orientation choices made once at
// creation.
struct Seg {
    Vec2 a;
    Vec2 b;
    Vec2 u;
};

Seg make_seg(const std::pair<Vec2, Vec2>& l) {
    const Vec2 d = l.second - l.first;
    const double len = d.len();
    return {l.first, l.second, len > 1e-12 ? d / len : d};
}

// Parallel and Smooth aim at the same (+1) or the opposite (−1) direction, Perpendicular at a
// quarter turn left (+1) or right (−1): whichever the lines are nearer now.
double nearer_sense(Tag tag, const Seg& l0, const Seg& l1) {
    if (tag == Tag::Perpendicular) return l0.u.cross(l1.u) < 0.0 ? -1.0 : 1.0;
    return l0.u.dot(l1.u) < 0.0 ? -1.0 : 1.0;
}

struct Probe {
    const Model& m;
    std::span<const double> x;
    std::span<const GeomRef> refs;

    std::optional<Vec2> point(std::size_t i) const { return i < refs.size() ? m.point(x, refs[i]) : std::nullopt; }
    std::optional<Seg> line(std::size_t i) const {
        if (i >= refs.size()) return std::nullopt;
        if (auto l = m.line(x, refs[i])) return make_seg(*l);
        return std::nullopt;
    }
    std::optional<model::Circle> circle(std::size_t i) const {
        return i < refs.size() ? m.circle(x, refs[i]) : std::nullopt;
    }
    std::optional<curves::Ell> ellipse(std::size_t i) const {
        return i < refs.size() ? m.ellipse(x, refs[i]) : std::nullopt;
    }
    std::optional<double> arc(std::size_t i) const { return i < refs.size() ? m.arc_sweep(x, refs[i]) : std::nullopt; }
    std::optional<curves::Frame> frame(std::size_t i, bool end) const {
        return i < refs.size() ? m.end_frame(x, refs[i], end) : std::nullopt;
    }
};

// The ends a reference offers to a tangency: its start, its end, or both in that order.
std::vector<bool> candidate_ends(const GeomRef& ref) {
    if (ref.sub.kind == Sub::Kind::Start) return {false};
    if (ref.sub.kind == Sub::Kind::End) return {true};
    return {false, true};
}

// Tangent and Smooth when at least one object is a spline: the pair of ends that lie closest.
std::expected<void, std::string> splines_meet(Built& b, const Probe& g, bool one_spline) {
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
        if (b.form.curvature) {
            // The shorter spline's chord: the curvature row times it is about the angle the
            // spline's end turns through over its length.
            double chord = inf;
            for (std::size_t i = 0; i < 2; ++i) {
                if (!g.m.is_spline(b.refs[i])) continue;
                const auto a = g.frame(i, false), z = g.frame(i, true);
                if (a && z) chord = std::min(chord, (z->point - a->point).len());
            }
            b.reach = std::isfinite(chord) ? chord : 0.0;
        }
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

std::expected<void, std::string> tangency(Built& b, const Probe& g, std::span<const double> values) {
    if (b.refs.size() != 2) return std::unexpected(msg::needs(b.kind, msg::need::kTwoObjects));
    const bool s0 = g.m.is_spline(b.refs[0]), s1 = g.m.is_spline(b.refs[1]);
    if (s0 || s1) return splines_meet(b, g, (b.kind.tag == Tag::Tangent) && (s0 != s1));
    b.rows = 1;
    const auto l0 = g.line(0), l1 = g.line(1);
    const auto c0 = g.circle(0), c1 = g.circle(1);
    const auto e0 = g.ellipse(0), e1 = g.ellipse(1);
    // The side of the line the curve's centre is on stays that side.
    auto side = [](const Seg& l, Vec2 centre) { return l.u.cross(centre - l.a) < 0.0 ? -1.0 : 1.0; };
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
    const Probe g{m, values, b.refs};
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
        b.scale = nearer_sense(c.kind.tag == Tag::Collinear ? Tag::Parallel : c.kind.tag, *g.line(0), *g.line(1));
        if (c.kind.tag == Tag::Collinear) {
            b.span = (g.line(1)->b - g.line(1)->a).len();
            if (!std::isfinite(b.span)) b.span = 0.0;
        }
        return b;
    case Tag::Horizontal:
    case Tag::Vertical:
        b.rows = 1;
        if (n == 1 && (is_line(0) || is_ellipse(0))) b.form.kind = FK::OneLine;
        else if (n == 2 && is_point(0) && is_point(1)) b.form.kind = FK::PointPair;
        else return refuse(msg::need::kLineEllipseOrPoints);
        if (b.form.kind == FK::OneLine) {
            // Held to the nearer sense of the axis, a quarter turn counting as the positive one.
            const bool horizontal = c.kind.tag == Tag::Horizontal;
            std::optional<Vec2> d;
            if (const auto l = g.line(0)) {
                d = l->b - l->a;
                b.span = d->len();
            } else if (const auto e = g.ellipse(0)) {
                d = e->major;
                b.span = 2.0 * d->len();
            }
            if (d) b.scale = (horizontal ? d->x : d->y) < 0.0 ? -1.0 : 1.0;
            if (!std::isfinite(b.span)) b.span = 0.0;
        }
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
            const Seg a = *g.line(0), l = *g.line(1), s = *g.line(2);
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
            const Seg l0 = *g.line(0), l1 = *g.line(1);
            // The lines keep the sense they turn in: a negative value is met on the side they
            // are, as a positive one is, or each solve would swing them across and the next
            // reading of the constraint back again.
            const bool clockwise = std::atan2(l0.u.cross(l1.u), l0.u.dot(l1.u)) < 0.0;
            b.scale = clockwise != (target < 0.0) ? -1.0 : 1.0;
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

void Built::derivatives(const Model& m, std::vector<double>& x, std::vector<std::size_t>& cols,
                        std::vector<double>& d) const {
    cols.clear();
    d.clear();
    const bool differences = by_differences(form.kind);
    auto take = [&](std::size_t i) {
        if (i < x.size() && std::ranges::find(cols, i) == cols.end()) cols.push_back(i);
    };
    auto take_range = [&](std::size_t b, std::size_t n) {
        for (std::size_t i = b; i < b + n; ++i) take(i);
    };
    for (const GeomRef& ref : refs) {
        const model::Slot* s = m.slot(ref.handle);
        if (s == nullptr) continue;
        const std::size_t b = s->start;
        const bool pointwise = s->kind == model::SlotKind::Polyline || s->kind == model::SlotKind::Spline;
        if (differences || !pointwise || s->count == 0) {
            take_range(b, s->len);
            continue;
        }
        // A polyline or spline reference reads one or two of its points, not the whole object.
        const std::size_t n = s->count, k = ref.sub.index;
        switch (ref.sub.kind) {
        case Sub::Kind::Start: take_range(b, 2); break;
        case Sub::Kind::End: take_range(b + 2 * (n - 1), 2); break;
        case Sub::Kind::Vertex:
            if (k < n) take_range(b + 2 * k, 2);
            break;
        case Sub::Kind::Segment:
            if (k < n) take_range(b + 2 * k, 2);
            take_range(k + 1 < n ? b + 2 * k + 2 : b, 2);
            break;
        case Sub::Kind::Whole:
            if (n == 2) take_range(b, 4);
            break;
        default: break;
        }
    }
    if (!extra.empty()) take_range(extra_at, extra.size());
    const std::size_t n = cols.size();
    d.assign(std::size_t{rows} * n, 0.0);
    if (rows == 0 || n == 0) return;
    if (!differences && n <= internal::kLocal && rows <= kMaxRows) {
        const GeoD g{m, x, refs, extra_at, cols};
        std::array<Dual, kMaxRows> r{};
        if (!compute<Dual>(*this, g, target, r)) return;
        for (std::size_t i = 0; i < rows; ++i) {
            for (std::size_t k = 0; k < n; ++k) d[i * n + k] = std::isfinite(r[i].d[k]) ? r[i].d[k] : 0.0;
        }
        return;
    }
    std::vector<double> rp, rm;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t u = cols[k];
        const double v = x[u];
        const double h = std::max(std::fabs(v), 1.0) * 1e-7;
        rp.clear();
        rm.clear();
        x[u] = v + h;
        eval(m, x, rp);
        x[u] = v - h;
        eval(m, x, rm);
        x[u] = v;
        for (std::size_t i = 0; i < rows; ++i) {
            const double e = (rp[i] - rm[i]) / (2.0 * h);
            d[i * n + k] = std::isfinite(e) ? e : 0.0;
        }
    }
}

double Built::step_limit(std::uint32_t row) const {
    // About 3 degrees a step: a line turned through a right angle this way keeps its length to
    // within a few parts in a thousand, in some 30 steps.
    constexpr double kMaxTurn = 0.05;
    if (form.kind == FK::OneLine && (kind.tag == Tag::Horizontal || kind.tag == Tag::Vertical) && span > 1e-12) {
        return kMaxTurn * span;  // the row is an angle times span
    }
    // Where curves join, the tangent row is the sine of the angle between their directions: its
    // slope fades as the angle nears a right one, and one linear step across it flings the
    // curve's points far out. It is turned a little at a time as well.
    if (row == tangent_row()) return kMaxTurn;
    if (row == curvature_row() && reach > 1e-12) return kMaxTurn / reach;
    if (form.kind != FK::TwoLines) return std::numeric_limits<double>::infinity();
    switch (kind.tag) {
    case Tag::Collinear:  // the second row turns the line, the first moves it
        return row == 1 && span > 1e-12 ? kMaxTurn * span : std::numeric_limits<double>::infinity();
    case Tag::Parallel:
    case Tag::Perpendicular:
    case Tag::Smooth:
    case Tag::Angular: return kMaxTurn;
    default: return std::numeric_limits<double>::infinity();
    }
}

std::optional<std::uint32_t> Built::tangent_row() const {
    switch (form.kind) {
    case FK::SplineEndCurve: return 1;
    case FK::EndToEnd: return 2;
    default: return std::nullopt;
    }
}

std::optional<std::uint32_t> Built::curvature_row() const {
    if (form.kind == FK::EndToEnd && form.curvature) return 3;
    return std::nullopt;
}

std::uint32_t Built::contact_rows() const {
    switch (form.kind) {
    case FK::SplineEndCurve: return std::min<std::uint32_t>(rows, 1);
    case FK::EndToEnd: return std::min<std::uint32_t>(rows, 2);
    default: return 0;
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

std::vector<std::pair<double, double>> Built::contact_starts(std::span<const GeomRef> refs, const Model& m,
                                                             std::span<const double> x, std::size_t most) {
    constexpr int kSamples = 72;
    std::array<std::vector<Vec2>, 2> pts;
    for (std::size_t which = 0; which < 2; ++which) {
        for (int i = 0; i < kSamples; ++i) {
            const auto at = curve_at(refs, m, x, which, i * (kTau / kSamples));
            if (!at) return {};  // the grid needs every sample to tell its valleys
            pts[which].push_back(at->first);
        }
    }
    auto dist = [&](int i, int j) {
        return (pts[0][static_cast<std::size_t>((i + kSamples) % kSamples)] -
                pts[1][static_cast<std::size_t>((j + kSamples) % kSamples)])
            .len();
    };
    std::vector<std::pair<double, std::pair<int, int>>> valleys;
    for (int i = 0; i < kSamples; ++i) {
        for (int j = 0; j < kSamples; ++j) {
            const double d = dist(i, j);
            if (!std::isfinite(d)) continue;
            bool lowest = true;
            for (int di = -1; di <= 1 && lowest; ++di) {
                for (int dj = -1; dj <= 1 && lowest; ++dj) {
                    if (di != 0 || dj != 0) lowest = !(dist(i + di, j + dj) < d);
                }
            }
            if (lowest) valleys.push_back({d, {i, j}});
        }
    }
    std::ranges::stable_sort(valleys, {}, [](const auto& v) { return v.first; });
    std::vector<std::pair<double, double>> out;
    for (const auto& v : valleys) {
        if (out.size() >= most) break;
        out.emplace_back(v.second.first * (kTau / kSamples), v.second.second * (kTau / kSamples));
    }
    return out;
}

}  // namespace brivok_constraints::residual

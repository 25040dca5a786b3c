/*
 * Lays the geometry of chosen drawing entities out as one flat vector of doubles, reads it back as
 * points, lines, circles and curves, and stores a solved vector in the drawing. Model::build gives
 * each entity a slot, a run of values whose order depends on its kind; the queries then take any
 * vector x of that layout, so a solver can ask about trial positions without touching the drawing.
 * write_back compares x with the values build recorded and changes just the entities that moved.
 * Rebuilt spline curves are cached between queries in fits_, which const methods update.
 */
#include "constraints/model.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "geom/curve.hpp"

namespace brivok_constraints::model {

using brivok_doc::Drawing;
using brivok_doc::entity::Entity;
using brivok_doc::entity::EntityKind;
using brivok_geom::kPi;
using brivok_geom::kTau;
using brivok_geom::norm_angle;
using brivok_geom::Spline;
using Type = EntityKind::Type;
using SubKind = Sub::Kind;

namespace {

// Reads without a bounds check, so a caller first establishes that i + 1 is inside x, usually
// through fits.
Vec2 at2(std::span<const double> x, std::size_t i) { return {x[i], x[i + 1]}; }

// A vector longer than the model's own values passes, so further unknowns may follow them; one
// that is too short makes the queries answer none instead of reading past its end.
bool fits(const Slot& s, std::span<const double> x) { return s.start + s.len <= x.size(); }

// Rotation of v by angle a.
Vec2 rotate(Vec2 v, double a) {
    const double c = std::cos(a);
    const double s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// A full ellipse sweeps (nearly) nothing or (nearly) a whole turn.
bool is_elliptical_arc(double start, double end) {
    // Both limits are tested because rounding can put a whole turn on either side of the wrap.
    // From 0 to π/2 the sweep is about 1.57 and the ellipse is an arc; from 0 to 2π it is taken as
    // full.
    const double sweep = norm_angle(end - start);
    return !(sweep <= 1e-9 || std::fabs(sweep - kTau) <= 1e-9);
}

// The values of an entity and the slot that describes them (start and len are set by the
// caller); none for an entity the model does not represent.
struct Modelled {
    Slot slot;
    std::vector<double> values;
    // Borrowed from the entity's own record, so it is good only while that entity is held; build
    // copies the curve before letting go of it.
    const Spline* spline = nullptr;
    // An insert's points relative to its insertion point with its rotation undone. They are
    // constants of the solve, not unknowns.
    std::vector<Vec2> rigid;
};

void push(std::vector<double>& v, Vec2 p) {
    v.push_back(p.x);
    v.push_back(p.y);
}

// The order of the pushes in each case is the layout that the queries, lock_indices and write_slot
// address by fixed offsets from the slot's start. A change here has to be made in all of them.
std::optional<Modelled> modelled(const Drawing& d, const Entity& e) {
    Modelled m;
    m.slot.handle = e.handle;
    std::vector<double>& v = m.values;
    const EntityKind& k = e.kind;
    switch (k.type()) {
    case Type::Line: {
        const auto& r = *k.get_if<Type::Line>();
        m.slot.kind = SlotKind::Line;
        push(v, r.a.xy());
        push(v, r.b.xy());
        break;
    }
    case Type::Point:
        m.slot.kind = SlotKind::Point;
        push(v, k.get_if<Type::Point>()->p.xy());
        break;
    case Type::Circle: {
        const auto& r = *k.get_if<Type::Circle>();
        m.slot.kind = SlotKind::Circle;
        push(v, r.center.xy());
        v.push_back(r.radius);
        break;
    }
    case Type::Arc: {
        const auto& r = *k.get_if<Type::Arc>();
        m.slot.kind = SlotKind::Arc;
        push(v, r.center.xy());
        // Offsets from the slot's start: centre 0 and 1, radius 2, start angle 3, end angle 4.
        v.insert(v.end(), {r.radius, r.start, r.end});
        break;
    }
    case Type::Ellipse: {
        const auto& r = *k.get_if<Type::Ellipse>();
        m.slot.kind = SlotKind::Ellipse;
        m.slot.flag = is_elliptical_arc(r.start, r.end);
        push(v, r.center.xy());
        push(v, r.major.xy());
        v.push_back(r.ratio);
        // The two parameters are present only for an arc, so a slot has 7 values with the flag set
        // and 5 without. A full ellipse thus gives the solver no unknowns that its shape does not
        // depend on.
        if (m.slot.flag) v.insert(v.end(), {r.start, r.end});
        break;
    }
    case Type::LwPolyline: {
        const auto& r = *k.get_if<Type::LwPolyline>();
        // Too many vertices can never fit the cap: no need to copy them first.
        if (r.vertices.size() < 2 || r.vertices.size() > kMaxValues / 2) return std::nullopt;
        m.slot.kind = SlotKind::Polyline;
        m.slot.flag = r.closed;
        m.slot.count = static_cast<std::uint32_t>(r.vertices.size());
        // Only vertex positions become unknowns; whatever else a vertex holds stays in the entity,
        // and write_slot leaves it alone.
        for (const auto& pv : r.vertices) push(v, pv.p);
        break;
    }
    case Type::Spline: {
        const Spline& r = *k.get_if<Type::Spline>();
        m.slot.kind = SlotKind::Spline;
        m.spline = &r;
        // Fit points are the unknowns only when the curve must pass through them exactly; with a
        // tolerance it may miss them, and the control points are used instead.
        const bool by_fit = r.fit.size() >= 2 && r.fit_opts.tolerance == 0.0;
        const std::vector<Vec2>& pts = by_fit ? r.fit : r.control;
        if (pts.size() < 2 || pts.size() > kMaxSplinePoints) return std::nullopt;
        m.slot.flag = by_fit;
        if (by_fit) {
            // A curve through its fit points begins at the first and finishes at the last, so
            // being open is enough for it to have usable ends.
            m.slot.ends = !r.closed;
        } else {
            if (!r.is_valid()) return std::nullopt;
            // The first and last control points lie on the curve only where it is clamped. Unless
            // both ends are, neither Start nor End can be answered from the stored points.
            m.slot.ends = !r.closed && curves::clamped(r, false) && curves::clamped(r, true);
        }
        m.slot.count = static_cast<std::uint32_t>(pts.size());
        for (Vec2 p : pts) push(v, p);
        break;
    }
    case Type::Insert: {
        const auto& r = *k.get_if<Type::Insert>();
        m.slot.kind = SlotKind::Rigid;
        const Vec2 ins = r.insert.xy();
        // rigid_points answers in drawing coordinates, so the placement is taken off here and put
        // back by point() with the current values. With the insertion at (10, 5) turned by 90°, a
        // point at (10, 7) has the offset (0, 2) and is kept as (2, 0). Any scaling in the
        // placement stays inside the kept offsets.
        for (Vec2 p : rigid_points(d, r)) m.rigid.push_back(rotate(p - ins, -r.rotation));
        // Here count is the number of kept points while the slot has just three values, so for
        // this kind the slot's length cannot be worked out from count.
        m.slot.count = static_cast<std::uint32_t>(m.rigid.size());
        push(v, ins);
        v.push_back(r.rotation);
        break;
    }
    default:
        return std::nullopt;
    }
    m.slot.len = v.size();
    return m;
}

}  // namespace

// ---- Building ----

Model Model::build(const Drawing& drawing, std::span<const Handle> handles) {
    Model m;
    for (Handle h : handles) {
        // A handle listed twice gets one slot, so that all constraints naming the entity act on
        // the same unknowns.
        if (m.index.contains(h)) continue;
        const auto e = drawing.entity(h);
        if (!e) continue;
        std::optional<Modelled> got = modelled(drawing, *e);
        if (!got) continue;
        // An object that would pass the cap is left out; later, smaller ones may still fit.
        if (m.values.size() + got->values.size() > kMaxValues) continue;
        // One infinite or NaN value would spread into every residual that reads it, so the whole
        // entity stays out of the model.
        if (!std::ranges::all_of(got->values, [](double v) { return std::isfinite(v); })) continue;
        // The start is fixed only after every test has passed, so entities left out leave no gap
        // in the vector.
        got->slot.start = m.values.size();
        m.values.insert(m.values.end(), got->values.begin(), got->values.end());
        // Must come before the push_back: the size of slots at this moment is the position the new
        // slot is about to take. curve_of uses the same position to find its cache entry.
        m.index.emplace(h, m.slots.size());
        m.slots.push_back(got->slot);
        if (got->spline != nullptr) m.splines.emplace(h, *got->spline);
        if (got->slot.kind == SlotKind::Rigid) m.rigid.emplace(h, std::move(got->rigid));
    }
    return m;
}

// The pointer leads into slots, so it does not outlive a change to that vector.
const Slot* Model::slot(Handle h) const {
    auto it = index.find(h);
    return it == index.end() ? nullptr : &slots[it->second];
}

// ---- Queries ----

std::optional<Vec2> Model::point(std::span<const double> x, const GeomRef& ref) const {
    // None means that the handle is not in the model, that x is too short, or that this kind of
    // entity has no point of that name. The last is an ordinary answer, which ref_points uses to
    // find out which names exist.
    const Slot* sp = slot(ref.handle);
    if (sp == nullptr || !fits(*sp, x)) return std::nullopt;
    const Slot& s = *sp;
    const std::size_t b = s.start;
    const SubKind sub = ref.sub.kind;
    const std::size_t i = ref.sub.index;
    switch (s.kind) {
    case SlotKind::Line:
        if (sub == SubKind::Start) return at2(x, b);
        if (sub == SubKind::End) return at2(x, b + 2);
        if (sub == SubKind::Mid) return (at2(x, b) + at2(x, b + 2)) * 0.5;
        return std::nullopt;
    case SlotKind::Circle:
        if (sub == SubKind::Center) return at2(x, b);
        return std::nullopt;
    case SlotKind::Arc: {
        const Vec2 c = at2(x, b);
        const double r = x[b + 2];
        const double st = x[b + 3];
        const double en = x[b + 4];
        if (sub == SubKind::Center) return c;
        // The radius keeps its sign. During a solve it may fall below zero, which puts the point
        // on the far side of the centre; write_slot keeps that position when it stores the arc.
        if (sub == SubKind::Start) return c + Vec2::from_angle(st) * r;
        if (sub == SubKind::End) return c + Vec2::from_angle(en) * r;
        // Half the sweep is added to the start instead of averaging the angles: for an arc from
        // 350° to 10° the average, 180°, would lie opposite the arc.
        if (sub == SubKind::Mid) return c + Vec2::from_angle(st + brivok_geom::curve::full_sweep(st, en) / 2.0) * r;
        return std::nullopt;
    }
    case SlotKind::Polyline:
        if (sub == SubKind::Start) return at2(x, b);
        // Cannot wrap below zero, since modelled refuses polylines with fewer than two vertices.
        if (sub == SubKind::End) return at2(x, b + 2 * (s.count - 1));
        if (sub == SubKind::Vertex && i < s.count) return at2(x, b + 2 * i);
        return std::nullopt;
    case SlotKind::Point:
        if (sub == SubKind::Whole || sub == SubKind::Start || sub == SubKind::Center) return at2(x, b);
        return std::nullopt;
    case SlotKind::Ellipse: {
        if (sub == SubKind::Center) return at2(x, b);
        // Always holds a value: the kind and the range were checked above, and the reference is
        // rebuilt as Whole, the only one ellipse() accepts.
        const curves::Ell e = *ellipse(x, GeomRef{ref.handle, Sub::whole()});
        if (sub == SubKind::Vertex) {
            const Vec2 m = e.minor();
            // The numbering runs from the end of the major axis to the end of the minor one and on
            // to their opposites. follow_turned_ellipses depends on this order.
            switch (i) {
            case 0: return e.center + e.major;
            case 1: return e.center + m;
            case 2: return e.center - e.major;
            case 3: return e.center - m;
            default: return std::nullopt;
            }
        }
        if (!s.flag) return std::nullopt;
        if (sub == SubKind::Start) return e.at(e.start);
        if (sub == SubKind::End) return e.at(e.end);
        if (sub == SubKind::Mid) return e.at(e.start + brivok_geom::curve::full_sweep(e.start, e.end) / 2.0);
        return std::nullopt;
    }
    case SlotKind::Spline:
        if (sub == SubKind::Start && s.ends) return at2(x, b);
        if (sub == SubKind::End && s.ends) return at2(x, b + 2 * (s.count - 1));
        // Needs no usable ends, unlike the two cases above. For a spline held by control points
        // the vertex is a control point, which need not lie on the curve.
        if (sub == SubKind::Vertex && i < s.count) return at2(x, b + 2 * i);
        return std::nullopt;
    case SlotKind::Rigid: {
        const Vec2 ins = at2(x, b);
        if (sub == SubKind::Whole || sub == SubKind::Start || sub == SubKind::Center) return ins;
        if (sub != SubKind::Vertex) return std::nullopt;
        auto it = rigid.find(ref.handle);
        if (it == rigid.end() || i >= it->second.size()) return std::nullopt;
        // Undoes the change of frame made in modelled, now with the trial insertion point and
        // rotation, so the points move as one body.
        return ins + rotate(it->second[i], x[b + 2]);
    }
    }
    return std::nullopt;
}

std::optional<std::pair<Vec2, Vec2>> Model::line(std::span<const double> x, const GeomRef& ref) const {
    const Slot* sp = slot(ref.handle);
    if (sp == nullptr || !fits(*sp, x)) return std::nullopt;
    const Slot& s = *sp;
    const std::size_t b = s.start;
    if (s.kind == SlotKind::Line) {
        if (ref.sub.kind == SubKind::Whole) return std::pair{at2(x, b), at2(x, b + 2)};
        return std::nullopt;
    }
    if (s.kind != SlotKind::Polyline) return std::nullopt;
    const std::size_t n = s.count;
    if (ref.sub.kind == SubKind::Whole) {
        // A polyline of two vertices is a single straight piece and may be named whole; a longer
        // one has to be named by segment.
        if (n == 2) return std::pair{at2(x, b), at2(x, b + 2)};
        return std::nullopt;
    }
    if (ref.sub.kind != SubKind::Segment) return std::nullopt;
    const std::size_t i = ref.sub.index;
    if (i + 1 < n) return std::pair{at2(x, b + 2 * i), at2(x, b + 2 * i + 2)};
    // The closing segment runs from the last vertex to the first: in a closed polyline of four
    // vertices, segment 3 joins vertex 3 to vertex 0. With two vertices it would only retrace
    // segment 0, so three are required.
    if (i + 1 == n && n >= 3 && s.flag) return std::pair{at2(x, b + 2 * i), at2(x, b)};
    return std::nullopt;
}

// An arc answers with the circle it lies on. The radius is passed on as it stands in x, sign
// included.
std::optional<Circle> Model::circle(std::span<const double> x, const GeomRef& ref) const {
    const Slot* sp = slot(ref.handle);
    if (sp == nullptr || !fits(*sp, x) || ref.sub.kind != SubKind::Whole) return std::nullopt;
    if (sp->kind != SlotKind::Circle && sp->kind != SlotKind::Arc) return std::nullopt;
    return Circle{at2(x, sp->start), x[sp->start + 2]};
}

std::optional<curves::Ell> Model::ellipse(std::span<const double> x, const GeomRef& ref) const {
    const Slot* sp = slot(ref.handle);
    if (sp == nullptr || !fits(*sp, x) || ref.sub.kind != SubKind::Whole) return std::nullopt;
    if (sp->kind != SlotKind::Ellipse) return std::nullopt;
    const std::size_t b = sp->start;
    // The ratio's sign is not the solver's to use: below zero it would mirror the minor axis and
    // turn the curve's direction round, which no stored ellipse can hold.
    curves::Ell e{at2(x, b), at2(x, b + 2), std::fabs(x[b + 4])};
    if (sp->flag && sp->len >= 7) {
        e.start = x[b + 5];
        e.end = x[b + 6];
        e.arc = true;
    }
    return e;
}

std::optional<double> Model::arc_sweep(std::span<const double> x, const GeomRef& ref) const {
    const Slot* sp = slot(ref.handle);
    if (sp == nullptr || !fits(*sp, x) || ref.sub.kind != SubKind::Whole) return std::nullopt;
    if (sp->kind != SlotKind::Arc) return std::nullopt;
    return brivok_geom::curve::full_sweep(x[sp->start + 3], x[sp->start + 4]);
}

// Builds the curve for the positions in x, or reuses the last one built for this slot. The pointer
// leads into the cache: a later call with other positions for the same slot overwrites the curve
// behind it, so a caller that needs to keep it takes the copy from spline().
const Spline* Model::curve_of(std::span<const double> x, const Slot& s) const {
    if (s.kind != SlotKind::Spline) return nullptr;
    auto stored = splines.find(s.handle);
    auto pos = index.find(s.handle);
    if (stored == splines.end() || pos == index.end()) return nullptr;
    const std::size_t n = 2 * std::size_t{s.count};
    if (s.start + n > x.size()) return nullptr;
    // Compared exactly, with no tolerance: a derivative step can be as small as 1e-7 and has to
    // show in the curve, or the slope would come out as zero.
    const std::span<const double> now = x.subspan(s.start, n);
    Fit& f = fits_[pos->second];
    // A trial vector that moves other objects leaves this curve as it was: refitting up to 500
    // points on every residual evaluation would dominate a solve.
    if (f.at.size() == n && std::ranges::equal(now, f.at)) return &f.curve;
    std::vector<Vec2> pts(s.count);
    for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = at2(now, 2 * i);
    const Spline& sp = stored->second;
    // With fit points the whole curve is computed anew from the moved points and the stored
    // options. With control points just those are replaced, and the rest of the stored curve is
    // kept.
    if (s.flag) {
        f.curve = Spline::fit_with(pts, sp.closed, sp.fit_opts);
    } else {
        f.curve = sp;
        f.curve.control = std::move(pts);
    }
    f.at.assign(now.begin(), now.end());
    return &f.curve;
}

std::optional<Spline> Model::spline(std::span<const double> x, const Slot& s) const {
    const Spline* c = curve_of(x, s);
    if (c == nullptr) return std::nullopt;
    return *c;
}

// Gives the position, the direction and, as the last entry, the curvature (0 for a straight piece,
// 1/r for an arc). The argument end picks which end is meant; ref.sub only picks the piece, so a
// caller asking for End has to pass end as true as well.
std::optional<curves::Frame> Model::end_frame(std::span<const double> x, const GeomRef& ref, bool end) const {
    const Slot* sp = slot(ref.handle);
    if (sp == nullptr) return std::nullopt;
    const Slot& s = *sp;
    const SubKind sub = ref.sub.kind;
    // A line's ends and a polyline's end segments are tried as straight pieces.
    GeomRef piece = ref;
    if (s.kind == SlotKind::Line && (sub == SubKind::Start || sub == SubKind::End)) {
        piece.sub = Sub::whole();
    } else if (s.kind == SlotKind::Polyline && sub == SubKind::Start) {
        piece.sub = Sub::segment(0);
    } else if (s.kind == SlotKind::Polyline && sub == SubKind::End && !s.flag) {
        if (s.count < 2) return std::nullopt;
        // Of five vertices the open segments are 0 to 3, so the last one is count − 2.
        piece.sub = Sub::segment(s.count - 2);
    }
    if (auto l = line(x, piece)) {
        const auto [a, b] = *l;
        const double d = (b - a).len();
        // A piece without length has no direction. It falls through to the switch, where lines and
        // polylines answer none. The direction runs from a to b at either end, so it points into
        // the piece at its start and out of it at its end.
        if (d > 1e-300) return curves::Frame{end ? b : a, (b - a) / d, 0.0};
    }
    if (sub != SubKind::Whole && sub != SubKind::Start && sub != SubKind::End) return std::nullopt;
    if (!fits(s, x)) return std::nullopt;
    switch (s.kind) {
    case SlotKind::Arc: {
        const double r = x[s.start + 2];
        // NaN needs its own test, because every comparison with it is false and it would pass the
        // second one.
        if (std::isnan(r) || std::fabs(r) <= 1e-300) return std::nullopt;
        const double t = x[s.start + (end ? 4 : 3)];
        const Vec2 dir(-std::sin(t), std::cos(t));
        // The point moves along dir times r as the angle grows, so a negative radius reverses the
        // direction of travel.
        const Vec2 tangent = std::fabs(r) <= 1e-9 ? Vec2() : dir * (r / std::fabs(r));
        return curves::Frame{at2(x, s.start) + Vec2::from_angle(t) * r, tangent, 1.0 / r};
    }
    case SlotKind::Ellipse: {
        if (!s.flag) return std::nullopt;
        const curves::Ell e = *ellipse(x, GeomRef{ref.handle, Sub::whole()});
        return e.frame(end ? e.end : e.start);
    }
    case SlotKind::Spline: {
        if (!s.ends) return std::nullopt;
        const Spline* c = curve_of(x, s);
        if (c == nullptr) return std::nullopt;
        return curves::spline_end(*c, end);
    }
    default:
        return std::nullopt;
    }
}

std::optional<Vec2> Model::anchor(std::span<const double> x, const GeomRef& ref) const {
    const Slot* sp = slot(ref.handle);
    if (sp == nullptr || !fits(*sp, x)) return std::nullopt;
    const Slot& s = *sp;
    switch (s.kind) {
    case SlotKind::Ellipse: {
        const curves::Ell e = *ellipse(x, GeomRef{ref.handle, Sub::whole()});
        return e.center + e.minor();
    }
    case SlotKind::Spline:
        // One of the curve's own points near the middle of the list: index 2 for four points as
        // well as for five.
        return at2(x, s.start + 2 * (s.count / 2));
    case SlotKind::Rigid:
        return at2(x, s.start);
    default:
        return std::nullopt;
    }
}

// Lists the positions in the vector whose values fix the referenced part, going by the layout
// alone and without reading any values. A part computed from several unknowns, such as the middle
// of a line, the start of an arc or a vertex of an ellipse, has no positions of its own and
// answers none.
std::optional<std::vector<std::size_t>> Model::lock_indices(const GeomRef& ref) const {
    const Slot* sp = slot(ref.handle);
    if (sp == nullptr) return std::nullopt;
    const Slot& s = *sp;
    const std::size_t b = s.start;
    const std::size_t n = s.count;
    const std::size_t i = ref.sub.index;
    using V = std::vector<std::size_t>;
    const bool spline_ends = s.kind == SlotKind::Spline && s.ends;
    switch (ref.sub.kind) {
    case SubKind::Whole: {
        V all(s.len);
        for (std::size_t k = 0; k < s.len; ++k) all[k] = b + k;
        return all;
    }
    case SubKind::Start:
        if (s.kind == SlotKind::Line || s.kind == SlotKind::Polyline || s.kind == SlotKind::Rigid || spline_ends)
            return V{b, b + 1};
        return std::nullopt;
    case SubKind::End:
        if (s.kind == SlotKind::Line) return V{b + 2, b + 3};
        // The test on n keeps 2n − 2 from wrapping below zero.
        if ((s.kind == SlotKind::Polyline || spline_ends) && n >= 1) return V{b + 2 * n - 2, b + 2 * n - 1};
        return std::nullopt;
    case SubKind::Center:
        if (s.kind == SlotKind::Circle || s.kind == SlotKind::Arc || s.kind == SlotKind::Ellipse ||
            s.kind == SlotKind::Rigid)
            return V{b, b + 1};
        return std::nullopt;
    case SubKind::Vertex:
        if ((s.kind == SlotKind::Polyline || s.kind == SlotKind::Spline) && i < n) return V{b + 2 * i, b + 2 * i + 1};
        return std::nullopt;
    case SubKind::Segment: {
        if (s.kind != SlotKind::Polyline) return std::nullopt;
        if (i + 1 < n) return V{b + 2 * i, b + 2 * i + 1, b + 2 * i + 2, b + 2 * i + 3};
        // The closing segment's second point is at the front of the slot: for a closed triangle
        // starting at 10, segment 2 gives 14, 15, 10, 11.
        if (i + 1 == n && n >= 3 && s.flag) return V{b + 2 * i, b + 2 * i + 1, b, b + 1};
        return std::nullopt;
    }
    case SubKind::Mid:
        return std::nullopt;
    }
    return std::nullopt;
}

bool Model::is_spline(const GeomRef& ref) const {
    const Slot* s = slot(ref.handle);
    return s != nullptr && s->kind == SlotKind::Spline;
}

// ---- Writing back ----

namespace {

// Leaves z alone: the model works in the plane, and a point's height has to survive the solve.
void set_xy(brivok_geom::Vec3& p, Vec2 v) {
    p.x = v.x;
    p.y = v.y;
}

// Puts a slot's solved values v into the entity's record when the kind still matches.
// Writes one object's values into its entity. Answers true when an ellipse came out with its
// axes exchanged (its minor axis became the longer), which renumbers its vertices.
bool write_slot(const Model& m, const Slot& s, std::span<const double> x, Entity& e) {
    bool turned = false;
    const std::span<const double> v = x.subspan(s.start, s.len);
    EntityKind& k = e.kind;
    switch (s.kind) {
    case SlotKind::Line:
        if (auto* r = k.get_if<Type::Line>(); r != nullptr && s.len == 4) {
            set_xy(r->a, at2(v, 0));
            set_xy(r->b, at2(v, 2));
        }
        break;
    case SlotKind::Point:
        if (auto* r = k.get_if<Type::Point>(); r != nullptr && s.len == 2) set_xy(r->p, at2(v, 0));
        break;
    case SlotKind::Circle:
        if (auto* r = k.get_if<Type::Circle>(); r != nullptr && s.len == 3) {
            set_xy(r->center, at2(v, 0));
            // The sign of a circle's radius does not change its points, so it is dropped; the
            // floor keeps a collapsed circle from being stored with radius 0.
            r->radius = std::max(std::fabs(v[2]), 1e-12);
        }
        break;
    case SlotKind::Arc:
        if (auto* r = k.get_if<Type::Arc>(); r != nullptr && s.len == 5) {
            // A radius the solve took below zero puts every point on the far side of the
            // centre: the arc keeps those points with the positive radius turned half round.
            const double flip = v[2] < 0.0 ? kPi : 0.0;
            set_xy(r->center, at2(v, 0));
            r->radius = std::max(std::fabs(v[2]), 1e-12);
            // With radius −2 and start 0 the start point is 2 to the left of the centre; stored as
            // radius 2 and start π it is the same point.
            r->start = norm_angle(v[3] + flip);
            r->end = norm_angle(v[4] + flip);
        }
        break;
    case SlotKind::Ellipse: {
        auto* r = k.get_if<Type::Ellipse>();
        if (r == nullptr || (s.len != 5 && s.len != 7)) break;
        const bool arc = s.flag && s.len == 7;
        Vec2 major = at2(v, 2);
        double e = std::fabs(v[4]);
        double t0 = arc ? v[5] : r->start;
        double t1 = arc ? v[6] : r->end;
        if (e > 1.0) {
            // The minor axis became the longer one: it is the new major axis, and the parameters
            // shift by a quarter turn so that every point stays where it was.
            major = Vec2(-major.y * e, major.x * e);
            // Inverted only after the major axis was scaled by the old ratio. A major axis (2, 0)
            // with ratio 3 becomes (0, 6) with ratio 1/3, and the old axis end (2, 0), once at
            // parameter 0, is now at −π/2.
            e = 1.0 / e;
            // Set for full ellipses too: they have no parameters to shift, but their four vertices
            // are renumbered all the same.
            turned = true;
            if (arc) {
                t0 -= kPi / 2.0;
                t1 -= kPi / 2.0;
            }
        }
        if (!(major.len() > 1e-12)) break;
        set_xy(r->center, at2(v, 0));
        set_xy(r->major, major);
        r->ratio = std::clamp(e, 1e-9, 1.0);
        if (arc) {
            r->start = norm_angle(t0);
            r->end = norm_angle(t1);
        }
        break;
    }
    case SlotKind::Polyline:
        // The vertex count has to be the one build saw; otherwise the values cannot be matched to
        // vertices and the polyline stays as it is.
        if (auto* r = k.get_if<Type::LwPolyline>(); r != nullptr && r->vertices.size() == s.count) {
            for (std::size_t i = 0; i < s.count; ++i) r->vertices[i].p = at2(v, 2 * i);
        }
        break;
    case SlotKind::Spline:
        if (auto* r = k.get_if<Type::Spline>(); r != nullptr) {
            // Taken through the same rebuilding as the queries, so the stored curve is the one the
            // solve measured. It is a copy and can be moved from without emptying the cache.
            if (std::optional<Spline> c = m.spline(x, s)) {
                // When control points were the unknowns, leftover fit points would still describe
                // the curve's former shape.
                if (!s.flag) c->fit.clear();
                *r = std::move(*c);
            }
        }
        break;
    case SlotKind::Rigid:
        if (auto* r = k.get_if<Type::Insert>(); r != nullptr && s.len == 3) {
            set_xy(r->insert, at2(v, 0));
            r->rotation = norm_angle(v[2]);
        }
        break;
    }
    return turned;
}

// After an ellipse's axes were exchanged its points are where they were, but they are named
// anew, and the constraints follow them: its old vertex i is its new vertex (i + 3) mod 4 (the
// old end of the minor axis now ends the major one), and a Horizontal or Vertical that held the
// old major axis holds the same direction, now the minor one, as the other of the two.
void follow_turned_ellipses(Drawing& drawing, const std::vector<Handle>& turned) {
    using Tag = brivok_doc::constraint::ConstraintKind::Tag;
    if (turned.empty()) return;
    auto on_turned = [&](const GeomRef& r) { return std::ranges::find(turned, r.handle) != turned.end(); };
    for (auto& c : drawing.constraints) {
        auto vertex = [&](const GeomRef& r) { return r.sub.kind == SubKind::Vertex && r.sub.index < 4 && on_turned(r); };
        // Covers a constraint whose single reference is the whole ellipse, which therefore speaks
        // of its major axis.
        const bool axis = (c->kind.tag == Tag::Horizontal || c->kind.tag == Tag::Vertical) && c->refs.size() == 1 &&
                          c->refs[0].sub.kind == SubKind::Whole && on_turned(c->refs[0]);
        if (!axis && !std::ranges::any_of(c->refs, vertex)) continue;
        // Constraints are held through pointers to const, so a changed copy replaces the old one,
        // and whoever still holds the old one sees no change.
        brivok_doc::constraint::Constraint next = *c;
        for (GeomRef& r : next.refs) {
            // Adding 3 instead of subtracting 1 keeps the unsigned index from wrapping: vertex 1
            // becomes 0, and vertex 0 becomes 3.
            if (vertex(r)) r.sub = Sub::vertex((r.sub.index + 3) % 4);
        }
        if (axis) next.kind.tag = c->kind.tag == Tag::Horizontal ? Tag::Vertical : Tag::Horizontal;
        c = std::make_shared<const brivok_doc::constraint::Constraint>(std::move(next));
    }
}

}  // namespace

// Names the objects whose values in x cannot be stored, and changes nothing, so a caller can ask
// before write_back, which passes over non-finite values without reporting them.
std::vector<Handle> Model::unwritable(std::span<const double> x) const {
    std::vector<Handle> out;
    for (const Slot& s : slots) {
        if (!fits(s, x) || !fits(s, values)) continue;
        const std::span<const double> v = x.subspan(s.start, s.len);
        bool bad = !std::ranges::all_of(v, [](double a) { return std::isfinite(a); });
        if (!bad && s.kind == SlotKind::Ellipse && s.len >= 5) {
            // As write_slot stores it: past ratio 1 the minor axis is the major one.
            const double e = std::fabs(v[4]);
            // Measures the longer axis, the one that would be stored as major. A major axis of
            // 1e-13 with ratio 100 is accepted, because after the exchange the axis is 1e-11 long.
            bad = !(at2(v, 2).len() * std::max(e, 1.0) > 1e-12);
        }
        if (bad) out.push_back(s.handle);
    }
    return out;
}

std::vector<Handle> Model::write_back(Drawing& drawing, std::span<const double> x) const {
    std::vector<Handle> written;
    std::vector<Handle> turned;
    for (const Slot& s : slots) {
        if (!fits(s, x) || !fits(s, values)) continue;
        const std::span<const double> now = x.subspan(s.start, s.len);
        const std::span<const double> was = std::span<const double>(values).subspan(s.start, s.len);
        if (!std::ranges::all_of(now, [](double v) { return std::isfinite(v); })) continue;
        double scale = 1.0;
        // The threshold follows the object's largest value, with 1 as the least: for coordinates
        // near 1000, changes up to 1e-10 count as rounding.
        for (double v : was) scale = std::max(scale, std::fabs(v));
        bool moved = false;
        for (std::size_t i = 0; i < s.len && !moved; ++i) moved = std::fabs(now[i] - was[i]) > 1e-13 * scale;
        // Objects that stayed put are not rewritten, so their angles are not normalised afresh and
        // they do not appear among the written handles.
        if (!moved) continue;
        bool turned_now = false;
        if (drawing.modify_entity(s.handle, [&](Entity& e) { turned_now = write_slot(*this, s, x, e); })) {
            written.push_back(s.handle);
            if (turned_now) turned.push_back(s.handle);
        }
    }
    // Runs once after all entities are stored, so a constraint that names two turned ellipses has
    // both references renumbered in a single replacement.
    follow_turned_ellipses(drawing, turned);
    return written;
}

// ---- Named points ----

std::vector<std::pair<Sub, Vec2>> ref_points(const Drawing& drawing, Handle h) {
    std::vector<std::pair<Sub, Vec2>> out;
    // A model of this one entity answers the names, so the points offered here are the ones a
    // solve would find under the same names.
    const Model m = Model::build(drawing, std::span<const Handle>(&h, 1));
    const Slot* s = m.slot(h);
    if (s == nullptr) return out;
    std::size_t vertices = 0;
    switch (s->kind) {
    case SlotKind::Ellipse: vertices = 4; break;
    case SlotKind::Polyline:
    case SlotKind::Spline:
    case SlotKind::Rigid: vertices = s->count; break;
    default: break;
    }
    auto consider = [&](Sub sub) {
        const std::optional<Vec2> p = m.point(m.values, GeomRef{h, sub});
        if (!p) return;
        // The first name tried wins when several fall on the same point: a polyline's vertex 0 is
        // listed only as Start, and an insert's insertion point only as Whole.
        if (std::ranges::any_of(out, [&](const auto& e) { return e.second == *p; })) return;
        out.emplace_back(sub, *p);
    };
    for (SubKind k : {SubKind::Whole, SubKind::Center, SubKind::Start, SubKind::End, SubKind::Mid}) {
        consider(Sub::of(k));
    }
    for (std::size_t i = 0; i < vertices; ++i) consider(Sub::vertex(static_cast<std::uint32_t>(i)));
    return out;
}

// The position in the result is the vertex index that references use, so the order of the entities
// and of the take calls matters. For a block holding a line and then a circle, 0 and 1 are the
// line's ends and 2 is the circle's centre.
std::vector<Vec2> rigid_points(const Drawing& drawing, const brivok_doc::entity::Insert& insert) {
    std::vector<Vec2> out;
    const auto block = drawing.block(insert.block);
    if (!block) return out;
    const brivok_geom::Mat3 t = insert.transform(block->base.xy());
    auto take = [&](Vec2 q) {
        const Vec2 p = t.apply(q);
        // A skipped point takes no index, so the points after it move up by one.
        if (std::isfinite(p.x) && std::isfinite(p.y)) out.push_back(p);
    };
    for (const auto& e : block->entities) {
        if (out.size() >= kMaxRigidPoints) break;
        const EntityKind& k = e->kind;
        switch (k.type()) {
        case Type::Line:
            take(k.get_if<Type::Line>()->a.xy());
            take(k.get_if<Type::Line>()->b.xy());
            break;
        case Type::Point: take(k.get_if<Type::Point>()->p.xy()); break;
        case Type::Circle: take(k.get_if<Type::Circle>()->center.xy()); break;
        case Type::Ellipse: take(k.get_if<Type::Ellipse>()->center.xy()); break;
        case Type::Arc: {
            const auto& a = *k.get_if<Type::Arc>();
            const Vec2 c = a.center.xy();
            const double r = std::fabs(a.radius);
            take(c + Vec2::from_angle(norm_angle(a.start)) * r);
            take(c + Vec2::from_angle(norm_angle(a.end)) * r);
            take(c);
            break;
        }
        case Type::LwPolyline: {
            const auto& vs = k.get_if<Type::LwPolyline>()->vertices;
            const std::size_t n = std::min(vs.size(), kMaxRigidPoints);
            for (std::size_t i = 0; i < n; ++i) take(vs[i].p);
            break;
        }
        // A nested insert adds just its insertion point; its own block is not opened, so blocks
        // that contain one another cannot cause endless recursion.
        case Type::Insert: take(k.get_if<Type::Insert>()->insert.xy()); break;
        default: break;
        }
    }
    // The check in the loop is made only between entities, so the last one taken can run past the
    // cap.
    if (out.size() > kMaxRigidPoints) out.resize(kMaxRigidPoints);
    return out;
}

}  // namespace brivok_constraints::model

// Chains: curve entities as straight and circular pieces, measured and walked by arc length.
#include <algorithm>
#include <cmath>
#include <memory>
#include <variant>

#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "geom/spline.hpp"

namespace brivok_engine::cmd::curves {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::kPi;
using brivok_geom::norm_angle;
using Type = ent::EntityKind::Type;

// Consecutive points become straight pieces; a pair closer than 1e-15 is skipped.
void join(const std::vector<Vec2>& pts, std::vector<Segment>& out) {
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        if (pts[i].dist(pts[i + 1]) <= 1e-15) continue;
        out.push_back(Segment::line(pts[i], pts[i + 1]));
    }
}

double sweep_of(const Segment::Arc& a) { return brivok_geom::curve::full_sweep(a.arc.start, a.arc.end); }

double piece_len(const Segment& s) {
    if (const auto* l = s.as_line()) return l->a.dist(l->b);
    const auto* a = s.as_arc();
    return a->arc.radius * sweep_of(*a);
}

// The point at fraction t of a piece and the unit direction of travel there.
std::pair<Vec2, Vec2> point_and_dir(const Segment& s, double t) {
    const Vec2 p = s.at(t);
    if (const auto* l = s.as_line()) {
        const Vec2 d = l->b - l->a;
        const double len = d.len();
        return {p, len > 1e-9 ? d / len : Vec2{}};
    }
    const auto* a = s.as_arc();
    const Vec2 r = p - a->arc.center;
    Vec2 d{-r.y, r.x};
    const double len = d.len();
    d = len > 1e-9 ? d / len : Vec2{};
    if (!a->ccw) d = -d;
    return {p, d};
}

}  // namespace

// An ellipse's or spline's own curve from parameter t0 to t1, walked forward or from its end.
struct CurvePath {
    std::variant<brivok_geom::curve::Ellipse, brivok_geom::Spline> curve;
    double t0 = 0.0;
    double t1 = 0.0;
    double length = 0.0;
    bool backwards = false;

    // A spline's walk from the start of travel, for many walks along it; null for an ellipse.
    std::shared_ptr<const brivok_geom::SplineLengthWalk> spline_walk() const {
        const auto* sp = std::get_if<brivok_geom::Spline>(&curve);
        if (sp == nullptr) return nullptr;
        return std::make_shared<const brivok_geom::SplineLengthWalk>(sp->length_walk(backwards ? t1 : t0, !backwards));
    }

    // The parameter `s` along from the walk's start (within [0, length]); `walk`, when given, is
    // spline_walk's.
    double param_at(double s, const brivok_geom::SplineLengthWalk* walk) const {
        if (const auto* e = std::get_if<brivok_geom::curve::Ellipse>(&curve)) {
            if (!(s > 0.0)) return backwards ? t1 : t0;
            if (!(s < length)) return backwards ? t0 : t1;
            const auto t = backwards ? e->param_at_length(t1, -s) : e->param_at_length(t0, s);
            return t.value_or(backwards ? t0 : t1);
        }
        const auto& sp = std::get<brivok_geom::Spline>(curve);
        if (walk != nullptr) return sp.param_at_length(*walk, backwards ? -s : s);
        return backwards ? sp.param_at_length(t1, -s) : sp.param_at_length(t0, s);
    }
    std::pair<Vec2, Vec2> point_and_dir(double s, const brivok_geom::SplineLengthWalk* walk) const {
        const double t = param_at(std::clamp(s, 0.0, length), walk);
        Vec2 p, d;
        if (const auto* e = std::get_if<brivok_geom::curve::Ellipse>(&curve)) {
            p = e->point_at(t);
            d = e->derivative(t);
        } else {
            const auto& sp = std::get<brivok_geom::Spline>(curve);
            p = sp.eval(t);
            d = sp.derivative(t);
        }
        const double len = d.len();
        d = len > 1e-12 ? d / len : Vec2{};
        return {p, backwards ? -d : d};
    }
};

std::optional<Chain> Chain::of(const ent::EntityKind& kind) {
    Chain c;
    switch (kind.type()) {
        case Type::Line: {
            const auto& l = *kind.get_if<Type::Line>();
            c.segments.push_back(Segment::line(l.a.xy(), l.b.xy()));
            break;
        }
        case Type::Circle: {
            const auto& k = *kind.get_if<Type::Circle>();
            const double r = std::fabs(k.radius);
            c.segments.push_back(Segment::arc({k.center.xy(), r, 0.0, kPi}, true));
            c.segments.push_back(Segment::arc({k.center.xy(), r, kPi, 0.0}, true));
            c.closed = true;
            break;
        }
        case Type::Arc: {
            const auto& k = *kind.get_if<Type::Arc>();
            const double r = std::fabs(k.radius);
            const double a0 = norm_angle(k.start);
            const double a1 = norm_angle(k.end);
            // An arc whose ends meet runs a whole turn, which no bulge between two points one
            // apart can carry (it would be some 1e16): it goes as two halves.
            if (brivok_geom::curve::full_sweep(a0, a1) >= brivok_geom::kTau - 1e-9) {
                const double mid = norm_angle(a0 + kPi);
                c.segments.push_back(Segment::arc({k.center.xy(), r, a0, mid}, true));
                c.segments.push_back(Segment::arc({k.center.xy(), r, mid, a1}, true));
            } else {
                c.segments.push_back(Segment::arc({k.center.xy(), r, a0, a1}, true));
            }
            break;
        }
        case Type::Ellipse: {
            const auto& k = *kind.get_if<Type::Ellipse>();
            const brivok_geom::curve::Ellipse e{k.center.xy(), k.major.xy(), k.ratio, k.start, k.end};
            std::vector<Vec2> pts;
            e.tessellate(1e-4 * e.major.len(), pts);
            join(pts, c.segments);
            const double d = std::isfinite(k.end - k.start) ? norm_angle(k.end - k.start) : 0.0;
            c.closed = d <= 1e-9 || std::fabs(d - brivok_geom::kTau) <= 1e-9;
            if (std::isfinite(k.start)) {
                const double sweep = brivok_geom::curve::full_sweep(k.start, k.end);
                c.curve = std::make_shared<const CurvePath>(CurvePath{e, k.start, k.start + sweep, e.length()});
            }
            break;
        }
        case Type::LwPolyline: {
            const auto& k = *kind.get_if<Type::LwPolyline>();
            c.segments = k.polyline().segments();
            c.closed = k.closed;
            break;
        }
        case Type::Polyline3d: {
            const auto& k = *kind.get_if<Type::Polyline3d>();
            std::vector<Vec2> pts;
            pts.reserve(k.points.size() + 1);
            for (const auto& p : k.points) pts.push_back(p.xy());
            if (k.closed && !pts.empty()) pts.push_back(pts.front());
            join(pts, c.segments);
            c.closed = k.closed;
            break;
        }
        case Type::Spline: {
            const auto& k = *kind.get_if<Type::Spline>();
            join(k.tessellate(1e-4), c.segments);
            c.closed = k.closed;
            if (k.is_valid()) {
                const auto [t0, t1] = k.domain();
                c.curve = std::make_shared<const CurvePath>(CurvePath{k, t0, t1, k.length_between(t0, t1)});
            }
            break;
        }
        default:
            return std::nullopt;
    }
    if (c.segments.empty()) return std::nullopt;
    return c;
}

std::optional<Vec2> Chain::start() const {
    if (segments.empty()) return std::nullopt;
    return segments.front().start();
}

std::optional<Vec2> Chain::end() const {
    if (segments.empty()) return std::nullopt;
    return segments.back().end();
}

double Chain::len() const {
    if (curve && !segments.empty()) return curve->length;
    double total = 0.0;
    for (const Segment& s : segments) total += piece_len(s);
    return total;
}

Chain Chain::reversed() const {
    Chain r;
    r.closed = closed;
    if (curve) {
        CurvePath back = *curve;
        back.backwards = !back.backwards;
        r.curve = std::make_shared<const CurvePath>(std::move(back));
    }
    r.segments.reserve(segments.size());
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        if (const auto* l = it->as_line()) {
            r.segments.push_back(Segment::line(l->b, l->a));
        } else {
            const auto* a = it->as_arc();
            r.segments.push_back(Segment::arc(a->arc, !a->ccw));
        }
    }
    return r;
}

std::vector<PolyVertex> Chain::vertices() const {
    std::vector<PolyVertex> out;
    out.reserve(segments.size() + 1);
    for (const Segment& s : segments) {
        PolyVertex v;
        v.p = s.start();
        if (const auto* a = s.as_arc()) {
            const double sweep = sweep_of(*a);
            v.bulge = std::tan((a->ccw ? sweep : -sweep) / 4.0);
        }
        out.push_back(v);
    }
    if (!closed && !segments.empty()) out.push_back(PolyVertex{segments.back().end(), 0.0, 0.0, 0.0});
    return out;
}

std::optional<std::pair<Vec2, Vec2>> Chain::at_length(double s) const {
    if (segments.empty()) return std::nullopt;
    if (curve) {
        // Each walk searches the spline's running lengths, measured on the first one.
        if (walked_ != curve.get()) {
            walk_ = curve->spline_walk();
            walked_ = curve.get();
        }
        return curve->point_and_dir(std::isnan(s) ? curve->length : s, walk_.get());
    }
    if (ends_.size() != segments.size() || measured_ != segments.data()) {
        ends_.clear();
        ends_.reserve(segments.size());
        double total = 0.0;
        for (const Segment& seg : segments) {
            const double len = piece_len(seg);
            if (len > 0.0) total += len;
            ends_.push_back(total);
        }
        measured_ = segments.data();
    }
    if (std::isnan(s)) return point_and_dir(segments.back(), 1.0);
    // The first piece of positive length that ends at or after s (within 1e-12): where the
    // walk from the start would stop.
    auto it = std::lower_bound(ends_.begin(), ends_.end(), s - 1e-12);
    for (auto i = static_cast<std::size_t>(it - ends_.begin()); i < segments.size(); ++i) {
        const double len = piece_len(segments[i]);
        if (!(len > 0.0)) continue;
        const double before = i == 0 ? 0.0 : ends_[i - 1];
        const double t = std::clamp((s - before) / len, 0.0, 1.0);
        return point_and_dir(segments[i], t);
    }
    return point_and_dir(segments.back(), 1.0);
}

double dist_inf(const brivok_geom::curve::Line& line, Vec2 p) {
    const Vec2 d = line.b - line.a;
    const double dd = d.dot(d);
    const double t = dd <= 1e-18 ? 0.0 : (p - line.a).dot(d) / dd;
    return p.dist(line.a + d * t);
}

}  // namespace brivok_engine::cmd::curves

// Boundary loops: around a picked point from the visible linework of the current space, with
// small gaps closed and islands found, or from objects that are closed by themselves.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "doc/tables/block.hpp"
#include "engine/cmd/hatch/assoc/assoc.hpp"
#include "engine/cmd/hatch/hatch.hpp"
#include "engine/cmd/hatch/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/select/select.hpp"
#include "engine/session.hpp"
#include "geom/curve.hpp"
#include "geom/mat.hpp"
#include "geom/polyline.hpp"
#include "geom/region.hpp"
#include "geom/spline.hpp"

namespace brivok_engine::cmd::hatch {

namespace ent = brivok_doc::entity;
using brivok_geom::Bounds2;
using Type = ent::EntityKind::Type;

namespace {

bool excluded(Type t) {
    return t == Type::Text || t == Type::MText || t == Type::Dimension || t == Type::Hatch ||
           static_cast<std::size_t>(t) >= static_cast<std::size_t>(Type::Solid);
}

bool open_linework(Type t) {
    return t == Type::Line || t == Type::Arc || t == Type::Ellipse || t == Type::LwPolyline || t == Type::Polyline3d ||
           t == Type::Spline;
}

// Open linework, or a block's drawn linework, which bounds an island as it bounds the outer loop:
// the holes of an array were hatched over, and a tree crossing a closed outline lost its canopy.
bool island_linework(const ent::EntityKind& kind) {
    return (open_linework(kind.type()) || kind.type() == Type::Insert) && !closed_loop(kind);
}

}  // namespace

std::vector<PolyVertex> straight(std::span<const Vec2> points) {
    std::vector<PolyVertex> out;
    out.reserve(points.size());
    for (Vec2 p : points) out.push_back(PolyVertex{p, 0.0, 0.0, 0.0});
    return out;
}

// The bulge of the arc over a chord c whose segment (between chord and arc) has area `area`:
// the segment grows with the sweep θ, c²(θ − sin θ) / (8 sin²(θ/2)), from 0 to no end.
double bulge_of_segment(double c, double area) {
    if (!(c > 0.0) || !(area > 0.0)) return 0.0;
    double lo = 0.0, hi = brivok_geom::kTau;
    for (int i = 0; i < 80; ++i) {
        const double mid = (lo + hi) / 2;
        const double half = std::sin(mid / 2);
        const double a = c * c * (mid - std::sin(mid)) / (8 * half * half);
        (a < area ? lo : hi) = mid;
    }
    return std::tan((lo + hi) / 8);
}

// A full ellipse as arcs over equal steps of its parameter, each cutting off as much beyond its
// chord as the ellipse does there (the image of a circle's segment, |ab| (Δt − sin Δt) / 2): the
// loop holds the ellipse's area exactly and lies within a few millionths of its size of the
// curve, where straight pieces fell short of the area.
std::vector<PolyVertex> ellipse_loop(const brivok_geom::curve::Ellipse& g) {
    constexpr int kPieces = 256;
    const double step = brivok_geom::kTau / kPieces;
    const double beyond = std::fabs(g.major.cross(g.minor())) * (step - std::sin(step)) / 2;
    const bool ccw = g.major.cross(g.minor()) >= 0;
    std::vector<PolyVertex> out;
    out.reserve(kPieces);
    for (int i = 0; i < kPieces; ++i) {
        const Vec2 a = g.point_at(step * i);
        const Vec2 b = g.point_at(i + 1 == kPieces ? 0.0 : step * (i + 1));
        const double bulge = bulge_of_segment((b - a).len(), beyond);
        out.push_back(PolyVertex{a, ccw ? bulge : -bulge, 0.0, 0.0});
    }
    return out;
}

double relative_tolerance(double size) {
    const double t = 1e-6 * size;
    return std::isfinite(t) && t > 1e-9 ? t : 1e-9;
}

double loop_tolerance(std::span<const PolyVertex> vertices) {
    Bounds2 box;
    for (const auto& v : vertices) box.add(v.p);
    return box.is_empty() ? 1e-9 : relative_tolerance(box.width() + box.height());
}

double pick_tolerance(const Bounds2& extents) {
    const double s = extents.is_empty() ? 0.0 : extents.width() + extents.height();
    return (extents.is_empty() ? 1e-9 : std::max(s, 1e-9)) / 20000.0;
}

std::optional<std::uint8_t> island_style(std::string_view text) {
    const std::string w = brivok_base::ascii::lower(brivok_base::ascii::trim(text));
    if (w == "normal" || w == "n" || w == "0") return 0;
    if (w == "outer" || w == "o" || w == "1") return 1;
    if (w == "ignore" || w == "i" || w == "2") return 2;
    return std::nullopt;
}

double gap_tolerance(const brivok_doc::Drawing& drawing) {
    const auto* v = drawing.header.get("HPGAPTOL");
    if (v == nullptr || v->if_point() != nullptr) return 0.0;
    const auto g = v->as_f64();
    if (!g || !std::isfinite(*g)) return 0.0;
    return std::clamp(*g, 0.0, 5000.0);
}

std::vector<Handle> handles_of(std::span<const Handle> owners, std::span<const std::size_t> pieces) {
    std::vector<Handle> out;
    for (std::size_t i : pieces) {
        if (i < owners.size()) out.push_back(owners[i]);
    }
    std::sort(out.begin(), out.end(), [](Handle a, Handle b) { return a.value() < b.value(); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::optional<std::vector<PolyVertex>> closed_loop(const ent::EntityKind& kind) {
    if (const auto* c = kind.get_if<Type::Circle>()) {
        const Vec2 m = c->center.xy();
        return std::vector<PolyVertex>{{{m.x - c->radius, m.y}, 1.0, 0.0, 0.0}, {{m.x + c->radius, m.y}, 1.0, 0.0, 0.0}};
    }
    if (const auto* e = kind.get_if<Type::Ellipse>()) {
        const double sweep = e->end - e->start;
        bool full = !std::isfinite(sweep);
        if (!full) {
            double r = std::fmod(sweep, brivok_geom::kTau);
            if (r < 0) r += brivok_geom::kTau;
            full = r <= 1e-9 || r >= brivok_geom::kTau - 1e-9;
        }
        if (!full) return std::nullopt;
        return ellipse_loop({e->center.xy(), e->major.xy(), e->ratio, 0.0, brivok_geom::kTau});
    }
    if (const auto* p = kind.get_if<Type::LwPolyline>()) {
        if (p->closed) return p->vertices;
        if (!p->vertices.empty() && (p->vertices.front().p - p->vertices.back().p).len() <= 1e-9) return p->vertices;
        return std::nullopt;
    }
    if (const auto* s = kind.get_if<Type::Spline>()) {
        if (!s->closed) return std::nullopt;
        return straight(s->tessellate(closed_loop_chord(kind)));
    }
    return std::nullopt;
}

double closed_loop_chord(const ent::EntityKind& kind) {
    if (const auto* e = kind.get_if<Type::Ellipse>()) {
        const double major = e->major.xy().len();
        return std::max(relative_tolerance(major), 0.001 * major);
    }
    if (const auto* s = kind.get_if<Type::Spline>()) {
        const Bounds2 b = s->bounds();
        return b.is_empty() ? 0.001 : relative_tolerance(b.width() + b.height());
    }
    return 0.0;
}

namespace {

// A construction line or ray drawn by a block reference comes as a piece reaching far beyond
// the drawing, and crossings along it lose the precision the graph joins its nodes by: such a
// piece is cut to the box grown by four times its size on every side, as the lines themselves.
void clip_far_pieces(std::vector<std::vector<Vec2>>& pieces, const Bounds2& box) {
    if (box.is_empty()) return;
    const double reach = 4.0 * std::max(box.width() + box.height(), 1.0);
    if (!std::isfinite(reach)) return;
    const Vec2 lo = box.min - Vec2{reach, reach};
    const Vec2 hi = box.max + Vec2{reach, reach};
    auto within = [&](Vec2 p) { return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y; };
    for (auto& piece : pieces) {
        if (piece.size() != 2 || (within(piece[0]) && within(piece[1]))) continue;
        // The parameters along the segment between which it lies inside the grown box.
        const Vec2 a = piece[0];
        const Vec2 d = piece[1] - piece[0];
        double t0 = 0.0;
        double t1 = 1.0;
        const std::array<double, 2> along{d.x, d.y}, from{a.x, a.y}, low{lo.x, lo.y}, high{hi.x, hi.y};
        for (std::size_t k = 0; k < 2 && t0 <= t1; ++k) {
            if (along[k] == 0.0) {
                if (from[k] < low[k] || from[k] > high[k]) t1 = -1.0;
                continue;
            }
            double e0 = (low[k] - from[k]) / along[k];
            double e1 = (high[k] - from[k]) / along[k];
            if (e0 > e1) std::swap(e0, e1);
            t0 = std::max(t0, e0);
            t1 = std::min(t1, e1);
        }
        if (t0 > t1) {
            piece.clear();
        } else {
            piece = {a + d * t0, a + d * t1};
        }
    }
}

}  // namespace

std::vector<std::vector<Vec2>> object_polys(const brivok_doc::Drawing& drawing, const ent::Entity& e,
                                            double tolerance, const Bounds2& box) {
    const Type t = e.kind.type();
    // A curve small against the space's chord was cut into a few chords or none (a circle
    // narrower than the chord is a flat piece), and a point picked inside it found the area
    // around it: such a curve is cut at a share of its own size, some sixteen chords to a
    // circle, so that a plate of many small holes stays within the graph's piece limit.
    if (t == Type::Circle || t == Type::Arc || t == Type::Ellipse || t == Type::Spline || t == Type::LwPolyline) {
        const Bounds2 b = brivok_doc::extents::entity_bounds(drawing, e, 0);
        const double size = b.is_empty() ? 0.0 : b.width() + b.height();
        if (std::isfinite(size) && size > 0.0) tolerance = std::min(tolerance, 5e-3 * size);
    }
    auto pieces = select::drawn_polylines(drawing, e, tolerance);
    if (t != Type::XLine && t != Type::Ray) {
        clip_far_pieces(pieces, box);
        return pieces;
    }
    for (auto& piece : pieces) {
        if (piece.size() != 2) continue;
        const Vec2 d = piece[1] - piece[0];
        const Vec2 u = d.len() <= 1e-9 ? Vec2{} : d * (1.0 / d.len());
        // The piece starts at the line's base, which the box (extents, or the bounds of the
        // other boundary objects) leaves out: from a base far off it must still cross the box.
        Bounds2 with_base = box;
        if (!box.is_empty()) with_base.add(t == Type::XLine ? piece[0] + d * 0.5 : piece[0]);
        const double reach =
            with_base.is_empty() ? 4.0 : 4.0 * std::max(with_base.width() + with_base.height(), 1.0);
        if (t == Type::XLine) {
            const Vec2 mid = piece[0] + d * 0.5;
            piece = {mid - u * reach, mid + u * reach};
        } else {
            // A ray runs from its base point; far enough to cross the whole space.
            const double to_box = box.is_empty() ? 0.0 : (box.center() - piece[0]).len();
            piece = {piece[0], piece[0] + u * (reach + (std::isfinite(to_box) ? to_box : 0.0))};
        }
    }
    return pieces;
}

void add_line_base(Bounds2& box, const ent::Entity& e) {
    const auto* line = e.kind.get_if<Type::XLine>();
    if (line == nullptr) line = e.kind.get_if<Type::Ray>();
    if (line != nullptr && std::isfinite(line->base.x) && std::isfinite(line->base.y)) box.add({line->base.x, line->base.y});
}

std::vector<Round> rounds_of(const ent::EntityKind& kind) {
    std::vector<Round> out;
    if (const auto* c = kind.get_if<Type::Circle>()) {
        out.push_back({c->center.xy(), {c->radius, 0.0}, {0.0, c->radius}, true});
    } else if (const auto* a = kind.get_if<Type::Arc>()) {
        out.push_back({a->center.xy(), {a->radius, 0.0}, {0.0, a->radius}, true});
    } else if (const auto* e = kind.get_if<Type::Ellipse>()) {
        const brivok_geom::curve::Ellipse g{e->center.xy(), e->major.xy(), e->ratio, 0.0, brivok_geom::kTau};
        out.push_back({g.center, g.major, g.minor(), true});
    } else if (const auto* p = kind.get_if<Type::LwPolyline>()) {
        const std::size_t n = p->vertices.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i + 1 == n && !p->closed) break;
            const auto& v = p->vertices[i];
            const auto arc = brivok_geom::curve::bulge_to_arc(v.p, p->vertices[(i + 1) % n].p, v.bulge);
            if (!arc) continue;
            const double r = arc->arc.radius;
            out.push_back({arc->arc.center, {r, 0.0}, {0.0, r}, false});
        }
    }
    return out;
}

namespace {

constexpr std::size_t kMaxBlockRounds = 256;

// The curves a block reference draws, placed: a circle scaled unevenly is an ellipse, which the
// pair of axes holds. None of them stands alone for the reference's pieces.
void block_rounds(const brivok_doc::Drawing& drawing, const ent::Insert& ref, const brivok_geom::Mat3& parent,
                  int depth, std::vector<Round>& out) {
    if (depth > 15 || out.size() >= kMaxBlockRounds) return;
    const auto block = drawing.block(ref.block);
    if (!block) return;
    const std::uint32_t cols = std::max(ref.cols, 1u), rows = std::max(ref.rows, 1u);
    if (std::uint64_t{cols} * rows > kMaxBlockRounds) return;
    const brivok_geom::Mat3 place = ref.transform(block->base.xy());
    const double cr = std::cos(ref.rotation), sr = std::sin(ref.rotation);
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < cols; ++c) {
            // The array offset turns with the reference but is not scaled.
            const double ox = c * ref.colSpacing, oy = r * ref.rowSpacing;
            const brivok_geom::Mat3 cell =
                place.then(brivok_geom::Mat3::translation(ox * cr - oy * sr, ox * sr + oy * cr)).then(parent);
            for (const auto& e : block->entities) {
                if (out.size() >= kMaxBlockRounds) return;
                if (const auto* inner = e->kind.get_if<Type::Insert>()) {
                    block_rounds(drawing, *inner, cell, depth + 1, out);
                    continue;
                }
                for (const Round& g : rounds_of(e->kind)) {
                    out.push_back({cell.apply(g.centre), cell.apply_vector(g.major), cell.apply_vector(g.minor), false});
                }
            }
        }
    }
}

}  // namespace

std::vector<Round> object_rounds(const brivok_doc::Drawing& drawing, const ent::Entity& e) {
    const auto* ref = e.kind.get_if<Type::Insert>();
    if (ref == nullptr) return rounds_of(e.kind);
    std::vector<Round> out;
    block_rounds(drawing, *ref, brivok_geom::Mat3::identity(), 0, out);
    return out;
}

namespace {

// Puts the contact point into the curve piece: on the chord it lies nearest, or in place of a
// vertex that is already there. A point farther than `reach` from every chord is not on it.
void put_contact(std::vector<Vec2>& piece, Vec2 f, double reach) {
    if (piece.size() < 2) return;
    std::size_t best = 0;
    double best_d = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < piece.size(); ++i) {
        const double dist = brivok_geom::curve::Line{piece[i], piece[i + 1]}.dist(f);
        if (dist < best_d) {
            best_d = dist;
            best = i;
        }
    }
    if (!(best_d <= reach)) return;
    const double snap = reach * 1e-3;
    for (std::size_t k : {best, best + 1}) {
        if ((piece[k] - f).len() <= snap) {
            // A closed piece repeats its first point at its end: both stay one point.
            const bool closed = (piece.front() - piece.back()).len() == 0.0;
            piece[k] = f;
            if (closed && (k == 0 || k + 1 == piece.size())) piece.front() = piece.back() = f;
            return;
        }
    }
    piece.insert(piece.begin() + static_cast<std::ptrdiff_t>(best + 1), f);
}

bool usable(const Round& r) {
    const double det = r.major.cross(r.minor);
    return std::isfinite(r.centre.x) && std::isfinite(r.centre.y) && std::isfinite(det) &&
           std::abs(det) > 1e-24 * r.major.dot(r.major) * r.minor.dot(r.minor) && std::abs(det) > 0.0;
}

// The circle's radius, when the curve is one.
std::optional<double> radius_of(const Round& r) {
    const double a = r.major.len(), b = r.minor.len();
    if (std::abs(a - b) > 1e-12 * a || std::abs(r.major.dot(r.minor)) > 1e-12 * a * b) return std::nullopt;
    return a;
}

// The point on the unit circle whose image the curve's point is.
Vec2 local_of(const Round& r, Vec2 p) {
    const double det = r.major.cross(r.minor);
    const Vec2 q = p - r.centre;
    return Vec2{q.cross(r.minor) / det, r.major.cross(q) / det};
}

// Whether p lies on a curve the piece follows: within `near` of the curve, and no farther from
// the piece than its chords pass inside the curve (`reach`), so on the stretch the piece draws.
// A point on an arc between two chord ends lies off the chords, on the side of the area beyond.
bool lies_on_curve(std::span<const Round> rounds, std::span<const Vec2> piece, Vec2 p, double near, double reach) {
    if (rounds.empty() || piece.size() < 2) return false;
    double d = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < piece.size(); ++i) {
        d = std::min(d, brivok_geom::curve::Line{piece[i], piece[i + 1]}.dist(p));
    }
    if (!(d <= reach)) return false;
    return std::any_of(rounds.begin(), rounds.end(), [&](const Round& r) {
        if (!usable(r)) return false;
        // Off the unit circle by e, the point is at most e times the longer axis off the curve.
        const double off = std::abs(local_of(r, p).len() - 1.0) * std::max(r.major.len(), r.minor.len());
        return off <= near;
    });
}

// How far the piece's chords along the curve pass inside it, at most: contacts are sought no
// farther off, so that a curve cut finely, a small circle in a large drawing, is not drawn out
// to linework that only passes near it. None when no chord of the piece follows the curve, or
// when its chords are too few to follow it.
std::optional<double> chord_depth(const Round& r, std::span<const Vec2> piece, double tolerance) {
    const double size = std::max(r.major.len(), r.minor.len());
    const double on = 1e-9 + tolerance * 1e-3 / size;
    double depth = -1.0;
    for (std::size_t i = 0; i + 1 < piece.size(); ++i) {
        const Vec2 a = local_of(r, piece[i]), b = local_of(r, piece[i + 1]);
        if (std::abs(a.len() - 1.0) > on || std::abs(b.len() - 1.0) > on) continue;
        depth = std::max(depth, 1.0 - ((a + b) * 0.5).len());
    }
    // Cut into a few chords only, the piece stands for no curve to touch anything.
    if (depth < 0.0 || depth > 0.2) return std::nullopt;
    return std::min(tolerance, 1.5 * std::max(depth, 0.0) * size + 1e-9 * size);
}

// The point of segment a → b where the curve touches it, to within the tolerance: the curve's
// point whose tangent runs along the segment (found on the unit circle the curve is the image
// of), when the segment passes that close to it.
std::optional<Vec2> touch(const Round& r, Vec2 a, Vec2 b, double tolerance) {
    const auto local = [&](Vec2 p) { return local_of(r, p); };
    const Vec2 la = local(a), ld = local(b) - la;
    const double ll = ld.dot(ld);
    if (!(ll > 0.0)) return std::nullopt;
    const Vec2 foot = la + ld * (-la.dot(ld) / ll);
    const double fl = foot.len();
    if (!(fl > 0.0)) return std::nullopt;
    const Vec2 e = r.centre + r.major * (foot.x / fl) + r.minor * (foot.y / fl);
    const Vec2 d = b - a;
    const double s = (e - a).dot(d) / d.dot(d);
    if (!(s >= 0.0 && s <= 1.0)) return std::nullopt;
    const Vec2 f = a + d * s;
    if (!((f - e).len() <= tolerance)) return std::nullopt;
    return f;
}

}  // namespace

void add_contacts(std::vector<std::vector<Vec2>>& pieces, std::span<const std::vector<Round>> rounds,
                  double tolerance) {
    if (!(tolerance > 0.0) || !std::isfinite(tolerance)) return;
    // A bound on the work: every curve meets every segment once.
    constexpr std::uint64_t kBudget = 50'000'000;
    struct Curve {
        std::size_t piece;
        Round round;
        Bounds2 box;
        double limit;  // the farthest a contact lies off the piece
    };
    std::vector<Curve> curves;
    std::vector<char> whole(pieces.size(), 0);
    std::uint64_t segments = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i < rounds.size()) {
            for (const Round& r : rounds[i]) {
                if (r.whole) whole[i] = 1;
                if (!usable(r)) continue;
                const double ex = std::hypot(r.major.x, r.minor.x) + tolerance;
                const double ey = std::hypot(r.major.y, r.minor.y) + tolerance;
                const Bounds2 near = Bounds2::of(r.centre - Vec2{ex, ey}, r.centre + Vec2{ex, ey});
                const auto in_near = [&near](Vec2 p) {
                    return p.x >= near.min.x && p.x <= near.max.x && p.y >= near.min.y && p.y <= near.max.y;
                };
                if (std::none_of(pieces[i].begin(), pieces[i].end(), in_near)) continue;
                const auto limit = chord_depth(r, pieces[i], tolerance);
                if (!limit) continue;
                curves.push_back({i, r, near, *limit});
            }
        }
        if (!whole[i] && pieces[i].size() >= 2) segments += pieces[i].size() - 1;
    }
    if (curves.empty() || (segments + curves.size()) * curves.size() > kBudget) return;
    struct Contact {
        std::size_t piece;
        Vec2 at;
        double reach;
    };
    std::vector<Contact> contacts;
    for (std::size_t ci = 0; ci < curves.size(); ++ci) {
        const Curve& c = curves[ci];
        for (std::size_t j = 0; j < pieces.size(); ++j) {
            if (whole[j] || j == c.piece) continue;
            const auto& q = pieces[j];
            for (std::size_t k = 0; k + 1 < q.size(); ++k) {
                const Vec2 a = q[k], b = q[k + 1];
                if (std::max(a.x, b.x) < c.box.min.x || std::min(a.x, b.x) > c.box.max.x ||
                    std::max(a.y, b.y) < c.box.min.y || std::min(a.y, b.y) > c.box.max.y)
                    continue;
                if (const auto f = touch(c.round, a, b, c.limit)) contacts.push_back({c.piece, *f, 2.0 * c.limit});
            }
        }
        // Two circles that touch, outside or inside one another.
        const auto rc = radius_of(c.round);
        if (!rc) continue;
        for (std::size_t cj = ci + 1; cj < curves.size(); ++cj) {
            const Curve& o = curves[cj];
            const auto ro = radius_of(o.round);
            if (!ro || o.piece == c.piece) continue;
            const double limit = c.limit + o.limit;
            const Vec2 between = o.round.centre - c.round.centre;
            const double dist = between.len();
            if (!(dist > limit)) continue;
            const Vec2 u = between * (1.0 / dist);
            Vec2 f;
            if (std::abs(dist - (*rc + *ro)) <= limit) {
                f = (c.round.centre + u * *rc + (o.round.centre - u * *ro)) * 0.5;
            } else if (std::abs(dist - std::abs(*rc - *ro)) <= limit) {
                f = *rc >= *ro ? c.round.centre + u * *rc : o.round.centre - u * *ro;
            } else {
                continue;
            }
            contacts.push_back({c.piece, f, 2.0 * limit});
            contacts.push_back({o.piece, f, 2.0 * limit});
        }
    }
    for (const Contact& c : contacts) put_contact(pieces[c.piece], c.at, c.reach);
}

bool inside(std::span<const Vec2> poly, Vec2 p) {
    bool in = false;
    const std::size_t n = poly.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = poly[i];
        const Vec2 b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    }
    return in;
}

double area(std::span<const Vec2> poly) {
    return std::abs(brivok_geom::curve::shoelace(poly));
}

namespace {

// Whether p lies within `reach` of the closed outline `b`.
bool near_outline(std::span<const Vec2> b, Vec2 p, double reach) {
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (brivok_geom::curve::Line{b[i], b[(i + 1) % b.size()]}.dist(p) <= reach) return true;
    }
    return false;
}

// Whether every point of `a` lies within `reach` of the closed outline `b`.
bool runs_along(std::span<const Vec2> a, std::span<const Vec2> b, double reach) {
    if (a.empty() || b.empty() || !std::isfinite(reach)) return false;
    return std::all_of(a.begin(), a.end(), [&](Vec2 p) { return near_outline(b, p, reach); });
}

double outline_length(std::span<const Vec2> a) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (a[(i + 1) % a.size()] - a[i]).len();
    return sum;
}

// Whether two closed loops with these boxes are one: a closed object drawn again over another
// (a boundary traced on it) bounds the same area, and as a second loop it would empty what the
// first fills. Lying within a hundred-thousandth of their size of one another, they are one; a
// wall or a ring drawn as two outlines a little apart stays two.
bool coincide(std::span<const PolyVertex> a, const Bounds2& box_a, std::span<const PolyVertex> b,
              const Bounds2& box_b, double near) {
    if (box_a.is_empty() || box_b.is_empty()) return false;
    const double size = std::max(box_a.width() + box_a.height(), box_b.width() + box_b.height());
    const double chord = 1e-5 * size;
    const double reach = 4.0 * chord + near;
    // The boxes first: in a plate of many like holes, most pairs differ there.
    if (!std::isfinite(reach) || !((box_a.min - box_b.min).len() <= reach) || !((box_a.max - box_b.max).len() <= reach))
        return false;
    if (std::equal(a.begin(), a.end(), b.begin(), b.end())) return true;
    const auto oa = brivok_geom::Polyline{std::vector<PolyVertex>(a.begin(), a.end()), true}.tessellate(chord);
    const auto ob = brivok_geom::Polyline{std::vector<PolyVertex>(b.begin(), b.end()), true}.tessellate(chord);
    const double margin = reach * std::max(outline_length(oa), outline_length(ob));
    return std::abs(area(oa) - area(ob)) <= margin && runs_along(oa, ob, reach) && runs_along(ob, oa, reach);
}

}  // namespace

// What the loops around any point of one unchanged space need: its linework and their graph, and
// the closed objects that may be islands, each measured and outlined once.
struct LoopFinder::State {
    std::shared_ptr<const brivok_doc::Drawing> drawing;
    std::vector<Handle> owners;
    std::optional<brivok_geom::region::Regions> regions;
    double t = 1e-9;
    double near = 1e-8;
    double margin = 1e-3;
    double object_tol = 1e-9;  // the chord of the objects' outlines (pick_tolerance)
    struct Closed {
        Handle handle;
        Bounds2 box;
        std::vector<PolyVertex> loop;
        std::vector<Vec2> outline;  // the loop tessellated
        double chord = 0;           // at this tolerance
        double area = 0;
    };
    std::vector<Closed> closed;
    // The regions found so far: outer outline, then the outlines of its islands.
    std::vector<std::vector<std::vector<Vec2>>> found;
    // The pieces that follow curves, with those curves, to tell a point on them.
    struct Curved {
        std::vector<Vec2> piece;
        std::vector<Round> rounds;
        Bounds2 box;
    };
    std::vector<Curved> curved;

    // Whether the point lies on the linework, where no one area holds it.
    bool on_linework(Vec2 p) const;
};

bool LoopFinder::State::on_linework(Vec2 p) const {
    // The crossing rule alone took the area right of or above an edge: a square's left side gave
    // the square and its right side nothing.
    if (regions && regions->touches(p, near)) return true;
    return std::any_of(curved.begin(), curved.end(), [&](const Curved& c) {
        const double r = object_tol;
        if (p.x < c.box.min.x - r || p.x > c.box.max.x + r || p.y < c.box.min.y - r || p.y > c.box.max.y + r)
            return false;
        return lies_on_curve(c.rounds, c.piece, p, near, r);
    });
}

LoopFinder::LoopFinder(std::unique_ptr<State> state) : state_(std::move(state)) {}
LoopFinder::LoopFinder(LoopFinder&&) noexcept = default;
LoopFinder& LoopFinder::operator=(LoopFinder&&) noexcept = default;
LoopFinder::~LoopFinder() = default;

std::expected<LoopFinder, EngineError> LoopFinder::make(const Session& session) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    auto state = std::make_unique<State>();
    state->drawing = *doc;
    const brivok_doc::Drawing& d = **doc;
    const brivok_doc::Space space = session.space();
    const Bounds2 box = d.extents(space);
    const double s = box.is_empty() ? 0.0 : box.width() + box.height();
    const double y = box.is_empty() ? 0.0 : s * 1e-9;
    const double object_tol = pick_tolerance(box);
    state->object_tol = object_tol;
    state->t = std::max(y, 1e-9);
    state->near = 10.0 * state->t;
    state->margin = 1000.0 * std::max(y, 1e-6);

    const auto* store = d.space(space);
    if (store == nullptr) return LoopFinder(std::move(state));
    // The extents leave construction lines out: their pieces must still reach each other's base
    // points, or four of them drawn alone (or apart from the rest) bound nothing.
    Bounds2 reach_box = box;
    for (const auto& e : *store) {
        if (d.is_visible(*e)) add_line_base(reach_box, *e);
    }
    std::vector<std::vector<Vec2>> pieces;
    std::vector<std::vector<Round>> rounds;
    for (const auto& e : *store) {
        if (!d.is_visible(*e)) continue;
        if (!excluded(e->kind.type())) {
            const auto round = object_rounds(d, *e);
            for (auto& piece : object_polys(d, *e, object_tol, reach_box)) {
                pieces.push_back(std::move(piece));
                rounds.push_back(round);
                state->owners.push_back(e->handle);
            }
        }
        auto loop = closed_loop(e->kind);
        if (!loop) continue;
        const Bounds2 eb = brivok_doc::extents::entity_bounds(d, *e, 0);
        if (eb.is_empty()) continue;
        double tol = std::max(state->t, 0.001 * eb.width());
        if (std::isnan(tol)) tol = state->t;
        auto outline = brivok_geom::Polyline{*loop, true}.tessellate(tol);
        const double a = area(outline);
        state->closed.push_back(State::Closed{e->handle, eb, std::move(*loop), std::move(outline), tol, a});
    }
    add_contacts(pieces, rounds, object_tol);
    if (!pieces.empty()) state->regions = brivok_geom::region::Regions::build(pieces, state->t, gap_tolerance(d));
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (rounds[i].empty()) continue;
        const Bounds2 pb = Bounds2::from_points(pieces[i]);
        state->curved.push_back(State::Curved{std::move(pieces[i]), std::move(rounds[i]), pb});
    }
    return LoopFinder(std::move(state));
}

std::expected<std::vector<HatchLoop>, EngineError> LoopFinder::at(Vec2 point) const {
    const State& st = *state_;
    const brivok_doc::Drawing& d = *st.drawing;
    if (st.on_linework(point)) return std::unexpected(kit::message(msg::kNoBoundary));
    const auto found = st.regions ? st.regions->face_at(point) : std::nullopt;
    if (!found) return std::unexpected(kit::message(msg::kNoBoundary));

    std::vector<HatchLoop> loops;
    const std::vector<Vec2>& outer = found->outer;
    loops.push_back(HatchLoop{straight(outer), true, handles_of(st.owners, found->outer_sources)});
    // A loop that is one closed object's whole outline takes the object's own loop, as a hatch of
    // that object does: its arcs stay arcs however coarse the pick cut them, and the hatch then
    // follows the object.
    if (loops.front().sources.size() == 1) {
        if (const auto owner = d.entity(loops.front().sources.front())) {
            auto own = closed_loop(owner->kind);
            if (own && assoc::same_shape(*own, loops.front().vertices, st.object_tol + closed_loop_chord(owner->kind)))
                loops.front().vertices = std::move(*own);
        }
    }
    const Bounds2 ob = Bounds2::from_points(outer);

    // Closed objects inside the outer loop, other than the loop itself and what surrounds the point.
    // An object the outer loop runs along (a hole touching the edge, a circle tangent inside) is
    // left out of the area by that loop already: as an island too it would be filled again.
    const std::vector<Handle> on_outer = handles_of(st.owners, found->outer_sources);
    const double area_outer = area(outer);
    // How far an area may differ and still be the outer loop's own: the drawing's margin, but no
    // more than a thousandth of the loop's area, so that in a small figure (a plate a few hundredths
    // of a unit wide) a hole is not taken for the boundary and filled over.
    const double margin = std::min(st.margin, 1e-3 * area_outer);
    const double near = st.near;
    // The closed objects taken as islands: one drawn again over another is the same hole.
    std::vector<const State::Closed*> taken;
    std::vector<Handle> doubles;  // those left out as drawn again
    for (const State::Closed& c : st.closed) {
        if (std::binary_search(on_outer.begin(), on_outer.end(), c.handle,
                               [](Handle a, Handle b) { return a.value() < b.value(); }))
            continue;
        const Bounds2& eb = c.box;
        if (ob.is_empty() || eb.min.x < ob.min.x || eb.min.y < ob.min.y || eb.max.x > ob.max.x || eb.max.y > ob.max.y)
            continue;
        auto is_near = [&](Vec2 q) {
            if (!std::isfinite(near)) return false;
            return std::any_of(outer.begin(), outer.end(), [&](Vec2 o) { return (o - q).len() <= near; });
        };
        bool in = true;
        for (Vec2 q : c.outline) {
            const bool ok = outer.size() >= 3 ? (inside(outer, q) || is_near(q)) : is_near(q);
            if (!ok) {
                in = false;
                break;
            }
        }
        if (!in || !(std::abs(c.area - area_outer) >= margin)) continue;
        if (c.outline.size() >= 3 && inside(c.outline, point)) continue;
        const bool again = std::any_of(taken.begin(), taken.end(), [&](const State::Closed* o) {
            return coincide(c.loop, c.box, o->loop, o->box, near);
        });
        if (again) {
            doubles.push_back(c.handle);
            continue;
        }
        taken.push_back(&c);
    }

    // Closed objects that cross one another, or open linework that closes a figure across one,
    // bound one hole together: as islands of their own, the part they share would be filled
    // again, or the part the linework adds filled. Such a figure is the hole the linework gives.
    std::vector<char> joined(taken.size(), 0);
    std::vector<HatchLoop> figures;
    for (const auto& island : found->islands) {
        const std::vector<Handle> owners = handles_of(st.owners, island.sources);
        std::vector<std::size_t> members;
        for (std::size_t k = 0; k < taken.size(); ++k) {
            if (std::binary_search(owners.begin(), owners.end(), taken[k]->handle,
                                   [](Handle a, Handle b) { return a.value() < b.value(); }))
                members.push_back(k);
        }
        if (members.empty() || (members.size() < 2 && owners.size() < 2)) continue;
        // Every other owner must be linework, as an island of linework is, or a member drawn again.
        std::size_t again = 0;
        const bool open_rest = std::all_of(owners.begin(), owners.end(), [&](Handle h) {
            if (std::any_of(members.begin(), members.end(), [&](std::size_t k) { return taken[k]->handle == h; }))
                return true;
            if (std::find(doubles.begin(), doubles.end(), h) != doubles.end()) {
                ++again;
                return true;
            }
            const auto owner = d.entity(h);
            return owner && island_linework(owner->kind);
        });
        if (!open_rest) continue;
        // Crossing, closed objects make a figure smaller than their areas added, yet larger than
        // each: not so for holes that only touch, or one inside another. Linework joined to them
        // counts when it makes the figure larger than each.
        double sum = 0.0, largest = 0.0, slack = 0.0;
        for (std::size_t k : members) {
            const State::Closed& c = *taken[k];
            sum += c.area;
            largest = std::max(largest, c.area);
            slack += (2.0 * (c.chord + st.object_tol) + near) * outline_length(c.outline);
        }
        const double figure = area(island.points);
        const bool open = members.size() + again != owners.size();
        const bool crossing = (open || figure < sum - slack) && figure > largest + slack;
        if (!crossing) continue;
        for (std::size_t k : members) joined[k] = 1;
        figures.push_back(HatchLoop{straight(island.points), false, owners});
    }
    for (std::size_t k = 0; k < taken.size(); ++k) {
        if (!joined[k]) loops.push_back(HatchLoop{taken[k]->loop, false, {taken[k]->handle}});
    }
    for (auto& f : figures) loops.push_back(std::move(f));

    // Islands of open linework.
    for (const auto& island : found->islands) {
        bool keep = true;
        for (std::size_t i : island.sources) {
            if (i >= st.owners.size()) {
                keep = false;
                break;
            }
            const auto owner = d.entity(st.owners[i]);
            if (!owner || !island_linework(owner->kind)) {
                keep = false;
                break;
            }
        }
        if (keep) loops.push_back(HatchLoop{straight(island.points), false, handles_of(st.owners, island.sources)});
    }
    return loops;
}

bool LoopFinder::seen(Vec2 point) const {
    // Filled where an odd number of the region's outlines hold the point: an island inside an
    // island is filled again, and taking it a second time would empty it.
    for (const auto& region : state_->found) {
        if (region.front().size() < 3 || !inside(region.front(), point)) continue;
        const auto around = std::count_if(region.begin(), region.end(), [&](const std::vector<Vec2>& outline) {
            return outline.size() >= 3 && inside(outline, point);
        });
        if (around % 2 == 1) return true;
    }
    return false;
}

void LoopFinder::remember(std::span<const HatchLoop> loops) {
    std::vector<std::vector<Vec2>> region;
    for (const HatchLoop& l : loops) {
        region.push_back(brivok_geom::Polyline{l.vertices, true}.tessellate(std::max(state_->t, loop_tolerance(l.vertices))));
    }
    if (!region.empty()) state_->found.push_back(std::move(region));
}

const std::shared_ptr<const brivok_doc::Drawing>& LoopFinder::drawing() const { return state_->drawing; }

std::expected<std::vector<HatchLoop>, EngineError> loops_at(const Session& session, Vec2 point) {
    auto finder = LoopFinder::make(session);
    if (!finder) return std::unexpected(finder.error());
    return finder->at(point);
}

bool same_area(const HatchLoop& a, const HatchLoop& b) {
    const Bounds2 box_a = brivok_geom::Polyline{a.vertices, true}.bounds();
    const Bounds2 box_b = brivok_geom::Polyline{b.vertices, true}.bounds();
    return coincide(a.vertices, box_a, b.vertices, box_b, 0.0);
}

std::expected<std::vector<HatchLoop>, EngineError> loops_from_handles(const Session& session,
                                                                      std::span<const Handle> handles) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    std::vector<HatchLoop> loops;
    struct Taken {
        std::vector<PolyVertex> loop;
        Bounds2 box;
    };
    std::vector<Taken> taken;
    for (Handle h : handles) {
        const auto e = (*doc)->entity(h);
        if (!e) continue;
        auto loop = closed_loop(e->kind);
        if (!loop) continue;
        const Bounds2 box = brivok_geom::Polyline{*loop, true}.bounds();
        const bool again = std::any_of(taken.begin(), taken.end(),
                                       [&](const Taken& o) { return coincide(*loop, box, o.loop, o.box, 0.0); });
        if (again) continue;
        taken.push_back({*loop, box});
        loops.push_back(HatchLoop{std::move(*loop), loops.empty(), {h}});
    }
    if (loops.empty()) return std::unexpected(kit::message(msg::kNoClosedObjects));
    return loops;
}

}  // namespace brivok_engine::cmd::hatch

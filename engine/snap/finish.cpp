// The end of a space search: intersections, perpendicular and tangent points, the choice of the
// best candidate, deferred snaps and the nearest point.
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "engine/snap/checks.hpp"
#include "engine/snap/curves.hpp"
#include "engine/snap/modes.hpp"
#include "engine/snap/polish.hpp"
#include "engine/snap/sink.hpp"
#include "geom/intersect.hpp"
#include "geom/spline.hpp"
#include "render/clip.hpp"

namespace brivok_engine::snap {

using brivok_geom::Circle;

namespace {

// Intersections pair pieces of the first 200 primitives. Only pieces that reach the query box
// can meet within the radius, so the others are dropped before pairing; a drawing can still put
// many fine pieces (splines, ellipses smaller than the aperture) into the box, so the pieces and
// the pairs tested are capped as well, which bounds the time of one search whatever the drawing.
constexpr std::size_t kMaxPieces = 16384;
constexpr std::size_t kMaxPieceTests = std::size_t{1} << 22;

constexpr double kBonus = 0.15;  // of the radius, for Endpoint and Intersection

Bounds2 widened(const Bounds2& b, double d) { return Bounds2::of(b.min - Vec2{d, d}, b.max + Vec2{d, d}); }

double bonus(std::uint32_t mode, double radius) {
    return mode == kEndpoint || mode == kIntersection ? kBonus * radius : 0.0;
}

// Whether a point may be chosen at all.
// A clip window and, for a clipped viewport, the outline within it.
struct ClipWindow {
    const std::optional<Bounds2>& box;
    const brivok_render::PolyClip* region;
};

bool qualifies(Vec2 p, Vec2 cursor, double radius, const ClipWindow& clip) {
    if (!finite(p)) return false;
    if (clip.box && !(p.x >= clip.box->min.x && p.x <= clip.box->max.x && p.y >= clip.box->min.y &&
                      p.y <= clip.box->max.y)) {
        return false;
    }
    if (clip.region != nullptr && !clip.region->contains(p)) return false;
    return p.dist(cursor) <= radius;
}

// The box the points a primitive can give lie in (perpendicular and tangent points of an arc
// lie on its whole circle); none when that is not known cheaply, or for infinite primitives.
std::optional<Bounds2> reach_box(const Prim& prim) {
    if (const auto* s = prim.as<Prim::Seg>()) {
        if (const auto* a = s->seg.as_arc()) {
            const double r = std::fabs(a->arc.radius);
            return Bounds2::of(a->arc.center - Vec2{r, r}, a->arc.center + Vec2{r, r});
        }
        return s->seg.bounds();
    }
    if (const auto* c = prim.as<Prim::Circle>()) {
        const double r = std::fabs(c->radius);
        return Bounds2::of(c->center - Vec2{r, r}, c->center + Vec2{r, r});
    }
    if (const auto* e = prim.as<Prim::Ellipse>()) return e->ellipse.bounds();
    if (const auto* sp = prim.as<Prim::Spline>()) {
        // The curve lies in the hull of its control points when every weight is positive.
        Bounds2 b;
        for (std::size_t i = 0; i < sp->spline.control.size(); ++i) {
            const Vec2 p = sp->spline.control[i];
            if (!(sp->spline.weight(i) > 0.0) || !finite(p)) return std::nullopt;
            b.add(p);
        }
        return b;
    }
    if (const auto* pg = prim.as<Prim::Polygon>()) return Bounds2::from_points(pg->points);
    if (const auto* p = prim.as<Prim::Point>()) return Bounds2::of(p->p, p->p);
    return std::nullopt;
}

// Whether a primitive can give a point inside the (slightly widened) query box.
bool may_reach(const Prim& prim, const Bounds2& query) {
    const auto b = reach_box(prim);
    if (!b) return true;
    if (b->is_empty()) return false;
    return boxes_meet(widened(*b, 1e-9 * (b->width() + b->height())), query);
}

// The one piece of a segment, circle or ray primitive, which apparent intersections extend.
std::optional<Segment> single_piece(const Prim& prim) {
    if (const auto* s = prim.as<Prim::Seg>()) return s->seg;
    if (prim.as<Prim::Circle>() != nullptr || prim.as<Prim::Ray>() != nullptr) return prim_segments(prim).front();
    return std::nullopt;
}

// Touch searches run numerically on the curves; a few per search suffice for what the
// aperture holds, and the pieces looked at for them are capped as the crossings' tests are.
constexpr std::size_t kMaxTouchTries = 32;
constexpr std::size_t kMaxTouchChecks = 4096;

// Where two pieces come closest, judged at the ends and middles of each: the point halfway
// between, and the distance. Enough for pieces that come within a chord's stray of each other.
std::optional<std::pair<Vec2, double>> closest_approach(const Segment& a, const Segment& b) {
    std::optional<std::pair<Vec2, double>> best;
    auto try_from = [&](const Segment& from, const Segment& onto) {
        for (const Vec2 p : {from.start(), from.mid(), from.end()}) {
            const Vec2 q = onto.closest(p);
            const double d = p.dist(q);
            if (finite(q) && std::isfinite(d) && (!best || d < best->second)) best = std::pair{(p + q) * 0.5, d};
        }
    };
    try_from(a, b);
    try_from(b, a);
    return best;
}

struct Piece {
    Segment seg;
    Bounds2 box;
    std::uint32_t prim = 0;
    std::uint32_t index = 0;
};

// An intersection point with the order it takes among the candidates: by primitive pair, plain
// before extended, then by piece pair and by point.
struct Hit {
    std::uint32_t i, j, phase, a, b, k;
    std::uint32_t mode;
    Vec2 p;
    auto key() const { return std::tie(i, j, phase, a, b, k); }
};

void intersections(const Sink& sink, Vec2 cursor, std::vector<Candidate>& out) {
    const bool plain = sink.wants(kIntersection);
    const bool apparent = sink.wants(kApparent);
    if (!plain && !apparent) return;
    const std::uint32_t plain_mode = plain ? kIntersection : kApparent;
    const std::size_t n = std::min(sink.prims.size(), kMaxIntersectPrims);
    const double r = sink.radius;
    const Bounds2 query = widened(sink.box, 1e-9 * r + 1e-12 * (std::fabs(cursor.x) + std::fabs(cursor.y)));

    std::vector<Piece> pieces;
    std::vector<Segment> segs;
    for (std::size_t i = 0; i < n && pieces.size() < kMaxPieces; ++i) {
        if (!may_reach(sink.prims[i], query)) continue;
        segs.clear();
        prim_segments(sink.prims[i], segs);
        // A chord stands for curve up to its tolerance away: pieces are paired when they come
        // that close, so that touches are searched too.
        const double stray = 2.0 * chord_sag(sink.prims[i]);
        for (std::size_t k = 0; k < segs.size() && pieces.size() < kMaxPieces; ++k) {
            const Bounds2 b = segs[k].bounds();
            if (b.is_empty()) continue;
            const Bounds2 w = widened(b, 1e-9 * (b.width() + b.height()) + stray);
            if (!boxes_meet(w, query)) continue;
            pieces.push_back({segs[k], w, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(k)});
        }
    }

    std::vector<Hit> hits;
    CrossingPolisher polisher(sink.prims);
    std::size_t touch_tries = 0;
    std::size_t touch_checks = 0;
    // Sweep over the pieces by their left edges: only pieces whose boxes overlap are tested.
    std::sort(pieces.begin(), pieces.end(), [](const Piece& x, const Piece& y) { return x.box.min.x < y.box.min.x; });
    std::size_t tests = 0;
    for (std::size_t a = 0; a < pieces.size() && tests < kMaxPieceTests; ++a) {
        for (std::size_t b = a + 1; b < pieces.size() && pieces[b].box.min.x <= pieces[a].box.max.x; ++b) {
            const Piece* x = &pieces[a];
            const Piece* y = &pieces[b];
            if (x->prim == y->prim || x->box.min.y > y->box.max.y || y->box.min.y > x->box.max.y) continue;
            if (++tests > kMaxPieceTests) break;
            if (x->prim > y->prim) std::swap(x, y);
            const auto pts = brivok_geom::intersect::intersect_segments_ext(x->seg, y->seg, false);
            const double slack = 2.0 * (chord_sag(sink.prims[x->prim]) + chord_sag(sink.prims[y->prim]));
            for (std::uint32_t k = 0; k < pts.size(); ++k) {
                // A crossing of chords near the aperture is carried onto the curves they stand for.
                Vec2 p = pts[k];
                if (slack > 0.0 && p.dist(cursor) <= r + slack) {
                    p = polisher.crossing(x->prim, x->seg, y->prim, y->seg, p).value_or(p);
                }
                if (p.dist(cursor) <= r) hits.push_back({x->prim, y->prim, 0, x->index, y->index, k, plain_mode, p});
            }
            // Chords lie inside a curve's bend, so where a curve touches another, or crosses it
            // less deeply than the chords stray, no chords cross: pieces that come that close
            // are searched on the curves themselves.
            if (pts.empty() && slack > 0.0 && touch_tries < kMaxTouchTries && touch_checks < kMaxTouchChecks) {
                ++touch_checks;
                auto reaches = [&](const Segment& seg) { return seg.closest(cursor).dist(cursor) <= r + slack; };
                if (auto near = closest_approach(x->seg, y->seg);
                    near && near->second <= slack && reaches(x->seg) && reaches(y->seg)) {
                    ++touch_tries;
                    const auto found = polisher.touches(x->prim, x->seg, y->prim, y->seg, near->first);
                    for (std::uint32_t k = 0; k < found.size(); ++k) {
                        if (found[k].dist(cursor) <= r) {
                            hits.push_back({x->prim, y->prim, 0, x->index, y->index, k, plain_mode, found[k]});
                        }
                    }
                }
            }
        }
    }

    if (apparent) {
        std::vector<std::optional<Segment>> single(n);
        for (std::size_t i = 0; i < n; ++i) single[i] = single_piece(sink.prims[i]);
        for (std::size_t i = 0; i < n; ++i) {
            if (!single[i]) continue;
            for (std::size_t j = i + 1; j < n; ++j) {
                if (!single[j]) continue;
                const auto pts = brivok_geom::intersect::intersect_segments_ext(*single[i], *single[j], true);
                for (std::uint32_t k = 0; k < pts.size(); ++k) {
                    if (finite(pts[k]) && pts[k].dist(cursor) <= r) {
                        hits.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), 1, 0, 0, k,
                                        kApparent, pts[k]});
                    }
                }
            }
        }
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& x, const Hit& y) { return x.key() < y.key(); });
    // Neighbouring pieces of one pair of curves find the same touch or crossing; the hits of a
    // pair lie together once sorted.
    const double same = 1e-9 * (1.0 + std::fabs(cursor.x) + std::fabs(cursor.y) + r);
    std::vector<bool> repeated(hits.size(), false);
    for (std::size_t a = 0; a < hits.size(); ++a) {
        if (repeated[a]) continue;
        for (std::size_t b = a + 1; b < hits.size() && hits[b].i == hits[a].i && hits[b].j == hits[a].j; ++b) {
            if (hits[b].mode == hits[a].mode && hits[b].p.dist(hits[a].p) <= same) repeated[b] = true;
        }
    }
    for (std::size_t a = 0; a < hits.size(); ++a) {
        if (!repeated[a]) out.push_back({hits[a].mode, hits[a].p});
    }
}

Vec2 on_circle(Vec2 center, double radius, Vec2 toward) {
    const double r = std::fabs(radius);
    const Vec2 d = toward - center;
    const double len = d.len();
    if (!(len > 1e-9)) return center + Vec2{r, 0.0};
    return center + d / len * r;
}

void perpendicular_and_tangent(const Sink& sink, Vec2 base, std::vector<Candidate>& out) {
    const bool perp = sink.wants(kPerpendicular);
    const bool tan = sink.wants(kTangent);
    if (!perp && !tan) return;
    const Bounds2 query = widened(sink.box, 1e-9 * sink.radius);
    for (const Prim& prim : sink.prims) {
        if (const auto* s = prim.as<Prim::Seg>()) {
            if (const auto* l = s->seg.as_line()) {
                // The foot on the infinite line: it may lie beyond the piece.
                if (perp) {
                    const Vec2 d = l->b - l->a;
                    const double dd = d.dot(d);
                    const double t = dd <= 1e-18 ? 0.0 : (base - l->a).dot(d) / dd;
                    out.push_back({kPerpendicular, l->a + d * t});
                }
                continue;
            }
            if (!may_reach(prim, query)) continue;
            const auto& arc = s->seg.as_arc()->arc;
            if (perp) out.push_back({kPerpendicular, on_circle(arc.center, arc.radius, base)});
            if (tan) {
                for (Vec2 p : Circle{arc.center, std::fabs(arc.radius)}.tangent_points(base)) out.push_back({kTangent, p});
            }
        } else if (const auto* c = prim.as<Prim::Circle>()) {
            if (!may_reach(prim, query)) continue;
            if (perp) out.push_back({kPerpendicular, on_circle(c->center, c->radius, base)});
            if (tan) {
                for (Vec2 p : Circle{c->center, std::fabs(c->radius)}.tangent_points(base)) out.push_back({kTangent, p});
            }
        } else if (const auto* e = prim.as<Prim::Ellipse>()) {
            if (!may_reach(prim, query)) continue;
            if (perp) {
                for (Vec2 p : curves::ellipse_perpendiculars(e->ellipse, base)) out.push_back({kPerpendicular, p});
            }
            if (tan) {
                for (Vec2 p : curves::ellipse_tangents(e->ellipse, base)) out.push_back({kTangent, p});
            }
        } else if (const auto* sp = prim.as<Prim::Spline>()) {
            if (!may_reach(prim, query)) continue;
            if (perp) {
                for (Vec2 p : curves::spline_perpendiculars(sp->spline, base)) out.push_back({kPerpendicular, p});
            }
            if (tan) {
                for (Vec2 p : curves::spline_tangents(sp->spline, base)) out.push_back({kTangent, p});
            }
        } else if (const auto* r = prim.as<Prim::Ray>()) {
            if (perp) out.push_back({kPerpendicular, r->base + r->dir * (base - r->base).dot(r->dir)});
        }
    }
}

std::string_view display_name(std::uint32_t mode) { return mode_name(mode).value_or("Snap"); }

std::optional<SnapResult> deferred(const Sink& sink, Vec2 cursor, const ClipWindow& clip) {
    const bool tan = sink.wants(kTangent);
    const bool perp = sink.wants(kPerpendicular);
    std::optional<SnapResult> best;
    double best_d = std::numeric_limits<double>::infinity();
    auto offer = [&](DeferredSnap d, std::string_view name) {
        if (!qualifies(d.pick, cursor, sink.radius, clip)) return;
        const double dist = d.pick.dist(cursor);
        if (best && !(dist < best_d)) return;
        best_d = dist;
        SnapResult r;
        r.status = Status::Found;
        r.deferred = d;
        r.name = name;
        r.point = d.pick;
        r.mode = d.mode;
        best = r;
    };
    auto circle = [&](Vec2 center, double radius) {
        DeferredSnap d;
        d.shape = DeferredSnap::Shape::Circle;
        d.a = center;
        d.radius = std::fabs(radius);
        d.pick = on_circle(center, radius, cursor);
        if (tan) {
            d.mode = kTangent;
            offer(d, "Deferred Tangent");
        } else if (perp) {
            d.mode = kPerpendicular;
            offer(d, "Deferred Perpendicular");
        }
    };
    auto line = [&](Vec2 a, Vec2 b, bool clamp) {
        if (!perp) return;
        const Vec2 d = b - a;
        const double dd = d.dot(d);
        double t = dd <= 1e-18 ? 0.0 : (cursor - a).dot(d) / dd;
        if (clamp) t = std::clamp(t, 0.0, 1.0);
        DeferredSnap s;
        s.shape = DeferredSnap::Shape::Line;
        s.a = a;
        s.b = b;
        s.pick = a + d * t;
        s.mode = kPerpendicular;
        offer(s, "Deferred Perpendicular");
    };
    for (const Prim& prim : sink.prims) {
        if (const auto* s = prim.as<Prim::Seg>()) {
            if (const auto* l = s->seg.as_line()) {
                line(l->a, l->b, true);
            } else {
                const auto& arc = s->seg.as_arc()->arc;
                circle(arc.center, arc.radius);
            }
        } else if (const auto* c = prim.as<Prim::Circle>()) {
            circle(c->center, c->radius);
        } else if (const auto* r = prim.as<Prim::Ray>()) {
            line(r->base, r->base + r->dir, false);
        }
    }
    return best;
}

std::optional<SnapResult> nearest(const Sink& sink, Vec2 cursor, const ClipWindow& clip) {
    std::optional<Vec2> best;
    double best_d = std::numeric_limits<double>::infinity();
    auto offer = [&](Vec2 p) {
        if (!qualifies(p, cursor, sink.radius, clip)) return;
        const double d = p.dist(cursor);
        if (best && !(d < best_d)) return;
        best = p;
        best_d = d;
    };
    const Bounds2 query = widened(sink.box, 1e-9 * sink.radius);
    std::vector<Segment> segs;
    for (const Prim& prim : sink.prims) {
        if (!may_reach(prim, query)) continue;
        segs.clear();
        prim_segments(prim, segs);
        // A chorded curve offers the foot on the curve near its nearest chord point.
        const bool polish = chorded(prim);
        std::optional<Vec2> chord_best;
        for (const Segment& s : segs) {
            Vec2 p;
            if (const auto* l = s.as_line()) {
                const Vec2 d = l->b - l->a;
                const double dd = d.dot(d);
                const double t = dd <= 1e-18 ? 0.0 : std::clamp((cursor - l->a).dot(d) / dd, 0.0, 1.0);
                p = l->a + d * t;
            } else {
                p = s.as_arc()->arc.closest(cursor);
            }
            if (!polish) {
                offer(p);
            } else if (finite(p) && (!chord_best || p.dist(cursor) < chord_best->dist(cursor))) {
                chord_best = p;
            }
        }
        if (chord_best) offer(polish_foot(prim, *chord_best, cursor).value_or(*chord_best));
        if (const auto* c = prim.as<Prim::Circle>()) offer(on_circle(c->center, c->radius, cursor));
    }
    if (!best) return std::nullopt;
    SnapResult r;
    r.status = Status::Found;
    r.name = display_name(kNearest);
    r.point = *best;
    r.mode = kNearest;
    return r;
}

}  // namespace

SnapResult finish(const Sink& sink, Vec2 cursor, std::optional<Vec2> base, bool deferral,
                  const std::optional<Bounds2>& box, const brivok_render::PolyClip* region) {
    const ClipWindow clip{box, region};
    std::vector<Candidate> extra;
    intersections(sink, cursor, extra);
    if (base) perpendicular_and_tangent(sink, *base, extra);

    const Candidate* best = nullptr;
    double best_score = std::numeric_limits<double>::infinity();
    auto consider = [&](const Candidate& c) {
        if (!qualifies(c.point, cursor, sink.radius, clip)) return;
        const double score = c.point.dist(cursor) - bonus(c.mode, sink.radius);
        if (best != nullptr && !(score < best_score)) return;
        best = &c;
        best_score = score;
    };
    for (const Candidate& c : sink.candidates) consider(c);
    for (const Candidate& c : extra) consider(c);
    if (best != nullptr) {
        SnapResult r;
        r.status = Status::Found;
        r.name = display_name(best->mode);
        r.point = best->point;
        r.mode = best->mode;
        return r;
    }
    if (!base && deferral) {
        if (auto d = deferred(sink, cursor, clip)) return *d;
    }
    if (sink.wants(kNearest)) {
        if (auto n = nearest(sink, cursor, clip)) return *n;
    }
    return {};
}

}  // namespace brivok_engine::snap

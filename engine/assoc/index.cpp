/*
 * Finds which point of which object a dimension point lies on, and turns such a tie back into a
 * position. each_candidate lists the points an object offers; SnapIndex keeps those of one space
 * sorted for repeated lookups, find_snap scans the space for one point, and both leave the choice
 * to nearest_snap, so they choose by the same rule. reassociate builds a dimension's ties from
 * such lookups and from circle_at, reread renews a tie on a circle or arc, and snap_point resolves
 * a stored tie. An index holds positions as they were when it was built and does not follow later
 * changes to the drawing.
 */
#include "engine/assoc/index.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "geom/intersect.hpp"
#include "engine/helpers.hpp"

namespace brivok_engine::assoc {

namespace {

namespace ent = brivok_doc::entity;
using Tag = AssocSnap::Tag;
using Type = ent::EntityKind::Type;

// Grows with the larger coordinate, as the rounding of doubles does; the added 1 keeps it above
// zero at the origin. At (0, 0) it is 1e-6, at (1000, 0) it is 1001 * 1e-6 = 0.001001.
double tolerance(Vec2 p) { return (std::max(std::fabs(p.x), std::fabs(p.y)) + 1.0) * 1e-6; }

// Distances from a point that differ by less than this share of its tolerance are the same to
// rounding (some thousands of the last bits).
constexpr double kSameDistance = 1e-6;

// The lower rank wins among candidates equally near: position 0 (a start, a first vertex) gives 0,
// other ends and vertices 1, centres 50 + k, middles 100 + k. An arc's centre has k = 2 and so 52,
// its middle 103. Later vertices all share 1 whatever their index, which keeps them ahead of
// centres and leaves the choice among them to seq.
std::uint32_t rank(const AssocSnap& snap, std::size_t k) {
    if (snap.tag == Tag::Mid) return 100 + static_cast<std::uint32_t>(k);
    if (snap.tag == Tag::Center) return 50 + static_cast<std::uint32_t>(k);
    return k == 0 ? 0 : 1;
}

bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// One candidate within the tolerance of a point looked up.
struct NearSnap {
    // Filled only with distances that passed the tolerance test, so never NaN; nearest_snap relies
    // on that.
    double dist;
    std::uint32_t rank;
    std::uint64_t seq;
    Snap snap;
};

// The nearest candidate is the one meant: far from the origin the tolerance spans several points
// of a small detail. Only candidates as near as it to rounding (a line's end on a vertex, a middle
// computed from the ends) are told apart by rank, then by order.
std::optional<Snap> nearest_snap(const std::vector<NearSnap>& near, double tol) {
    if (near.empty()) return std::nullopt;
    double least = near.front().dist;
    // The least distance is settled before ranks are compared, so the margin is measured from one
    // fixed value and near-equal distances cannot chain outwards. The candidate holding the least
    // always passes the test below, so best is set by the time it is read.
    for (const auto& n : near) least = std::min(least, n.dist);
    const double tie = least + tol * kSameDistance;
    const NearSnap* best = nullptr;
    for (const auto& n : near) {
        if (n.dist > tie) continue;
        if (best == nullptr || n.rank < best->rank || (n.rank == best->rank && n.seq < best->seq)) best = &n;
    }
    return best->snap;
}

// Calls f(candidate, position) for each candidate of the kind, without building a list.
template <class F>
void each_candidate(const ent::EntityKind& kind, F&& f) {
    // The position passed with each point feeds rank, and the order of the calls decides ties of
    // equal rank, so reordering them changes which candidate a lookup picks. Kinds not listed
    // offer no points.
    switch (kind.type()) {
        case Type::Line: {
            const auto& l = *kind.get_if<Type::Line>();
            f(Candidate{AssocSnap::of(Tag::Start), l.a.xy()}, 0);
            f(Candidate{AssocSnap::of(Tag::End), l.b.xy()}, 1);
            f(Candidate{AssocSnap::of(Tag::Mid), (l.a.xy() + l.b.xy()) * 0.5}, 2);
            break;
        }
        case Type::Point: f(Candidate{AssocSnap::of(Tag::Start), kind.get_if<Type::Point>()->p.xy()}, 0); break;
        case Type::Circle: f(Candidate{AssocSnap::of(Tag::Center), kind.get_if<Type::Circle>()->center.xy()}, 0); break;
        case Type::Arc: {
            // The ends and the middle come from the normalised arc, as in snap_point, so a tie
            // found here resolves to the same position.
            const auto a = arc_geom(*kind.get_if<Type::Arc>());
            f(Candidate{AssocSnap::of(Tag::Start), a.start_point()}, 0);
            f(Candidate{AssocSnap::of(Tag::End), a.end_point()}, 1);
            f(Candidate{AssocSnap::of(Tag::Center), a.center}, 2);
            f(Candidate{AssocSnap::of(Tag::Mid), a.mid_point()}, 3);
            break;
        }
        case Type::LwPolyline: {
            const auto& v = kind.get_if<Type::LwPolyline>()->vertices;
            // Vertices past the cap are not offered to lookups, but snap_point still resolves a
            // tie that names one.
            const std::size_t n = std::min(v.size(), kMaxVertexCandidates);
            for (std::size_t i = 0; i < n; ++i) f(Candidate{AssocSnap::vertex(i), v[i].p}, i);
            break;
        }
        default: break;
    }
}

// The angle of p about c, in [0, 2π).
double angle_about(Vec2 c, Vec2 p) { return brivok_geom::norm_angle(std::atan2(p.y - c.y, p.x - c.x)); }

}  // namespace

std::vector<Candidate> candidates(const ent::EntityKind& kind) {
    std::vector<Candidate> out;
    each_candidate(kind, [&](const Candidate& c, std::size_t) { out.push_back(c); });
    return out;
}

// The tolerance is taken at p, so swapping the arguments can change a borderline answer.
bool close(Vec2 p, Vec2 q) { return (q - p).len() <= tolerance(p); }

// True only where q beats r by more than rounding. With both orders of q and r false, the two
// count as equally near, which is how circle_at recognises a tie.
bool nearer(Vec2 p, Vec2 q, Vec2 r) { return (q - p).len() < (r - p).len() - tolerance(p) * kSameDistance; }

// The tolerance follows g, the first argument: for g = 5 the radii may differ by 6e-6.
bool close_radius(double g, double r) { return std::fabs(g - r) <= (std::fabs(g) + 1.0) * 1e-6; }

// The radius loses its sign here, while the OnCircle cases of snap_point and reread use the
// stored, signed one.
brivok_geom::curve::Arc arc_geom(const ent::Arc& arc) {
    return {arc.center.xy(), std::fabs(arc.radius), brivok_geom::norm_angle(arc.start),
            brivok_geom::norm_angle(arc.end)};
}

// A space the drawing does not have leaves the index empty, and find then answers nothing.
SnapIndex::SnapIndex(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space) {
    const auto* store = drawing.space(space);
    if (store == nullptr) return;
    for (const auto& e : *store) {
        each_candidate(e->kind, [&](const Candidate& c, std::size_t k) {
            // A NaN coordinate would break the ordering that the binary searches in find depend
            // on.
            if (!finite(c.point)) return;
            // The size is read before the entry is added, so seq counts 0, 1, 2 in store order and
            // keeps that order through the sort.
            entries_.push_back(Entry{c.point, rank(c.snap, k), entries_.size(), e->handle, c.snap});
        });
    }
    // By x, then by y within equal x, so that a lookup scans only the points near it even where
    // many share one x (the ends of a column of lines). The choice among the points found goes by
    // distance, rank and building order, so this order does not change it.
    std::ranges::sort(entries_, [](const Entry& a, const Entry& b) {
        // strong_order is total and puts -0.0 before 0.0, which makes them two separate runs. find
        // must delimit its runs by the same comparison, or y would not be ascending within a run.
        if (auto c = std::strong_order(a.point.x, b.point.x); c != 0) return c < 0;
        if (auto c = std::strong_order(a.point.y, b.point.y); c != 0) return c < 0;
        return a.seq < b.seq;
    });
}

std::optional<Snap> SnapIndex::find(Vec2 p) const {
    if (!finite(p) || entries_.empty()) return std::nullopt;
    const double tol = tolerance(p);
    // Narrows the entries to those with x within the tolerance of p.x; both bounds depend on x
    // alone, so no run of equal x is cut in two.
    auto lo = std::ranges::partition_point(entries_, [&](const Entry& e) { return e.point.x < p.x - tol; });
    auto hi = std::ranges::partition_point(entries_, [&](const Entry& e) { return !(e.point.x > p.x + tol); });
    std::vector<NearSnap> near;
    while (lo < hi) {
        // One run of equal x, searched by y.
        const double x = lo->point.x;
        // The run holds at least the entry at lo, so each pass moves lo forward and the loop ends.
        auto run_end = std::partition_point(lo, hi, [&](const Entry& e) { return std::strong_order(e.point.x, x) <= 0; });
        auto first = std::partition_point(lo, run_end, [&](const Entry& e) { return e.point.y < p.y - tol; });
        for (auto it = first; it < run_end && !(it->point.y > p.y + tol); ++it) {
            const double dist = (it->point - p).len();
            // The x and y bounds enclose a square, so its corners still need the distance test:
            // with a tolerance of 1e-6, an offset of 0.9e-6 in both x and y is about 1.27e-6 away
            // and is refused.
            if (dist <= tol) near.push_back(NearSnap{dist, it->rank, it->seq, Snap{it->handle, it->snap}});
        }
        lo = run_end;
    }
    return nearest_snap(near, tol);
}

// A point that meets no candidate is left out, so the result may be shorter than the input; the
// name, not the position in the list, tells which point a tie belongs to.
std::vector<DimAssoc> SnapIndex::auto_assoc(std::span<const NamedPoint> points) const {
    std::vector<DimAssoc> out;
    for (const auto& [name, p] : points) {
        if (auto s = find(p)) out.push_back(DimAssoc{std::string(name), s->handle, s->snap});
    }
    return out;
}

// Visits every entity of the space on each call, without sorting or storing the candidates; for
// many points in an unchanged drawing a SnapIndex avoids the repeated scan.
std::optional<Snap> find_snap(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space, Vec2 p) {
    if (!finite(p)) return std::nullopt;
    const auto* store = drawing.space(space);
    if (store == nullptr) return std::nullopt;
    const double tol = tolerance(p);
    std::vector<NearSnap> near;
    std::uint64_t seq = 0;
    for (const auto& e : *store) {
        each_candidate(e->kind, [&](const Candidate& c, std::size_t k) {
            const double dist = (c.point - p).len();
            // Also false for non-finite points.
            if (dist <= tol) near.push_back(NearSnap{dist, rank(c.snap, k), seq, Snap{e->handle, c.snap}});
            // Counts candidates out of reach too. Only the order of the numbers matters, so gaps
            // do no harm.
            ++seq;
        });
    }
    return nearest_snap(near, tol);
}

// Scans the space once per point; points without a match are left out, as in the SnapIndex method.
std::vector<DimAssoc> auto_assoc(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                 std::span<const NamedPoint> points) {
    std::vector<DimAssoc> out;
    for (const auto& [name, p] : points) {
        if (auto s = find_snap(drawing, space, p)) out.push_back(DimAssoc{std::string(name), s->handle, s->snap});
    }
    return out;
}

// Without a radius any circle centred there qualifies and the gaps are all 0, so among centres
// equally near the first in the store is kept.
std::optional<Handle> circle_at(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space, Vec2 center,
                                std::optional<double> radius) {
    const auto* store = drawing.space(space);
    if (store == nullptr) return std::nullopt;
    // Far from the origin the tolerance spans several small circles: the nearest centre is the
    // one meant, then the nearest radius; only circles equal to rounding go by store order.
    std::optional<Handle> best;
    Vec2 best_center;
    double best_gap = 0.0;
    for (const auto& e : *store) {
        const auto c = helpers::circle_of(e->kind);
        if (!c || !close(c->center, center) || (radius && !close_radius(*radius, c->radius))) continue;
        const double gap = radius ? std::fabs(c->radius - *radius) : 0.0;
        const double same_gap = radius ? (std::fabs(*radius) + 1.0) * 1e-6 * kSameDistance : 0.0;
        // The radius counts only when neither centre is nearer. With radii 5 and 5.000001 about
        // one centre and 5.000001 asked for, both pass close_radius, but the gaps are 1e-6 and 0
        // and the margin is about 6e-12, so the second replaces the first.
        const bool better = !best || nearer(center, c->center, best_center) ||
                            (!nearer(center, best_center, c->center) && gap < best_gap - same_gap);
        if (better) {
            best = e->handle;
            best_center = c->center;
            best_gap = gap;
        }
    }
    return best;
}

std::vector<DimAssoc> reassociate(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                  const ent::Dimension& d) {
    using DTag = ent::DimKind::Tag;
    // Each named point is looked up on its own, so a dimension can come back tied at some of its
    // points and not at others.
    auto named = [&](std::initializer_list<NamedPoint> points) {
        return auto_assoc(drawing, space, std::span<const NamedPoint>(points.begin(), points.size()));
    };
    switch (d.kind.tag) {
        case DTag::Linear:
        case DTag::Aligned: return named({{"p13", d.p13.xy()}, {"p14", d.p14.xy()}});
        case DTag::Angular:
            return named({{"p13", d.p13.xy()}, {"p14", d.p14.xy()}, {"defpt", d.defpt.xy()}, {"p15", d.p15.xy()}});
        case DTag::Angular3P:
        case DTag::ArcLength: return named({{"p13", d.p13.xy()}, {"p14", d.p14.xy()}, {"p15", d.p15.xy()}});
        case DTag::Ordinate: return named({{"p13", d.p13.xy()}});
        case DTag::Diameter: {
            // defpt and p15 are taken as opposite ends of a diameter. With (10, 5) and (0, 5) the
            // centre is (5, 5), the radius 5, and the stored angles are 0 and π.
            const Vec2 c = (d.defpt.xy() + d.p15.xy()) * 0.5;
            auto h = circle_at(drawing, space, c, d.defpt.xy().dist(d.p15.xy()) / 2.0);
            // Both ties name the same circle, so they are made together or not at all.
            if (!h) return {};
            return {DimAssoc{"defpt", *h, AssocSnap::on_circle(angle_about(c, d.defpt.xy()))},
                    DimAssoc{"p15", *h, AssocSnap::on_circle(angle_about(c, d.p15.xy()))}};
        }
        case DTag::Radius: {
            // Here defpt is the centre itself and p15 the point on the circle, so the first tie is
            // to the centre and only the second carries an angle.
            const Vec2 c = d.defpt.xy();
            auto h = circle_at(drawing, space, c, c.dist(d.p15.xy()));
            if (!h) return {};
            return {DimAssoc{"defpt", *h, AssocSnap::of(Tag::Center)},
                    DimAssoc{"p15", *h, AssocSnap::on_circle(angle_about(c, d.p15.xy()))}};
        }
    }
    return {};
}

// Works out afresh which snap of the same object `at` stands on. Only Start and End ties on arcs
// and OnCircle ties on circles and arcs can be renewed; everything else, or a point no longer
// there, gives nullopt.
std::optional<AssocSnap> reread(const brivok_doc::Drawing& drawing, const DimAssoc& a, Vec2 at) {
    const auto e = drawing.entity(a.handle);
    if (!e) return std::nullopt;
    Vec2 center;
    double radius = 0.0;
    if (const auto* c = e->kind.get_if<Type::Circle>()) {
        center = c->center.xy();
        radius = c->radius;
    } else if (const auto* arc = e->kind.get_if<Type::Arc>()) {
        center = arc->center.xy();
        radius = arc->radius;
        // An end tie may come back as the other end, if that is where the point now lies. When
        // both ends are within tolerance, Start wins.
        if (a.snap.tag == Tag::Start || a.snap.tag == Tag::End) {
            const auto g = arc_geom(*arc);
            if (close(g.start_point(), at)) return AssocSnap::of(Tag::Start);
            if (close(g.end_point(), at)) return AssocSnap::of(Tag::End);
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    if (a.snap.tag != Tag::OnCircle || !close_radius(std::fabs(radius), (at - center).len())) return std::nullopt;
    // The angle as snap_point reads it: along the signed radius.
    const Vec2 d = radius < 0.0 ? center - at : at - center;
    return AssocSnap::on_circle(brivok_geom::norm_angle(std::atan2(d.y, d.x)));
}

// Gives the tie's position from the geometry as it is now. nullopt means the object is gone or its
// kind has no such point.
std::optional<Vec2> snap_point(const brivok_doc::Drawing& drawing, const DimAssoc& a) {
    // Model space first, then each layout in order.
    const auto e = drawing.entity(a.handle);
    if (!e) return std::nullopt;
    const auto& kind = e->kind;
    switch (kind.type()) {
        case Type::Line: {
            const auto& l = *kind.get_if<Type::Line>();
            switch (a.snap.tag) {
                case Tag::Start: return l.a.xy();
                case Tag::End: return l.b.xy();
                case Tag::Mid: return (l.a.xy() + l.b.xy()) * 0.5;
                case Tag::Intersection: {
                    const auto other = drawing.entity(a.snap.other);
                    if (!other) return std::nullopt;
                    const auto* m = other->kind.get_if<Type::Line>();
                    if (m == nullptr) return std::nullopt;
                    // Both lines count as endless, so the point may lie beyond either one: (0,
                    // 0)-(1, 0) and (5, -1)-(5, 1) meet at (5, 0).
                    auto hit = brivok_geom::intersect::line_line_infinite(l.a.xy(), l.b.xy(), m->a.xy(), m->b.xy());
                    if (!hit) return std::nullopt;
                    return hit->point;
                }
                default: return std::nullopt;
            }
        }
        case Type::Point:
            // Lookups tie a point object as Start; Center is accepted here as well.
            if (a.snap.tag == Tag::Start || a.snap.tag == Tag::Center) return kind.get_if<Type::Point>()->p.xy();
            return std::nullopt;
        case Type::Circle: {
            const auto& c = *kind.get_if<Type::Circle>();
            if (a.snap.tag == Tag::Center) return c.center.xy();
            if (a.snap.tag == Tag::OnCircle) return c.center.xy() + Vec2::from_angle(a.snap.angle) * c.radius;
            return std::nullopt;
        }
        case Type::Arc: {
            const auto& arc = *kind.get_if<Type::Arc>();
            const auto g = arc_geom(arc);
            switch (a.snap.tag) {
                case Tag::Start: return g.start_point();
                case Tag::End: return g.end_point();
                case Tag::Mid: return g.mid_point();
                case Tag::Center: return arc.center.xy();
                case Tag::OnCircle: return arc.center.xy() + Vec2::from_angle(a.snap.angle) * arc.radius;
                default: return std::nullopt;
            }
        }
        case Type::LwPolyline: {
            const auto& v = kind.get_if<Type::LwPolyline>()->vertices;
            // front and back below need at least one vertex.
            if (v.empty()) return std::nullopt;
            switch (a.snap.tag) {
                case Tag::Start: return v.front().p;
                case Tag::End: return v.back().p;
                case Tag::Vertex:
                    // The index was stored with the tie, and the polyline may have fewer vertices
                    // by now.
                    if (a.snap.index < v.size()) return v[a.snap.index].p;
                    return std::nullopt;
                default: return std::nullopt;
            }
        }
        default: return std::nullopt;
    }
}

}  // namespace brivok_engine::assoc

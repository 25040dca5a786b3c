// The association index: which candidate a point binds to (the nearest within the closeness
// tolerance, rank deciding among equally near ones), the binding of whole dimensions, and the
// evaluation of stored associations.
#include "engine/assoc/index.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"

using namespace brivok_engine;
namespace ent = brivok_doc::entity;
using brivok_doc::Drawing;
using brivok_doc::Space;
using brivok_geom::kPi;
using brivok_geom::Vec2;
using brivok_geom::Vec3;
using Tag = ent::AssocSnap::Tag;

namespace {

Handle add(Drawing& d, ent::EntityKind k, const Space& space = Space::model()) { return *d.add(space, {}, std::move(k)); }

ent::Line line(Vec2 a, Vec2 b) { return ent::Line{a.to3(), b.to3()}; }

// The index and the one-off scan must agree on every lookup.
std::optional<assoc::Snap> lookup(const Drawing& d, Vec2 p, const Space& space = Space::model()) {
    const assoc::SnapIndex index(d, space);
    auto a = index.find(p);
    auto b = assoc::find_snap(d, space, p);
    EXPECT_EQ(a.has_value(), b.has_value());
    if (a && b) {
        EXPECT_EQ(a->handle, b->handle);
        EXPECT_EQ(a->snap, b->snap);
    }
    return a;
}

void expect_snap(const std::optional<assoc::Snap>& got, Handle h, ent::AssocSnap snap) {
    ASSERT_TRUE(got);
    EXPECT_EQ(got->handle, h);
    EXPECT_EQ(got->snap, snap);
}

}  // namespace

TEST(AssocIndex, RankDecidesBetweenCoincidentCandidates) {
    Drawing d = Drawing::new_imperial();
    const Handle a = add(d, line({0, 0}, {5, 5}));
    const Handle b = add(d, line({5, 5}, {9, 0}));
    // A's end ranks 1, B's start 0.
    expect_snap(lookup(d, {5, 5}), b, ent::AssocSnap::of(Tag::Start));
    expect_snap(lookup(d, {0, 0}), a, ent::AssocSnap::of(Tag::Start));

    // A circle's centre (50) beats a line's middle (102) in either order; a circle's beats an arc's (52).
    Drawing e = Drawing::new_imperial();
    (void)add(e, line({0, 0}, {10, 0}));
    (void)add(e, ent::Arc{{5, 0, 0}, 1, 0, kPi});
    const Handle circle = add(e, ent::Circle{{5, 0, 0}, 2});
    expect_snap(lookup(e, {5, 0}), circle, ent::AssocSnap::of(Tag::Center));

    // Within the tolerance the nearer point wins over the better rank.
    Drawing f = Drawing::new_imperial();
    const Handle at = add(f, line({-1, 0}, {0, 0}));  // its end at the query point, rank 1
    (void)add(f, ent::Point{{0.9e-6, 0, 0}});         // rank 0 at 0.9 × tol
    expect_snap(lookup(f, {0, 0}), at, ent::AssocSnap::of(Tag::End));
    EXPECT_FALSE(lookup(f, {0, 1.1e-6})) << "the tolerance at the origin is 1e-6";
}

// A small detail whose points all lie within the tolerance of each other: far out, where the
// tolerance spans several units, and at the origin. Each point binds to itself; points that are
// the same to rounding (a line's end on a vertex, a middle on a centre) still go by rank.
TEST(AssocIndex, NearestCandidateWinsWithinTheTolerance) {
    struct Case {
        const char* what;
        Vec2 o;       // where the detail lies
        double size;  // its side
    };
    const Case cases[] = {
        {"survey coordinates", {2512345.678, 5623456.789}, 0.3},
        {"a millimetre far out", {2512345.678, 5623456.789}, 1e-3},
        {"at the origin", {0, 0}, 1e-7},
        {"negative far out", {-4e6, -4e6}, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d = Drawing::new_imperial();
        const Vec2 a = c.o, b = c.o + Vec2{c.size, 0}, e = c.o + Vec2{c.size, c.size};
        ent::LwPolyline pl;
        for (Vec2 v : {a, b, e}) pl.vertices.push_back({v});
        const Handle poly = add(d, pl);
        expect_snap(lookup(d, a), poly, ent::AssocSnap::vertex(0));
        expect_snap(lookup(d, b), poly, ent::AssocSnap::vertex(1));
        expect_snap(lookup(d, e), poly, ent::AssocSnap::vertex(2));
        // A line from vertex 1 to vertex 2, stored later: its start (rank 0) takes vertex 1
        // (rank 1), vertex 2 (rank 1) keeps its place before the line's end (rank 1), and the
        // line's middle is nearer than any vertex to its own point.
        const Handle l = add(d, line(b, e));
        expect_snap(lookup(d, b), l, ent::AssocSnap::of(Tag::Start));
        expect_snap(lookup(d, e), poly, ent::AssocSnap::vertex(2));
        expect_snap(lookup(d, (b + e) * 0.5), l, ent::AssocSnap::of(Tag::Mid));
        // A circle centred on the line's middle but for the last bit wins by rank.
        const Vec2 mid = (b + e) * 0.5;
        const Handle circle = add(d, ent::Circle{{std::nextafter(mid.x, 1e300), mid.y, 0}, c.size});
        expect_snap(lookup(d, (b + e) * 0.5), circle, ent::AssocSnap::of(Tag::Center));
        // A point just off vertex 0 still binds to it.
        expect_snap(lookup(d, a + Vec2{c.size * 1e-3, 0}), poly, ent::AssocSnap::vertex(0));
        // Two dimension points on one small side bind to its two ends.
        const ent::DimAssoc want[] = {{"p13", poly, ent::AssocSnap::vertex(0)}, {"p14", l, ent::AssocSnap::of(Tag::Start)}};
        const assoc::NamedPoint named[] = {{"p13", a}, {"p14", b}};
        EXPECT_EQ(assoc::SnapIndex(d, Space::model()).auto_assoc(named), std::vector<ent::DimAssoc>(std::begin(want), std::end(want)));
        EXPECT_EQ(assoc::auto_assoc(d, Space::model(), named), std::vector<ent::DimAssoc>(std::begin(want), std::end(want)));
    }
}

TEST(AssocIndex, ManyPointsOnOneX) {
    Drawing d = Drawing::new_imperial();
    (void)add(d, line({-1, 7}, {0, 7}));
    std::vector<Handle> column;
    for (int i = 0; i < 20; ++i) column.push_back(add(d, ent::Point{{0, double(19 - i), 0}}));
    expect_snap(lookup(d, {0, 7}), column[12], ent::AssocSnap::of(Tag::Start));
    expect_snap(lookup(d, {0, 19}), column[0], ent::AssocSnap::of(Tag::Start));
    EXPECT_FALSE(lookup(d, {0, 7.5}));
    EXPECT_FALSE(lookup(d, {0, -1}));
}

TEST(AssocIndex, ToleranceGrowsWithTheCoordinates) {
    Drawing d = Drawing::new_imperial();
    const Handle p = add(d, ent::Point{{1e6 + 1.0, 0, 0}});
    expect_snap(lookup(d, {1e6, 0}), p, ent::AssocSnap::of(Tag::Start));
    EXPECT_FALSE(lookup(d, {1e6 - 0.01, 0}));
}

TEST(AssocIndex, CandidatesByKind) {
    Drawing d = Drawing::new_imperial();
    // A full-circle arc's middle lies half a turn from its start.
    const Handle full = add(d, ent::Arc{{0, 0, 0}, 2, kPi / 2, kPi / 2});
    expect_snap(lookup(d, {0, -2}), full, ent::AssocSnap::of(Tag::Mid));
    // A negative radius gives points at the absolute radius; angles are normalised first.
    const Handle arc = add(d, ent::Arc{{10, 0, 0}, -1, -kPi / 2, 4 * kPi});
    expect_snap(lookup(d, {10, -1}), arc, ent::AssocSnap::of(Tag::Start));
    expect_snap(lookup(d, {11, 0}), arc, ent::AssocSnap::of(Tag::End));
    // Ellipses offer nothing.
    (void)add(d, ent::Ellipse{{20, 0, 0}, {2, 0, 0}, 0.5, 0, brivok_geom::kTau});
    EXPECT_FALSE(lookup(d, {22, 0}));
    EXPECT_FALSE(lookup(d, {20, 0}));
    // Polylines offer their first 10,000 vertices; a stored vertex association beyond still evaluates.
    ent::LwPolyline pl;
    for (int i = 0; i < 10005; ++i) pl.vertices.push_back({Vec2(100.0 + i, 50)});
    const Handle poly = add(d, pl);
    expect_snap(lookup(d, {100 + 9999, 50}), poly, ent::AssocSnap::vertex(9999));
    EXPECT_FALSE(lookup(d, {100 + 10002, 50}));
    const auto far = assoc::snap_point(d, ent::DimAssoc{"p13", poly, ent::AssocSnap::vertex(10002)});
    ASSERT_TRUE(far);
    EXPECT_EQ(*far, Vec2(100 + 10002, 50));
    EXPECT_FALSE(assoc::snap_point(d, ent::DimAssoc{"p13", poly, ent::AssocSnap::vertex(10005)}));
}

TEST(AssocIndex, SpacesMatchLayoutNamesExactly) {
    Drawing d = Drawing::new_imperial();
    const Handle p = add(d, ent::Point{{1, 1, 0}}, Space::paper("Layout1"));
    expect_snap(lookup(d, {1, 1}, Space::paper("Layout1")), p, ent::AssocSnap::of(Tag::Start));
    EXPECT_FALSE(lookup(d, {1, 1}, Space::paper("layout1")));
    EXPECT_FALSE(lookup(d, {1, 1}));
    EXPECT_EQ(assoc::SnapIndex(d, Space::paper("layout1")).size(), 0u);
}

TEST(AssocIndex, ReassociateByKind) {
    Drawing d = Drawing::new_imperial();
    const Handle circle = add(d, ent::Circle{{0, 0, 0}, 5});
    const Handle l = add(d, line({20, 0}, {30, 0}));
    auto dimension = [](ent::DimKind kind, Vec2 defpt, Vec2 p13, Vec2 p14, Vec2 p15) {
        ent::Dimension dim;
        dim.kind = kind;
        dim.defpt = defpt.to3();
        dim.p13 = p13.to3();
        dim.p14 = p14.to3();
        dim.p15 = p15.to3();
        return dim;
    };
    using DTag = ent::DimKind::Tag;
    // A diameter 0.5e-6 off the circle still binds, both ends following the circle.
    auto dia = assoc::reassociate(d, Space::model(),
                                  dimension(ent::DimKind::of(DTag::Diameter), {-5, 0}, {}, {}, {5, 0.5e-6}));
    ASSERT_EQ(dia.size(), 2u);
    EXPECT_EQ(dia[0].point, "defpt");
    EXPECT_EQ(dia[0].handle, circle);
    EXPECT_EQ(dia[0].snap.tag, Tag::OnCircle);
    EXPECT_NEAR(dia[0].snap.angle, kPi, 1e-6);
    EXPECT_EQ(dia[1].point, "p15");
    EXPECT_EQ(dia[1].snap.tag, Tag::OnCircle);
    EXPECT_NEAR(dia[1].snap.angle, 0, 1e-6);
    auto rad = assoc::reassociate(d, Space::model(), dimension(ent::DimKind::of(DTag::Radius), {0, 0}, {}, {}, {0, -5}));
    ASSERT_EQ(rad.size(), 2u);
    EXPECT_EQ(rad[0], (ent::DimAssoc{"defpt", circle, ent::AssocSnap::of(Tag::Center)}));
    EXPECT_EQ(rad[1], (ent::DimAssoc{"p15", circle, ent::AssocSnap::on_circle(3 * kPi / 2)}));
    EXPECT_TRUE(assoc::reassociate(d, Space::model(), dimension(ent::DimKind::of(DTag::Radius), {1, 0}, {}, {}, {6, 0}))
                    .empty());
    // Angular kinds try p13, p14 and the vertex; an ordinate only p13.
    auto ang = assoc::reassociate(d, Space::model(),
                                  dimension(ent::DimKind::of(DTag::Angular3P), {9, 9}, {30, 0}, {0, 0}, {20, 0}));
    ASSERT_EQ(ang.size(), 3u);
    EXPECT_EQ(ang[0], (ent::DimAssoc{"p13", l, ent::AssocSnap::of(Tag::End)}));
    EXPECT_EQ(ang[1], (ent::DimAssoc{"p14", circle, ent::AssocSnap::of(Tag::Center)}));
    EXPECT_EQ(ang[2], (ent::DimAssoc{"p15", l, ent::AssocSnap::of(Tag::Start)}));
    auto ord = assoc::reassociate(d, Space::model(),
                                  dimension(ent::DimKind::ordinate(true), {20, 0}, {30, 0}, {0, 0}, {0, 0}));
    ASSERT_EQ(ord.size(), 1u);
    EXPECT_EQ(ord[0].point, "p13");
}

// Far out the tolerance spans several small circles: a radius or diameter binds to the circle it
// was made on, not to the first one near enough.
TEST(AssocIndex, RadialDimensionsBindTheNearestCircle) {
    using DTag = ent::DimKind::Tag;
    auto radial = [](DTag tag, Vec2 c, double r) {
        ent::Dimension dim;
        dim.kind = ent::DimKind::of(tag);
        dim.defpt = (tag == DTag::Radius ? c : c - Vec2{r, 0}).to3();
        dim.p15 = (c + Vec2{r, 0}).to3();
        return dim;
    };
    struct Case {
        const char* what;
        Vec2 first_center, second_center;
        double first_radius, second_radius;
    };
    const Case cases[] = {
        {"side by side far out", {500000, 4000000}, {500003, 4000000}, 1, 1},
        {"concentric, radii a little apart", {500000, 4000000}, {500000, 4000000}, 2e6 + 0.5, 2e6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d = Drawing::new_imperial();
        const Handle first = add(d, ent::Circle{c.first_center.to3(), c.first_radius});
        const Handle second = add(d, ent::Circle{c.second_center.to3(), c.second_radius});
        for (DTag tag : {DTag::Radius, DTag::Diameter}) {
            const auto on_second = assoc::reassociate(d, Space::model(), radial(tag, c.second_center, c.second_radius));
            ASSERT_EQ(on_second.size(), 2u);
            EXPECT_EQ(on_second[0].handle, second);
            EXPECT_EQ(on_second[1].handle, second);
            const auto on_first = assoc::reassociate(d, Space::model(), radial(tag, c.first_center, c.first_radius));
            ASSERT_EQ(on_first.size(), 2u);
            EXPECT_EQ(on_first[0].handle, first);
        }
    }
}

TEST(AssocIndex, IntersectionAssociations) {
    Drawing d = Drawing::new_imperial();
    const Handle a = add(d, line({0, 0}, {4, 0}));
    const Handle b = add(d, line({10, 1}, {10, 8}));
    const ent::DimAssoc x{"p15", a, ent::AssocSnap::intersection(b)};
    const auto p = assoc::snap_point(d, x);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 10, 1e-12);
    EXPECT_NEAR(p->y, 0, 1e-12);
    // The other line turned parallel, or into an arc: nothing to evaluate.
    (void)d.modify_entity(b, [](ent::Entity& e) { e.kind = line({0, 3}, {5, 3}); });
    EXPECT_FALSE(assoc::snap_point(d, x));
    (void)d.modify_entity(b, [](ent::Entity& e) { e.kind = ent::Arc{{0, 0, 0}, 1, 0, 1}; });
    EXPECT_FALSE(assoc::snap_point(d, x));
    EXPECT_FALSE(assoc::snap_point(d, ent::DimAssoc{"p13", Handle(0x9999), ent::AssocSnap::of(Tag::Start)}));
}

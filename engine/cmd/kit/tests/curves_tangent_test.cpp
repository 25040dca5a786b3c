// Tangency objects and the circles tangent to two objects with a radius or to three objects.
#include <cmath>

#include "engine/cmd/kit/curves.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
namespace curves = brivok_engine::cmd::curves;
using curves::TanObj;
using brivok_geom::PolyVertex;

TEST(TanObj, FromKinds) {
    EXPECT_EQ(TanObj::from_kind(ent::Line{{0, 0, 0}, {2, 0, 0}}, {}), TanObj::line({0, 0}, {2, 0}));
    EXPECT_FALSE(TanObj::from_kind(ent::Line{{1, 1, 0}, {1, 1, 0}}, {}));
    EXPECT_EQ(TanObj::from_kind(ent::Circle{{1, 2, 0}, -3}, {}), TanObj::circle({1, 2}, 3));
    EXPECT_EQ(TanObj::from_kind(ent::Arc{{1, 2, 0}, 3, 0, 1}, {}), TanObj::circle({1, 2}, 3));
    ent::EntityKind ray = ent::EntityKind::of<ent::EntityKind::Type::Ray>(ent::RayLine{{1, 1, 0}, {0, 2, 0}});
    EXPECT_EQ(TanObj::from_kind(ray, {}), TanObj::line({1, 1}, {1, 3}));
    EXPECT_FALSE(TanObj::from_kind(ent::Point{{0, 0, 0}}, {}));

    // The polyline piece nearest the pick: a straight piece, or an arc piece as its whole circle.
    ent::LwPolyline pl;
    pl.vertices = {PolyVertex{{0, 0}}, PolyVertex{{4, 0}, 1}, PolyVertex{{4, 4}}};
    EXPECT_EQ(TanObj::from_kind(pl, {1, -0.5}), TanObj::line({0, 0}, {4, 0}));
    EXPECT_EQ(TanObj::from_kind(pl, {6.1, 2}), TanObj::circle({4, 2}, 2));
    EXPECT_FALSE(TanObj::from_kind(ent::LwPolyline{}, {}));
}

TEST(TanObj, TouchAndOffsets) {
    const TanObj line = TanObj::line({0, 0}, {1, 0});
    EXPECT_EQ(line.touch({5, 3}, 3), Vec2(5, 0));
    const auto lines = line.offsets(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], TanObj::line({0, 2}, {1, 2}));
    EXPECT_EQ(lines[1], TanObj::line({0, -2}, {1, -2}));

    const TanObj circle = TanObj::circle({0, 0}, 3);
    // Outside: the near point; a circle around the object: the far point fits its radius.
    EXPECT_EQ(circle.touch({5, 0}, 2), Vec2(3, 0));
    EXPECT_EQ(circle.touch({1, 0}, 4), Vec2(-3, 0));
    EXPECT_EQ(circle.offsets(1), (std::vector<TanObj>{TanObj::circle({0, 0}, 4), TanObj::circle({0, 0}, 2)}));
    // Equal radii give one offset only.
    EXPECT_EQ(circle.offsets(3), (std::vector<TanObj>{TanObj::circle({0, 0}, 6)}));

    EXPECT_EQ(curves::intersect_tan(TanObj::line({0, 1}, {1, 1}), TanObj::line({2, 0}, {2, 1})),
              (std::vector<Vec2>{{2, 1}}));
    EXPECT_TRUE(curves::intersect_tan(TanObj::line({0, 1}, {1, 1}), TanObj::line({0, 2}, {1, 2})).empty());
    EXPECT_EQ(curves::intersect_tan(TanObj::circle({0, 0}, 1), TanObj::line({-5, 0}, {5, 0})),
              (std::vector<Vec2>{{-1, 0}, {1, 0}}));
}

TEST(TangentCircles, TwoObjectsAndARadius) {
    const TanObj x_axis = TanObj::line({0, 0}, {1, 0});
    const TanObj y_axis = TanObj::line({0, 0}, {0, 1});
    // The four corners' circles; the picks choose the quadrant.
    auto c = curves::ttr(x_axis, {1, 0.1}, y_axis, {0.1, 1}, 1);
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->center.x, 1, 1e-12);
    EXPECT_NEAR(c->center.y, 1, 1e-12);
    EXPECT_EQ(c->radius, 1);
    c = curves::ttr(x_axis, {-1, 0}, y_axis, {0, -1}, 1);
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->center.x, -1, 1e-12);
    EXPECT_NEAR(c->center.y, -1, 1e-12);

    // Parallel lines never give one; nor does a radius of zero.
    EXPECT_FALSE(curves::ttr(x_axis, {}, TanObj::line({0, 2}, {1, 2}), {}, 1));
    EXPECT_FALSE(curves::ttr(x_axis, {}, y_axis, {}, 0));
    EXPECT_FALSE(curves::ttr(x_axis, {}, y_axis, {}, -2));

    // A circle of radius 3 and the x axis, radius 3: touching the circle from outside.
    c = curves::ttr(TanObj::circle({0, 6}, 3), {3, 5}, x_axis, {4, 0}, 3);
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->center.y, 3, 1e-9);
    EXPECT_NEAR(c->center.dist({0, 6}), 6, 1e-9);
    EXPECT_GT(c->center.x, 0);
}

TEST(TangentCircles, ThreeObjects) {
    // The triangle (0,0), (4,0), (0,3) picked on each side: the inscribed circle wins.
    const TanObj bottom = TanObj::line({0, 0}, {4, 0});
    const TanObj left = TanObj::line({0, 0}, {0, 3});
    const TanObj slope = TanObj::line({4, 0}, {0, 3});
    auto c = curves::ttt(bottom, {2, 0}, left, {0, 1.5}, slope, {2, 1.5});
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->center.x, 1, 1e-9);
    EXPECT_NEAR(c->center.y, 1, 1e-9);
    EXPECT_NEAR(c->radius, 1, 1e-9);

    // Three parallel lines: every Jacobian is singular.
    EXPECT_FALSE(curves::ttt(bottom, {1, 0}, TanObj::line({0, 1}, {4, 1}), {1, 1}, TanObj::line({0, 2}, {4, 2}),
                             {1, 2}));

    // Three circles in a row picked from above: whichever combination wins touches all three.
    const TanObj a = TanObj::circle({-3, 0}, 1), b = TanObj::circle({0, 0}, 1), d = TanObj::circle({3, 0}, 1);
    c = curves::ttt(a, {-3, 1}, b, {0, 1}, d, {3, 1});
    ASSERT_TRUE(c);
    for (Vec2 centre : {Vec2{-3, 0}, Vec2{0, 0}, Vec2{3, 0}}) {
        const double d0 = c->center.dist(centre);
        // Tangent one way or another.
        EXPECT_NEAR(std::min({std::fabs(d0 - (1 + c->radius)), std::fabs(d0 - std::fabs(c->radius - 1))}), 0, 1e-6);
    }
}

TEST(TangentCircles, ThreeObjectsAtSurveyCoordinates) {
    // The same choices as near the origin: the inscribed circle of a triangle, and a circle
    // between two lines and a circle, each picked where the wanted circle touches.
    const Vec2 o{4.5e6, 5.6e6};
    const TanObj bottom = TanObj::line(o, o + Vec2{100, 0});
    const TanObj left = TanObj::line(o, o + Vec2{0, 100});
    const TanObj slope = TanObj::line(o + Vec2{100, 0}, o + Vec2{0, 100});
    const double r = 100 - 50 * std::sqrt(2.0);
    auto c = curves::ttt(bottom, o + Vec2{30, 0}, left, o + Vec2{0, 30}, slope, o + Vec2{50, 50});
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->center.dist(o + Vec2{r, r}), 0, 1e-6);
    EXPECT_NEAR(c->radius, r, 1e-6);

    const TanObj ring = TanObj::circle(o + Vec2{200, 0}, 20);
    c = curves::ttt(bottom, o + Vec2{120, 0}, left, o + Vec2{0, 120}, ring, o + Vec2{180, 0});
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->center.x - o.x, c->center.y - o.y, 1e-6);
    EXPECT_NEAR(c->center.dist(o + Vec2{200, 0}), c->radius + 20, 1e-6);
}

TEST(TangentCircles, ThreeObjectsNeverGivesOneOfThem) {
    // A circle already drawn tangent to the other two touches itself; picked as the third object
    // it must not come back as the answer, a copy over the object.
    const TanObj a = TanObj::circle({0, 0}, 10), b = TanObj::circle({30, 0}, 10);
    const auto between = curves::ttr(a, {0, 10}, b, {30, 10}, 8);
    ASSERT_TRUE(between);
    const TanObj c = TanObj::circle(between->center, between->radius);
    const auto got = curves::ttt(a, {0, 10}, b, {30, 10}, c, between->center + Vec2{0, 17});
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->center.dist(between->center) < 1e-6 && std::fabs(got->radius - between->radius) < 1e-6);
    for (const TanObj* o : {&a, &b, &c}) {
        const auto& k = *o->as_circle();
        const double d = got->center.dist(k.center);
        EXPECT_NEAR(std::min(std::fabs(d - (k.radius + got->radius)), std::fabs(d - std::fabs(got->radius - k.radius))), 0,
                    1e-6);
    }
}

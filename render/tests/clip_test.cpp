#include "render/clip.hpp"

#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "doc/entity/entity.hpp"

namespace br = brivok_render;
namespace clip = brivok_render::clip;
namespace be = brivok_doc::entity;
using brivok_geom::Bounds2;
using brivok_geom::Vec2;
using brivok_geom::Vec3;
using Pieces = std::vector<std::vector<Vec2>>;

namespace {

const Bounds2 kBox = Bounds2::of({0, 0}, {10, 10});
const Bounds2 kInvalid = Bounds2::of({10, 0}, {0, 10});
constexpr double kInf = std::numeric_limits<double>::infinity();

double tri_area(std::span<const Vec2> tris) {
    double a = 0.0;
    for (std::size_t i = 0; i + 3 <= tris.size(); i += 3) a += std::fabs((tris[i + 1] - tris[i]).cross(tris[i + 2] - tris[i])) / 2.0;
    return a;
}

bool in_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    const double d1 = (b - a).cross(p - a);
    const double d2 = (c - b).cross(p - b);
    const double d3 = (a - c).cross(p - c);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

// A U: a 10 × 10 square with the slot 3 < x < 7, y > 3 cut out of its top.
const std::vector<Vec2> kU{{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}};

}  // namespace

TEST(ClipRect, Params) {
    const auto t = clip::clip_params({-5, 5}, {20, 0}, kBox, 0, 1);
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(t->first, 0.25);
    EXPECT_DOUBLE_EQ(t->second, 0.75);
    EXPECT_FALSE(clip::clip_params({-5, 11}, {20, 0}, kBox, 0, 1));  // parallel, outside
    EXPECT_FALSE(clip::clip_params({-5, 5}, {1, 0}, kBox, 0, 1));    // stops short
    const auto touch = clip::clip_params({-1, 9}, {1, 1}, kBox, -5, 5);  // grazes the corner (0, 10)
    ASSERT_TRUE(touch);
    EXPECT_DOUBLE_EQ(touch->first, touch->second);
}

TEST(ClipRect, Polylines) {
    struct Case {
        const char* name;
        std::vector<Vec2> in;
        Pieces out;
    };
    const Case cases[] = {
        {"inside, repeats kept", {{1, 1}, {1, 1}, {2, 3}}, {{{1, 1}, {1, 1}, {2, 3}}}},
        {"one point", {{1, 1}}, {}},
        {"along the edge", {{0, 0}, {10, 0}}, {{{0, 0}, {10, 0}}}},
        {"corner touch", {{-1, 11}, {1, 9}, {-1, 7}}, {{{0, 10}, {1, 9}, {0, 8}}}},
        {"touch at a corner only", {{-1, 9}, {1, 11}}, {{{0, 10}, {0, 10}}}},
        {"through", {{-5, 5}, {15, 5}}, {{{0, 5}, {10, 5}}}},
        {"out and back in", {{5, 5}, {15, 5}, {15, 6}, {5, 6}}, {{{5, 5}, {10, 5}}, {{10, 6}, {5, 6}}}},
        {"non-finite vertex", {{1, 1}, {kInf, 1}, {2, 2}, {3, 3}}, {{{2, 2}, {3, 3}}}},
        {"missing", {{20, 20}, {30, 30}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clip::clip_polyline(c.in, kBox), c.out);
    }
}

TEST(ClipRect, InvalidRectangleLetsNothingThrough) {
    const std::vector<Vec2> line{{1, 1}, {2, 2}};
    const std::vector<Vec2> tri{{1, 1}, {2, 1}, {1, 2}};
    EXPECT_TRUE(clip::clip_polyline(line, kInvalid).empty());
    EXPECT_TRUE(clip::clip_polygon(tri, kInvalid).empty());
    EXPECT_TRUE(clip::clip_triangles(tri, kInvalid).empty());
    EXPECT_FALSE(clip::clip_infinite({1, 1}, {1, 0}, false, kInvalid));
    EXPECT_FALSE(clip::clip_params({1, 1}, {1, 0}, kInvalid, 0, 1));
}

TEST(ClipRect, Triangles) {
    const std::vector<Vec2> inside{{1, 1}, {5, 1}, {1, 5}, {2, 2}};  // and a stray vertex
    EXPECT_EQ(clip::clip_triangles(inside, kBox), (std::vector<Vec2>{{1, 1}, {5, 1}, {1, 5}}));
    // A triangle over the right edge keeps the part with x ≤ 10: the big one (32) minus the tip (8).
    const std::vector<Vec2> straddle{{6, 2}, {14, 2}, {6, 10}};
    const std::vector<Vec2> out = clip::clip_triangles(straddle, kBox);
    EXPECT_EQ(out.size() % 3, 0u);
    EXPECT_NEAR(tri_area(out), 24.0, 1e-9);
    for (Vec2 p : out) EXPECT_LE(p.x, 10.0);
    EXPECT_TRUE(clip::clip_triangles(std::vector<Vec2>{{20, 20}, {21, 20}, {20, 21}}, kBox).empty());
}

TEST(ClipRect, InfiniteLines) {
    const auto chord = clip::clip_infinite({5, 5}, {1, 0}, false, kBox);
    ASSERT_TRUE(chord);
    EXPECT_EQ((*chord)[0], Vec2(0, 5));
    EXPECT_EQ((*chord)[1], Vec2(10, 5));
    const auto ray = clip::clip_infinite({5, 5}, {1, 0}, true, kBox);
    ASSERT_TRUE(ray);
    EXPECT_EQ((*ray)[0], Vec2(5, 5));
    EXPECT_EQ((*ray)[1], Vec2(10, 5));
    EXPECT_FALSE(clip::clip_infinite({20, 5}, {1, 0}, true, kBox));  // points away
    const auto far = clip::clip_infinite({-1e6, 5}, {1, 0}, true, kBox);  // from far off, reaches
    ASSERT_TRUE(far);
    EXPECT_EQ((*far)[1], Vec2(10, 5));
    EXPECT_FALSE(clip::clip_infinite({5, 5}, {0, 0}, false, kBox));
    EXPECT_FALSE(clip::clip_infinite({kInf, 5}, {1, 0}, false, kBox));
}

TEST(CleanPolygon, Rings) {
    std::vector<Vec2> many;
    for (int i = 0; i < 10'000; ++i) {
        const double a = brivok_geom::kTau * i / 10'000.0;
        many.emplace_back(std::cos(a), std::sin(a));
    }
    const auto thinned = clip::clean_polygon(many);
    ASSERT_TRUE(thinned);
    EXPECT_EQ(thinned->size(), 3334u);
    EXPECT_EQ((*thinned)[1], many[3]);

    const auto closed = clip::clean_polygon({{0, 0}, {1, 0}, {1, 0}, {kInf, 0}, {1, 1}, {0, 0}});
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, (std::vector<Vec2>{{0, 0}, {1, 0}, {1, 1}}));

    EXPECT_FALSE(clip::clean_polygon({{0, 0}, {1, 1}, {2, 2}}));        // collinear
    EXPECT_FALSE(clip::clean_polygon({{0, 0}, {1, 1}}));                // two points
    EXPECT_FALSE(clip::clean_polygon({{0, 0}, {5, 0}, {5, 1e-13}}));    // flatter than 1e-12
}

TEST(BoundaryPolygon, Kinds) {
    const auto circle = clip::boundary_polygon(be::Circle{{2, 3, 0}, 1.0});
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->size(), 50u);
    EXPECT_EQ(circle->front(), Vec2(3, 3));
    EXPECT_FALSE(clip::boundary_polygon(be::Circle{{0, 0, 0}, -1.0}));
    EXPECT_FALSE(clip::boundary_polygon(be::Arc{{0, 0, 0}, 1.0, 0.0, 3.0}));

    const auto ellipse = clip::boundary_polygon(be::Ellipse{{0, 0, 0}, {2, 0, 0}, 0.5, 0.0, brivok_geom::kTau});
    ASSERT_TRUE(ellipse);
    EXPECT_GE(ellipse->size(), 8u);
    EXPECT_FALSE(clip::boundary_polygon(be::Ellipse{{0, 0, 0}, {2, 0, 0}, 0.5, 0.0, 3.0}));

    be::LwPolyline open;
    open.vertices = {{{0, 0}}, {{10, 0}}, {{10, 10}}};
    EXPECT_FALSE(clip::boundary_polygon(open));
    be::LwPolyline closed = open;
    closed.closed = true;
    EXPECT_EQ(clip::boundary_polygon(closed), (std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10}}));
    be::LwPolyline meeting = open;
    meeting.vertices.push_back({{0, 0}});
    EXPECT_EQ(clip::boundary_polygon(meeting), (std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10}}));

    be::Polyline3d p3;
    p3.points = {{0, 0, 0}, {4, 0, 1}, {4, 4, 2}};
    EXPECT_FALSE(clip::boundary_polygon(p3));
    p3.closed = true;
    EXPECT_EQ(clip::boundary_polygon(p3), (std::vector<Vec2>{{0, 0}, {4, 0}, {4, 4}}));

    brivok_geom::Spline s;
    s.degree = 1;
    s.control = {{0, 0}, {4, 0}, {4, 4}};
    s.knots = {0, 0, 1, 2, 2};
    EXPECT_FALSE(clip::boundary_polygon(s));  // open
    s.closed = true;
    EXPECT_TRUE(clip::boundary_polygon(s));
}

TEST(PolyClip, Degenerate) {
    EXPECT_FALSE(br::PolyClip::make(std::vector<Vec2>{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_FALSE(br::PolyClip::make(std::vector<Vec2>{{0, 0}, {1, 1}}));
    EXPECT_FALSE(br::PolyClip::make(std::vector<Vec2>{{0, 0}, {5, 0}, {5, 1e-13}, {0, 1e-13}}));
}

TEST(PolyClip, ContainsOnTheSquare) {
    const auto c = br::PolyClip::make(std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->band(10.0), 63u);
    EXPECT_EQ(c->band(-3.0), 0u);
    struct Case {
        Vec2 p;
        bool in;
    };
    const Case cases[] = {{{5, 5}, true},  {{5, 10}, false}, {{0, 5}, true},    {{10, 5}, false},
                          {{kInf, 5}, false}, {{11, 5}, false}, {{5, 0}, true}, {{0.001, 9.999}, true}};
    for (const Case& k : cases) EXPECT_EQ(c->contains(k.p), k.in) << k.p.x << "," << k.p.y;
}

TEST(PolyClip, ContainsMatchesTheEvenOddRuleEverywhere) {
    const auto c = br::PolyClip::make(kU);
    ASSERT_TRUE(c);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 11.0);
    for (int i = 0; i < 2000; ++i) {
        const Vec2 p{u(rng), u(rng)};
        // Brute force over every edge.
        bool in = false;
        for (std::size_t k = 0; k < kU.size(); ++k) {
            const Vec2 a = kU[k];
            const Vec2 b = kU[(k + 1) % kU.size()];
            if ((p.y < a.y) != (p.y < b.y) && p.x < (p.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x) in = !in;
        }
        ASSERT_EQ(c->contains(p), in) << p.x << "," << p.y;
    }
}

TEST(PolyClip, Crossings) {
    const auto c = br::PolyClip::make(std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->crossings({-5, 5}, {15, 5}), (std::vector<double>{0.25, 0.75}));
    // Through the vertex (10, 10): both edges there accept it, and it counts once.
    const std::vector<double> corner = c->crossings({5, 5}, {15, 15});
    ASSERT_EQ(corner.size(), 1u);
    EXPECT_NEAR(corner[0], 0.5, 1e-12);
    // Starting or ending on the ring is no crossing.
    EXPECT_TRUE(c->crossings({0, 5}, {5, 5}).empty());
    EXPECT_TRUE(c->crossings({5, 5}, {10, 5}).empty());
}

TEST(PolyClip, Polylines) {
    const auto square = br::PolyClip::make(std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    ASSERT_TRUE(square);
    EXPECT_EQ(square->clip_polyline(std::vector<Vec2>{{-5, 5}, {15, 5}}), (Pieces{{{0, 5}, {10, 5}}}));
    EXPECT_EQ(square->clip_polyline(std::vector<Vec2>{{1, 1}, {2, 1}, {2, 2}}), (Pieces{{{1, 1}, {2, 1}, {2, 2}}}));
    EXPECT_TRUE(square->clip_polyline(std::vector<Vec2>{{1, 1}}).empty());
    EXPECT_TRUE(square->clip_polyline(std::vector<Vec2>{{20, 20}, {30, 30}}).empty());

    const auto u = br::PolyClip::make(kU);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->clip_polyline(std::vector<Vec2>{{-5, 5}, {15, 5}}), (Pieces{{{0, 5}, {3, 5}}, {{7, 5}, {10, 5}}}));
    // The line and the ray clipped by the region.
    EXPECT_EQ(u->clip_infinite({5, 5}, {1, 0}, false), (Pieces{{{0, 5}, {3, 5}}, {{7, 5}, {10, 5}}}));
    EXPECT_EQ(u->clip_infinite({5, 5}, {1, 0}, true), (Pieces{{{7, 5}, {10, 5}}}));
    EXPECT_TRUE(u->clip_infinite({5, 5}, {0, 0}, true).empty());
}

TEST(PolyClip, TrianglesKeepExactlyTheInsidePart) {
    const auto u = br::PolyClip::make(kU);
    ASSERT_TRUE(u);
    EXPECT_FALSE(u->triangles().empty());
    const std::vector<Vec2> inside{{1, 1}, {2, 1}, {1, 2}};
    EXPECT_EQ(u->clip_triangles(inside), inside);
    EXPECT_TRUE(u->clip_triangles(std::vector<Vec2>{{20, 20}, {21, 20}, {20, 21}}).empty());

    // A big triangle over the slot and the outside: the output covers its part inside the U and
    // nothing else, checked against a grid of samples.
    const std::vector<Vec2> big{{-4, 1}, {14, 1}, {5, 14}};
    const std::vector<Vec2> out = u->clip_triangles(big);
    ASSERT_EQ(out.size() % 3, 0u);
    ASSERT_GT(out.size(), 3u);
    const double step = 0.05;
    double expected = 0.0;
    for (double y = -4 + step / 2; y < 15; y += step) {
        for (double x = -5 + step / 2; x < 15; x += step) {
            if (in_triangle({x, y}, big[0], big[1], big[2]) && u->contains({x, y})) expected += step * step;
        }
    }
    EXPECT_NEAR(tri_area(out), expected, 0.02 * expected);
    for (std::size_t i = 0; i + 3 <= out.size(); i += 3) {
        const Vec2 centroid = (out[i] + out[i + 1] + out[i + 2]) / 3.0;
        EXPECT_TRUE(u->contains(centroid) || tri_area(std::span(out).subspan(i, 3)) < 1e-9);
    }
}

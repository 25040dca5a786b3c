#include "render/gradient.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "render/fill.hpp"
#include "render/tests/composite_scene.hpp"

namespace br = brivok_render;
using namespace brivok_render::test;
namespace gr = brivok_render::gradient;

namespace {

std::vector<Vec2> square_tris(double size = 10) {
    const std::vector<Vec2> loop{{0, 0}, {size, 0}, {size, size}, {0, size}};
    return br::fill::triangulate_loop(loop);
}

be::Gradient grad(std::string name, bool centered = false, double angle = 0) {
    return be::Gradient{std::move(name), Color::index(1), Color::index(5), angle, centered};
}

// The band whose triangles hold the point, or -1.
int band_at(const gr::Bands& bands, Vec2 p) {
    for (std::size_t k = 0; k < bands.size(); ++k) {
        const auto& t = bands[k];
        for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
            const double d1 = (t[i + 1] - t[i]).cross(p - t[i]);
            const double d2 = (t[i + 2] - t[i + 1]).cross(p - t[i + 1]);
            const double d3 = (t[i] - t[i + 2]).cross(p - t[i + 2]);
            if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return static_cast<int>(k);
        }
    }
    return -1;
}

}  // namespace

TEST(Gradient, Shapes) {
    struct Case {
        const char* name;
        gr::Shape want;
    };
    const Case cases[] = {
        {"linear", {gr::Kind::Linear, false}},
        {"  LINEAR \t", {gr::Kind::Linear, false}},
        {"whatever", {gr::Kind::Linear, false}},
        {"INVLINEAR", {gr::Kind::Linear, true}},
        {"cylinder", {gr::Kind::Cylinder, false}},
        {"InvCurved", {gr::Kind::Curved, true}},
        {"SPHERICAL", {gr::Kind::Spherical, false}},
        {"INVHEMISPHERICAL", {gr::Kind::Hemispherical, true}},
        {"INV", {gr::Kind::Linear, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(gr::shape_of(c.name), c.want) << c.name;
}

TEST(Gradient, LinearRunsFromTheFirstColourToTheSecond) {
    // The centre lies at x = 3; the bands grow from the left edge to the right one.
    const gr::Bands bands = gr::bands(square_tris(), grad("LINEAR"));
    EXPECT_LE(band_at(bands, {0.01, 5}), 1);
    EXPECT_GE(band_at(bands, {9.99, 5}), 62);
    const int centre = band_at(bands, {3, 5});
    EXPECT_GE(centre, 30);
    EXPECT_LE(centre, 33);
    int last = 0;
    for (double x = 0.01; x < 10; x += 0.1) {
        const int b = band_at(bands, {x, 2.5});
        EXPECT_GE(b, last) << x;
        last = b;
    }
    // Turned by 90 degrees the bands run up the square instead.
    const gr::Bands up = gr::bands(square_tris(), grad("LINEAR", false, brivok_geom::kPi / 2));
    EXPECT_LE(band_at(up, {5, 0.01}), 1);
    EXPECT_GE(band_at(up, {5, 9.99}), 62);
    // An angle that is not finite counts as 0.
    const gr::Bands nan = gr::bands(square_tris(), grad("LINEAR", false, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(nan, bands);
}

TEST(Gradient, SphericalPutsTheSecondColourAtTheCentre) {
    const gr::Bands s = gr::bands(square_tris(), grad("SPHERICAL", true));
    EXPECT_GE(band_at(s, {5, 5}), 60);
    EXPECT_EQ(band_at(s, {0.05, 0.05}), 0);
    const gr::Bands inv = gr::bands(square_tris(), grad("INVSPHERICAL", true));
    EXPECT_LE(band_at(inv, {5, 5}), 3);
    EXPECT_EQ(band_at(inv, {0.05, 0.05}), 63);
}

TEST(Gradient, DrawingAndDegenerateAreas) {
    Scene s;
    br::Builder b = s.builder();
    const br::Ctx ctx = br::top_ctx(s.drawing, {}, 1, {}, {});
    const br::Ink red{false, 255, 0, 0, 1};
    const br::Ink blue{false, 0, 0, 255, 5};
    gr::shade(b, ctx, square_tris(), red, blue, grad("LINEAR"));
    br::DisplayList l = b.take();
    ASSERT_GT(l.prims.size(), 2u);
    // The flat fill first, in the average colour.
    EXPECT_EQ(std::tuple(l.prims[0].r, l.prims[0].g, l.prims[0].b), std::tuple(128, 0, 128));
    EXPECT_EQ(std::tuple(l.prims[1].r, l.prims[1].b), std::tuple(255, 0));
    EXPECT_EQ(std::tuple(l.prims.back().r, l.prims.back().b), std::tuple(0, 255));
    std::size_t triangles = 0;
    for (std::size_t i = 1; i < l.prims.size(); ++i) triangles += l.prims[i].count / 3;
    EXPECT_LE(triangles, gr::kMaxTriangles);

    // Equal colours: every band and the flat fill in that one colour.
    br::Builder same = s.builder();
    gr::shade(same, ctx, square_tris(), red, red, grad("CYLINDER"));
    for (const br::DPrim& p : same.list().prims) EXPECT_EQ(std::tuple(p.r, p.g, p.b), std::tuple(255, 0, 0));

    // An area with no extent keeps the flat fill alone.
    const std::vector<Vec2> flat{{1, 1}, {1, 1}, {1, 1}};
    EXPECT_EQ(gr::bands(flat, grad("LINEAR")), gr::Bands{});
    br::Builder line = s.builder();
    gr::shade(line, ctx, flat, red, blue, grad("LINEAR"));
    EXPECT_LE(line.list().prims.size(), 1u);
}

TEST(Gradient, SubdivisionStopsAtTheCap) {
    // 150,000 thin triangles across the whole width each want splitting: no more than 200,000
    // triangles are made.
    std::vector<Vec2> strips;
    const double h = 1e-5;
    for (int i = 0; i < 150'000; ++i) {
        const double y = i * h;
        strips.insert(strips.end(), {{0, y}, {10, y}, {0, y + h}});
    }
    const gr::Bands b = gr::bands(strips, grad("LINEAR"));
    std::size_t n = 0;
    for (const auto& band : b) n += band.size() / 3;
    EXPECT_GE(n, 150'000u);
    EXPECT_LE(n, gr::kMaxTriangles);
}

// An area cut into more thin strips than the cap lets be split as finely as the extent asks is
// split more coarsely, but all alike: the first strips too run from the first colour to the
// second, none is left whole in the middle colour.
TEST(Gradient, EveryPartIsCutAlikeUnderTheCap) {
    std::vector<Vec2> strips;
    const double h = 1e-3;
    for (int i = 0; i < 3000; ++i) {
        const double y = i * h;
        strips.insert(strips.end(), {{0, y}, {10, y}, {10, y + h}, {0, y}, {10, y + h}, {0, y + h}});
    }
    const gr::Bands b = gr::bands(strips, grad("LINEAR"));
    std::size_t n = 0;
    for (const auto& band : b) n += band.size() / 3;
    EXPECT_LE(n, gr::kMaxTriangles);
    for (const double y : {0.5 * h, 1500.5 * h, 2999.5 * h}) {
        EXPECT_LE(band_at(b, {0.05, y}), 8) << y;
        EXPECT_GE(band_at(b, {9.95, y}), 55) << y;
        for (const double x : {0.05, 2.0, 5.0, 9.95}) EXPECT_EQ(band_at(b, {x, y}), band_at(b, {x, 1500.5 * h})) << x << " " << y;
    }
}

/*
 * Checks the measures of a region, a set of closed loops whose straight or arc edges bound outer
 * areas and holes. Most tests build one loop with from_loop, push further loops by hand, then
 * compare area, centroid and second moments with closed forms or with a finely chorded copy. A
 * loop's outer flag decides whether it adds or subtracts, so loops pushed with the wrong flag need
 * renest before they are measured. The remaining tests cover picking a probe point, empty regions,
 * JSON text and the finiteness check.
 */
#include "doc/entity/region.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "doc/json.hpp"
#include "geom/finite.hpp"

namespace dj = brivok_doc::json;
namespace be = brivok_doc::entity;
namespace rg = brivok_doc::entity::region;
using brivok_doc::Handle;
using brivok_geom::PolyVertex;
using brivok_geom::Vec2;

namespace {

// Reversing the vertices is enough to turn the loop round because every edge is straight. With
// bulges, each one would also have to change sign and move to the vertex that now starts its edge.
std::vector<PolyVertex> square(double x0, double y0, double size, bool clockwise = false) {
    std::vector<PolyVertex> v = {{{x0, y0}}, {{x0 + size, y0}}, {{x0 + size, y0 + size}}, {{x0, y0 + size}}};
    if (clockwise) std::reverse(v.begin(), v.end());
    return v;
}

}  // namespace

// Both directions must give the same positive measures, so the winding sign cannot leak into them.
// For side 10 the moment about an axis through the corner is 10^4/3 and about the centroid 10^4/12
// = 2500/3; the origin product is area times centroid, 100 * 5 * 5 = 2500.
TEST(Region, SquareMeasures) {
    for (bool cw : {false, true}) {
        SCOPED_TRACE(cw ? "clockwise" : "counter-clockwise");
        const rg::Region r = rg::Region::from_loop(square(0, 0, 10, cw));
        ASSERT_EQ(r.loops.size(), 1u);
        EXPECT_TRUE(r.loops[0].outer);
        EXPECT_TRUE(r.loops[0].sources.empty());
        EXPECT_DOUBLE_EQ(r.area(), 100.0);
        EXPECT_DOUBLE_EQ(r.perimeter(), 40.0);
        const rg::RegionProps p = r.props();
        EXPECT_EQ(p.bounds, brivok_geom::Bounds2::of({0, 0}, {10, 10}));
        EXPECT_NEAR(p.centroid.x, 5.0, 1e-12);
        EXPECT_NEAR(p.centroid.y, 5.0, 1e-12);
        EXPECT_NEAR(p.originMoments[0], 10000.0 / 3.0, 1e-9);
        EXPECT_NEAR(p.originMoments[1], 10000.0 / 3.0, 1e-9);
        EXPECT_NEAR(p.originProduct, 2500.0, 1e-9);
        EXPECT_NEAR(p.centroidMoments[0], 2500.0 / 3.0, 1e-9);
        EXPECT_NEAR(p.centroidMoments[1], 2500.0 / 3.0, 1e-9);
        EXPECT_NEAR(p.centroidProduct, 0.0, 1e-9);
    }
}

TEST(Region, HoleAndRenest) {
    rg::Region r = rg::Region::from_loop(square(0, 0, 10));
    r.loops.push_back({square(4, 4, 2), true, {}});  // marked outer, lies inside
    r.renest();
    EXPECT_TRUE(r.loops[0].outer);
    EXPECT_FALSE(r.loops[1].outer);
    // 100 - 2 * 2 = 96. The hole is centred on (5, 5) too, so the centroid stays put.
    EXPECT_DOUBLE_EQ(r.area(), 96.0);
    const auto p = r.props();
    EXPECT_NEAR(p.centroid.x, 5.0, 1e-12);
    EXPECT_NEAR(p.centroid.y, 5.0, 1e-12);
    EXPECT_NEAR(p.area, 96.0, 1e-12);

    // Three nested loops: outer, hole, outer; two disjoint loops stay outer.
    rg::Region nested;
    // The squares span 0 to 10, 2 to 8 and 4 to 6, all marked as holes, so renest has to work out
    // each flag from the nesting depth: even depth is outer, odd is a hole.
    for (auto [x, s] : {std::pair{0.0, 10.0}, {2.0, 6.0}, {4.0, 2.0}}) nested.loops.push_back({square(x, x, s), false, {}});
    nested.renest();
    EXPECT_TRUE(nested.loops[0].outer);
    EXPECT_FALSE(nested.loops[1].outer);
    EXPECT_TRUE(nested.loops[2].outer);
    rg::Region apart;
    apart.loops = {{square(0, 0, 1), false, {}}, {square(5, 0, 1), false, {}}};
    apart.renest();
    EXPECT_TRUE(apart.loops[0].outer && apart.loops[1].outer);
}

TEST(Region, Probe) {
    // The repeated points span no edge, so the expected result is the middle of the first edge
    // with length, (0, 0) to (4, 0). Fewer than two points give no result.
    const Vec2 pts[] = {{0, 0}, {0, 0}, {0, 0}, {4, 0}, {4, 4}};
    EXPECT_EQ(rg::probe(pts), Vec2(2, 0));
    const Vec2 one[] = {{1, 1}};
    EXPECT_FALSE(rg::probe(one));
    EXPECT_FALSE(rg::probe({}));
}

TEST(Region, CircleAndEmpty) {
    // A bulge is the tangent of a quarter of the arc's angle, so 1.0 is a half turn and two
    // vertices close a full circle, here of radius 1 about (1, 0). Both vertices have y = 0, so
    // the bounds are right only if they follow the arcs.
    const rg::Region circle = rg::Region::from_loop({{{0, 0}, 1.0}, {{2, 0}, 1.0}});
    EXPECT_DOUBLE_EQ(circle.area(), brivok_geom::kPi);
    EXPECT_NEAR(circle.props().centroid.x, 1.0, 1e-9);
    EXPECT_EQ(circle.segments().size(), 2u);
    EXPECT_EQ(circle.bounds(), brivok_geom::Bounds2::of({0, -1}, {2, 1}));

    const rg::Region empty;
    EXPECT_TRUE(empty.bounds().is_empty());
    EXPECT_EQ(empty.area(), 0.0);
    EXPECT_EQ(empty.perimeter(), 0.0);
    // With no area there is nothing to divide by for a centroid; the result must equal default
    // props, which a NaN in a compared field would prevent.
    EXPECT_EQ(empty.props(), rg::RegionProps{});
}

// The measures of arcs are exact: against closed forms, and against the same loops cut into
// 20,000 chords for each piece.
TEST(Region, ArcMeasuresAreExact) {
    constexpr double pi = brivok_geom::kPi;
    const rg::Region circle = rg::Region::from_loop({{{-10, 0}, 1.0}, {{10, 0}, 1.0}});
    const rg::RegionProps c = circle.props();
    EXPECT_NEAR(c.originMoments[0], pi * 1e4 / 4, 1e-9);
    EXPECT_NEAR(c.originMoments[1], pi * 1e4 / 4, 1e-9);
    EXPECT_NEAR(c.originProduct, 0.0, 1e-9);
    // The arc runs counter-clockwise from (1, 0) to (-1, 0) and the straight edge closes it, which
    // leaves the upper half of the unit disc.
    const rg::Region half = rg::Region::from_loop({{{1, 0}, 1.0}, {{-1, 0}}});
    const rg::RegionProps h = half.props();
    EXPECT_NEAR(h.centroid.y, 4 / (3 * pi), 1e-14);
    EXPECT_NEAR(h.originMoments[0], pi / 8, 1e-14);
    EXPECT_NEAR(h.originMoments[1], pi / 8, 1e-14);

    auto chords = [](const rg::Region& r) {
        rg::Region out;
        for (const auto& loop : r.loops) {
            std::vector<PolyVertex> v;
            // Sampling stops short of the piece's end, since the next piece starts there and would
            // repeat the point.
            for (const brivok_geom::Segment& piece : brivok_geom::Polyline{loop.vertices, true}.segments())
                for (int i = 0; i < 20000; ++i) v.push_back({piece.at(i / 20000.0)});
            out.loops.push_back({std::move(v), loop.outer, {}});
        }
        return out.props();
    };
    // The outer loop runs clockwise and the hole counter-clockwise, so the flags, not the winding,
    // must decide what is subtracted.
    rg::Region ring = rg::Region::from_loop({{{102, 50}, -1.0}, {{98, 50}, -1.0}});  // clockwise
    ring.loops.push_back({{{{101, 50}, 1.0}, {{99, 50}, 1.0}}, false, {}});
    // A quarter of 270° is 67.5°, or 3 * pi / 8.
    const double more_than_half = std::tan(3 * pi / 8);  // 270°
    const struct {
        const char* name;
        rg::Region region;
    } cases[] = {
        {"ring far from the origin", ring},
        {"more than half a circle", rg::Region::from_loop({{{0, -1}, more_than_half}, {{0, 1}}})},
        {"bulges both ways", rg::Region::from_loop({{{0, 0}, 0.4}, {{6, 1}, -0.7}, {{5, 5}, 0.2}, {{-1, 4}, -1.5}})},
    };
    for (const auto& [name, region] : cases) {
        SCOPED_TRACE(name);
        const rg::RegionProps exact = region.props();
        const rg::RegionProps fine = chords(region);
        // Products are compared on the scale of the moments because symmetry can make them zero,
        // as in the second case. Chords of angle x lose about x²/6 of a disc's area: for a half
        // circle in 20,000 pieces that is some 4e-9, well under the 1e-7 allowed.
        const double scale = std::fabs(exact.originMoments[0]) + std::fabs(exact.originMoments[1]);
        EXPECT_NEAR(exact.area, fine.area, 1e-7 * std::fabs(exact.area));
        EXPECT_NEAR(exact.centroid.x, fine.centroid.x, 1e-7);
        EXPECT_NEAR(exact.centroid.y, fine.centroid.y, 1e-7);
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(exact.originMoments[i], fine.originMoments[i], 1e-7 * scale);
            EXPECT_NEAR(exact.centroidMoments[i], fine.centroidMoments[i], 1e-7 * scale);
        }
        EXPECT_NEAR(exact.originProduct, fine.originProduct, 1e-7 * scale);
        EXPECT_NEAR(exact.centroidProduct, fine.centroidProduct, 1e-7 * scale);
    }
}

// Far from the origin the centroid moments keep their digits: a ring of radii 5 and 2 centred
// at (1e7, 1e7), and a 4 by 2 rectangle there.
TEST(Region, MeasuresFarFromTheOrigin) {
    constexpr double pi = brivok_geom::kPi;
    constexpr double c = 1e7;
    rg::Region ring = rg::Region::from_loop({{{c - 5, c}, 1.0}, {{c + 5, c}, 1.0}});
    ring.loops.push_back({{{{c - 2, c}, 1.0}, {{c + 2, c}, 1.0}}, false, {}});
    const rg::RegionProps r = ring.props();
    const double area = pi * 21;
    const double about_centre = pi / 4 * (625 - 16);
    EXPECT_NEAR(r.area, area, 1e-9);
    EXPECT_NEAR(r.centroid.x, c, 1e-7);
    EXPECT_NEAR(r.centroid.y, c, 1e-7);
    EXPECT_NEAR(r.centroidMoments[0], about_centre, 1e-6 * about_centre);
    EXPECT_NEAR(r.centroidMoments[1], about_centre, 1e-6 * about_centre);
    EXPECT_NEAR(r.centroidProduct, 0.0, 1e-6 * about_centre);
    // Parallel axis theorem: moving the axis by c adds area * c². That term is about 6.6e15, where
    // neighbouring doubles lie 1 apart, while the centroid moment is about 478 and checked to
    // about 5e-4. Subtracting the shift from the origin moment could therefore not pass the checks
    // above.
    const double origin = about_centre + area * c * c;
    EXPECT_NEAR(r.originMoments[0], origin, 1e-12 * origin);
    EXPECT_NEAR(r.originMoments[1], origin, 1e-12 * origin);
    EXPECT_NEAR(r.originProduct, area * c * c, 1e-12 * origin);

    const rg::Region box = rg::Region::from_loop({{{c, c}}, {{c + 4, c}}, {{c + 4, c + 2}}, {{c, c + 2}}});
    const rg::RegionProps b = box.props();
    EXPECT_NEAR(b.centroid.x, c + 2, 1e-7);
    EXPECT_NEAR(b.centroid.y, c + 1, 1e-7);
    // Width 4 and height 2 tell the two entries apart: index 0 integrates y², 4 * 2³ / 12 = 8/3,
    // and index 1 integrates x², 2 * 4³ / 12 = 32/3.
    EXPECT_NEAR(b.centroidMoments[0], 8.0 / 3.0, 1e-6);
    EXPECT_NEAR(b.centroidMoments[1], 32.0 / 3.0, 1e-6);
    EXPECT_NEAR(b.centroidProduct, 0.0, 1e-6);
}

TEST(Region, Json) {
    rg::Region r = rg::Region::from_loop({{{0, 0}}, {{1, 0}}, {{0, 1}}});
    r.loops.push_back({{{{0.1, 0.1}}}, false, {Handle(26)}});
    const std::string text = dj::to_text(r);
    EXPECT_TRUE(text.starts_with(R"({"loops":[{"vertices":[{"p":{"x":0.0,"y":0.0},"bulge":0.0,)")) << text;
    // The first loop has no sources, and its object closes right after the outer flag: an empty
    // list is left out of the text. The second loop writes its handle as a plain number.
    EXPECT_NE(text.find(R"(}],"outer":true},{"vertices":)"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(R"("outer":false,"sources":[26]}]})")) << text;
    EXPECT_TRUE(brivok_geom::finite::is_finite(r));
    // The NaN sits in a width of the second loop's vertex, so the check has to descend into every
    // loop and past the coordinates.
    r.loops[1].vertices[0].end_width = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(brivok_geom::finite::is_finite(r));
}

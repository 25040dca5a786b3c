#include "render/builder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "fonts/shaped.hpp"
#include "render/plotstyle.hpp"
#include "render/tests/kit.hpp"

namespace br = brivok_render;
using br::PrimKind;
using brivok_geom::Bounds2;
using brivok_geom::Mat3;
using brivok_geom::Vec2;
using brivok_render::test::kNaN;

namespace {

br::Ink red_ink() { return {false, 255, 0, 0, 1}; }

br::Ctx ctx_with(Mat3 m, std::uint64_t tag = 7) {
    br::Ctx c;
    c.transform = m;
    c.tag = tag;
    return c;
}

// A glyph outline: a square with a square hole, 8 triangles when filled.
brivok_fonts::Shaped glyph_text(std::size_t glyphs) {
    brivok_fonts::Shaped s;
    s.strokes.push_back({{0, -0.1}, {2, -0.1}});  // an underline
    for (std::size_t i = 0; i < glyphs; ++i) {
        const double x = static_cast<double>(i) * 2;
        s.outlines.push_back({{{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}, {x, 0}},
                              {{x + 0.25, 0.25}, {x + 0.75, 0.25}, {x + 0.75, 0.75}, {x + 0.25, 0.75}}});
        brivok_fonts::TextGlyph g;
        g.outline = i;
        g.origin = {x, 0};
        g.x_axis = {1, 0};
        g.y_axis = {0, 1};
        g.character = 'A' + static_cast<std::uint32_t>(i);
        g.glyph = static_cast<std::uint16_t>(10 + i);
        s.glyphs.push_back(g);
    }
    return s;
}

struct Fixture {
    br::RenderOptions options;
    br::DrawingVars vars;
    br::Builder make(const br::Styler* styler = nullptr, bool plot = false) {
        return br::Builder(options, styler, plot, vars);
    }
};

}  // namespace

TEST(Builder, PolylineTransformsAndMeasures) {
    Fixture f;
    br::Builder b = f.make();
    const br::Ctx c = ctx_with(Mat3{0, 1, -1, 0, 10, 20}, 99);  // quarter turn, then moved
    b.polyline(c, red_ink(), 0.35f, std::vector<Vec2>{{0, 0}, {10, 0}});
    const br::DisplayList& l = b.list();
    ASSERT_EQ(l.prims.size(), 1u);
    const br::DPrim& p = l.prims[0];
    EXPECT_EQ(p.tag, 99u);
    EXPECT_EQ(p.width, 0.35f);
    EXPECT_EQ(p.kind, PrimKind::Polyline);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.contrast, 0);
    EXPECT_EQ(l.vertices[0], Vec2(10, 20));
    EXPECT_EQ(l.vertices[1], Vec2(10, 30));
    EXPECT_EQ(l.extents, Bounds2::of({10, 20}, {10, 30}));
}

TEST(Builder, RedLineGivesTheExtentsExportNeeds) {
    Fixture f;
    br::Builder b = f.make();
    b.polyline(ctx_with(Mat3::identity()), red_ink(), 0.0f, std::vector<Vec2>{{0, 0}, {10, 0}});
    const br::DisplayList l = b.take();
    EXPECT_EQ(l.extents, Bounds2::of({0, 0}, {10, 0}));
    EXPECT_EQ(l.segment_count(), 1u);
}

TEST(Builder, DegenerateInputAppendsNothing) {
    Fixture f;
    const br::Styler styler(false, std::vector<br::Styler::Style>(255, br::Styler::Style{{}, false, 100, {}, {1, 2, 3}}));
    br::Builder b = f.make(&styler);
    const br::Ctx c = ctx_with(Mat3::identity());
    b.polyline(c, red_ink(), 1, std::vector<Vec2>{{1, 1}});
    b.tris(c, red_ink(), std::vector<Vec2>{{0, 0}, {1, 1}});
    EXPECT_TRUE(b.list().prims.empty());
    EXPECT_TRUE(b.list().pens.empty());
}

TEST(Builder, NonFiniteCoordinatesNeverEnter) {
    Fixture f;
    br::Builder b = f.make();
    const br::Ctx c = ctx_with(Mat3::identity());
    b.polyline(c, red_ink(), 0, std::vector<Vec2>{{1, 1}, {2, 2}, {kNaN, 2}, {3, 3}, {4, 4}});
    b.point(c, red_ink(), {kNaN, 0});
    b.infinite_line(c, red_ink(), {kNaN, 0}, {1, 0}, true);
    const br::DisplayList& l = b.list();
    ASSERT_EQ(l.prims.size(), 2u);  // the polyline split in two
    EXPECT_EQ(l.vertices_of(l.prims[1])[0], Vec2(3, 3));
    EXPECT_EQ(l.extents, Bounds2::of({1, 1}, {4, 4}));
    // A transform that overflows makes coordinates infinite too.
    br::Builder big = f.make();
    big.tris(ctx_with(Mat3{1e300, 0, 0, 1e300, 0, 0}), red_ink(),
             std::vector<Vec2>{{0, 0}, {1, 0}, {1e10, 1}, {0, 0}, {1, 0}, {1, 1}});
    ASSERT_EQ(big.list().prims.size(), 1u);
    EXPECT_EQ(big.list().prims[0].count, 3u);
}

TEST(Builder, TrianglesAndPoints) {
    Fixture f;
    br::Builder b = f.make();
    const br::Ctx c = ctx_with(Mat3::translation(1, 1));
    b.tris(c, red_ink(), std::vector<Vec2>{{0, 0}, {1, 0}, {1, 1}, {5, 5}});  // not a multiple of three
    b.point(c, red_ink(), {2, 2});
    const br::DisplayList& l = b.list();
    ASSERT_EQ(l.prims.size(), 2u);
    EXPECT_EQ(l.prims[0].kind, PrimKind::Triangles);
    EXPECT_EQ(l.prims[0].count, 4u);
    EXPECT_EQ(l.prims[0].width, 0.0f);
    EXPECT_EQ(l.triangles.size(), 4u);
    EXPECT_EQ(l.prims[1].kind, PrimKind::Point);
    EXPECT_EQ(l.vertices[0], Vec2(3, 3));
    EXPECT_EQ(l.extents, Bounds2::of({1, 1}, {6, 6}));
}

TEST(Builder, InfiniteLinesStayOutOfExtents) {
    Fixture f;
    br::Builder b = f.make();
    b.infinite_line(ctx_with(Mat3{2, 0, 0, 2, 1, 0}), red_ink(), {1, 1}, {3, 0}, true);
    b.infinite_line(ctx_with(Mat3::identity()), red_ink(), {0, 0}, {0, 0}, false);
    const br::DisplayList& l = b.list();
    ASSERT_EQ(l.prims.size(), 2u);
    EXPECT_EQ(l.prims[0].kind, PrimKind::Ray);
    EXPECT_EQ(l.vertices[0], Vec2(3, 2));
    EXPECT_EQ(l.vertices[1], Vec2(1, 0));
    EXPECT_EQ(l.prims[1].kind, PrimKind::ConstructionLine);
    EXPECT_EQ(l.vertices[3], Vec2(0, 0));
    EXPECT_TRUE(l.extents.is_empty());
    EXPECT_TRUE(l.pens.empty());
}

TEST(Builder, PensSitAtTheirPrimitive) {
    Fixture f;
    std::vector<br::Styler::Style> styles(255);
    styles[0].pen = {3, 2, 1};  // ACI 1 has a pen, the others none
    const br::Styler styler(false, styles);
    br::Builder b = f.make(&styler);
    const br::Ctx c = ctx_with(Mat3::identity());
    const br::Ink white{true, 255, 255, 255, 7};
    for (int i = 0; i < 10; ++i) b.polyline(c, white, 0, std::vector<Vec2>{{0, 0}, {1, 1}});
    EXPECT_TRUE(b.list().pens.empty());
    b.point(c, red_ink(), {0, 0});  // points record no pen
    EXPECT_TRUE(b.list().pens.empty());
    b.polyline(c, red_ink(), 0, std::vector<Vec2>{{0, 0}, {1, 1}});
    ASSERT_EQ(b.list().pens.size(), 12u);
    EXPECT_TRUE(b.list().pens[0].is_zero());
    EXPECT_EQ(b.list().pens[11], (br::pen::Pen{3, 2, 1}));
}

TEST(Builder, StylerRestylesColourAndWidth) {
    Fixture f;
    f.options.lineweights = true;
    std::vector<br::Styler::Style> styles(255);
    styles[0].lineweight = 300;        // ACI 1: 3 mm, cut to 2.11
    styles[6].screening = 50;          // ACI 7: black lightened
    const br::Styler styler(false, styles);
    br::Builder b = f.make(&styler);
    const br::Ctx c = ctx_with(Mat3::identity());
    b.polyline(c, red_ink(), 0.5f, std::vector<Vec2>{{0, 0}, {1, 1}});
    b.polyline(c, br::Ink{true, 255, 255, 255, 7}, 0.5f, std::vector<Vec2>{{0, 0}, {1, 1}});
    b.point(c, red_ink(), {0, 0});
    const br::DisplayList& l = b.list();
    EXPECT_FLOAT_EQ(l.prims[0].width, 2.11f);
    EXPECT_EQ(l.prims[1].contrast, 0);
    EXPECT_EQ(l.prims[1].r, 128);
    EXPECT_EQ(l.prims[1].width, 0.5f);
    EXPECT_EQ(l.prims[2].width, 0.0f);  // a point keeps width 0
}

TEST(Builder, TextOutlinesOrFills) {
    struct Case {
        const char* name;
        bool fill_option;
        bool textfill;
        std::size_t prims;  // the underline, then outlines or fills
    } cases[] = {
        {"filled", true, true, 1 + 2},
        {"TEXTFILL 0 draws contours", true, false, 1 + 4},
        {"fill switch off draws contours", false, true, 1 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.options.fill = c.fill_option;
        f.vars.textfill = c.textfill;
        br::Builder b = f.make();
        b.shaped(ctx_with(Mat3::identity()), red_ink(), 0.25f, glyph_text(2));
        const br::DisplayList& l = b.list();
        ASSERT_EQ(l.prims.size(), c.prims);
        EXPECT_EQ(l.prims[0].kind, PrimKind::Polyline);
        EXPECT_EQ(l.prims[1].kind, c.prims == 3 ? PrimKind::Triangles : PrimKind::Polyline);
        EXPECT_TRUE(l.texts.empty());  // not in plot mode
    }
}

TEST(Builder, GlyphStrokesKeepThePointsTheToleranceNeeds) {
    // A quarter circle of radius 1 in 90 steps, and a zigzag whose teeth stand out 0.05.
    std::vector<Vec2> arc;
    for (int i = 0; i <= 90; ++i) arc.push_back({std::cos(i * brivok_geom::kPi / 180), std::sin(i * brivok_geom::kPi / 180)});
    const std::vector<Vec2> zigzag{{0, 0}, {1, 0.05}, {2, 0}, {3, 0.05}, {4, 0}};
    brivok_fonts::Shaped s;
    s.strokes = {arc, zigzag};
    const auto vertices = [](const br::DisplayList& l, std::size_t prim) { return l.vertices_of(l.prims[prim]); };
    const auto near = [](std::span<const Vec2> chain, Vec2 p, double tol) {
        for (std::size_t i = 1; i < chain.size(); ++i) {
            const Vec2 d = chain[i] - chain[i - 1];
            const double t = std::clamp((p - chain[i - 1]).dot(d) / d.dot(d), 0.0, 1.0);
            if (p.dist(chain[i - 1] + d * t) <= tol + 1e-12) return true;
        }
        return false;
    };
    struct Case {
        double tolerance;
        Mat3 transform;
        std::size_t zigzag;  // vertices kept
    } cases[] = {
        {0.01, Mat3::identity(), 5},
        {0.1, Mat3::identity(), 2},
        // The tolerance is in list units: a text drawn twice as large keeps the teeth.
        {0.06, Mat3{2, 0, 0, 2, 0, 0}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tolerance);
        Fixture f;
        f.options.chord_tolerance = c.tolerance;
        br::Builder b = f.make();
        b.shaped(ctx_with(c.transform), red_ink(), 0, s);
        const br::DisplayList& l = b.list();
        ASSERT_EQ(l.prims.size(), 2u);
        const auto kept = vertices(l, 0);
        EXPECT_LT(kept.size(), arc.size());
        EXPECT_EQ(kept.front(), c.transform.apply(arc.front()));
        EXPECT_EQ(kept.back(), c.transform.apply(arc.back()));
        for (Vec2 p : arc) EXPECT_TRUE(near(kept, c.transform.apply(p), c.tolerance)) << p.x << " " << p.y;
        EXPECT_EQ(vertices(l, 1).size(), c.zigzag);
    }
}

TEST(Builder, PlotModeLinksGlyphsToFills) {
    Fixture f;
    br::Builder b = f.make(nullptr, true);
    brivok_fonts::Shaped s = glyph_text(3);
    s.outlines[1] = {{{0, 0}, {1, 0}}};  // triangulates to nothing: no fill, no text
    b.shaped(ctx_with(Mat3{2, 0, 0, 2, 5, 0}), red_ink(), 0, s);
    const br::DisplayList& l = b.list();
    ASSERT_EQ(l.prims.size(), 3u);  // underline and two fills
    ASSERT_EQ(l.texts.size(), 2u);
    const br::PlotText& t0 = l.texts[0];
    EXPECT_EQ(t0.prim, 1u);
    EXPECT_EQ(t0.vertex_count, 24u);
    EXPECT_EQ(l.prims[1].count, 24u);
    EXPECT_EQ(t0.character, static_cast<std::uint32_t>('A'));
    EXPECT_EQ(t0.glyph, 10);
    EXPECT_EQ(t0.origin, Vec2(5, 0));
    EXPECT_EQ(t0.x_axis, Vec2(2, 0));
    EXPECT_EQ(t0.bounds, Bounds2::of({5, 0}, {7, 2}));
    const br::PlotText& t1 = l.texts[1];
    EXPECT_EQ(t1.outline, 2u);
    EXPECT_EQ(t1.prim, 2u);
    EXPECT_EQ(t1.character, static_cast<std::uint32_t>('C'));
}

TEST(Builder, GlyphFillsKeepThePointsTheToleranceNeeds) {
    // A round glyph flattened in 720 steps, with a square hole: drawn small on a large sheet, it
    // must not cost its full outline, or many such texts run the list out of room.
    std::vector<Vec2> ring;
    for (int i = 0; i <= 720; ++i) {
        const double a = i * brivok_geom::kPi / 360;
        ring.push_back({std::cos(a), std::sin(a)});
    }
    brivok_fonts::Shaped s;
    s.outlines.push_back({ring, {{-0.2, -0.2}, {0.2, -0.2}, {0.2, 0.2}, {-0.2, 0.2}}});
    brivok_fonts::TextGlyph g;
    g.outline = 0;
    g.x_axis = {1, 0};
    g.y_axis = {0, 1};
    g.character = 'O';
    g.glyph = 50;
    s.glyphs.push_back(g);
    struct Case {
        const char* name;
        double tolerance;
        std::size_t max_vertices;  // of the fill
    } cases[] = {
        {"fine keeps the curve", 1e-6, 3 * 830},
        {"coarse drops what the tolerance hides", 0.01, 3 * 60},
        // Smaller than the tolerance: still filled, and still a text of the PDF.
        {"below the tolerance", 5.0, 3 * 830},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.options.chord_tolerance = c.tolerance;
        br::Builder b = f.make(nullptr, true);
        b.shaped(ctx_with(Mat3::identity()), red_ink(), 0, s);
        const br::DisplayList& l = b.list();
        ASSERT_EQ(l.prims.size(), 1u);
        EXPECT_EQ(l.prims[0].kind, PrimKind::Triangles);
        EXPECT_LE(l.prims[0].count, c.max_vertices);
        EXPECT_GT(l.prims[0].count, 3u * 8);
        ASSERT_EQ(l.texts.size(), 1u);
        EXPECT_EQ(l.texts[0].prim, 0u);
        EXPECT_NEAR(l.texts[0].bounds.max.x, 1.0, 1e-9);
        EXPECT_NEAR(l.texts[0].bounds.min.y, -1.0, 1e-9);
    }
}

TEST(Builder, BudgetStopsEveryAppend) {
    Fixture f;
    br::DisplayList start;
    start.budget = {4, 100};
    br::Builder b(f.options, nullptr, false, f.vars, std::move(start));
    const br::Ctx c = ctx_with(Mat3::identity());
    b.polyline(c, red_ink(), 0, std::vector<Vec2>{{0, 0}, {1, 1}, {2, 2}});
    b.polyline(c, red_ink(), 0, std::vector<Vec2>{{0, 0}, {1, 1}});
    b.point(c, red_ink(), {0, 0});
    EXPECT_EQ(b.list().prims.size(), 1u);
    EXPECT_TRUE(b.list().exhausted);
}

TEST(Builder, GlyphStrokeSimplificationChoices) {
    // Which vertex splits a stroke decides what is drawn: the farthest, the first of equals, a
    // vertex that is not a number before all others; a closed stroke measures from its end point.
    struct Case {
        const char* name;
        double tolerance;
        std::vector<Vec2> stroke;
        std::vector<std::vector<Vec2>> drawn;
    } cases[] = {
        {"first of two equally far", 0.5, {{0, 0}, {1, 1}, {2, 1}, {3, 0}}, {{{0, 0}, {1, 1}, {3, 0}}}},
        {"closed, coarse", 0.8, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {{{0, 0}, {1, 1}, {0, 0}}}},
        {"closed, fine", 0.1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}}},
        {"odd count, one tooth", 0.5, {{0, 0}, {1, 0.1}, {2, 0}, {3, 2}, {4, 0}, {5, 0.1}, {6, 0}},
         {{{0, 0}, {2, 0}, {3, 2}, {4, 0}, {6, 0}}}},
        // Every vertex is kept; the drawing splits around the one that is not a number.
        {"not a number", 0.5, {{0, 0}, {1, kNaN}, {2, 0}, {3, 1}, {4, 0}}, {{{2, 0}, {3, 1}, {4, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.options.chord_tolerance = c.tolerance;
        br::Builder b = f.make();
        brivok_fonts::Shaped s;
        s.strokes = {c.stroke};
        b.shaped(ctx_with(Mat3::identity()), red_ink(), 0, s);
        const br::DisplayList& l = b.list();
        ASSERT_EQ(l.prims.size(), c.drawn.size());
        for (std::size_t i = 0; i < c.drawn.size(); ++i) {
            const auto v = l.vertices_of(l.prims[i]);
            EXPECT_EQ(std::vector<Vec2>(v.begin(), v.end()), c.drawn[i]);
        }
    }
}

// Entity records with rules of their own: splines, dimensions and tolerances, block references
// and viewports, tables, helixes, hatches.
#include "io/dxf_read/entity.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "io/tests/dxf_read_support.hpp"

namespace {

using namespace dxf_test;
namespace dr = brivok_io::dxf_read;
namespace entity = brivok_doc::entity;
using brivok_geom::Vec2;
using brivok_geom::Vec3;
using Type = entity::EntityKind::Type;
using brivok_geom::kPi;

brivok_dxf::TagList keep;

std::optional<dr::Read> try_read(std::string type, const Groups& groups) {
    keep = tags_of(groups);
    return dr::read_entity(type, keep);
}

template <Type K>
auto as(std::string type, const Groups& groups) {
    auto r = try_read(type, groups);
    EXPECT_TRUE(r);
    const auto* p = r ? r->kind.get_if<K>() : nullptr;
    EXPECT_NE(p, nullptr);
    return p ? *p : typename entity::EntityKind::Record<K>{};
}

Groups control4(Groups extra) {
    Groups g{{71, "3"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}, {10, "2"}, {20, "0"}, {10, "3"}, {20, "1"}};
    g.insert(g.end(), extra.begin(), extra.end());
    return g;
}
const Groups knots8{{40, "0"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"}, {40, "1"}};
const Groups knots7{{40, "0"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"}};
const Groups fit5{{11, "0"}, {21, "0"}, {11, "1"}, {21, "2"}, {11, "2"}, {21, "1"}, {11, "3"}, {21, "3"}, {11, "4"}, {21, "0"}};

TEST(DxfReadSpline, ValidDataIsKeptAndBrokenDataRepaired) {
    EXPECT_EQ(as<Type::Spline>("SPLINE", {{71, "0"}}).degree, 1u);
    EXPECT_EQ(as<Type::Spline>("SPLINE", {{71, "25"}}).degree, 10u);
    EXPECT_EQ(as<Type::Spline>("SPLINE", {}).degree, 3u);

    const brivok_geom::Spline valid = as<Type::Spline>("SPLINE", concat({control4({}), knots8}));
    EXPECT_TRUE(valid.is_valid());
    EXPECT_EQ(valid.knots.size(), 8u);
    EXPECT_EQ(valid.control[1], Vec2(1, 1));

    const brivok_geom::Spline refit = as<Type::Spline>("SPLINE", concat({control4({}), knots7, fit5}));
    EXPECT_TRUE(refit.is_valid());
    EXPECT_EQ(refit.fit.size(), 5u);
    EXPECT_EQ(refit, brivok_geom::Spline::fit_with(refit.fit, false, brivok_geom::FitOptions{}));

    const brivok_geom::Spline rebuilt = as<Type::Spline>("SPLINE", concat({control4({}), knots7}));
    EXPECT_EQ(rebuilt.knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_TRUE(rebuilt.fit.empty());

    const auto two_fit = as<Type::Spline>("SPLINE", concat({control4({}), knots8, {{11, "0"}, {21, "0"}, {11, "1"}, {21, "1"}}}));
    EXPECT_EQ(two_fit.fit_opts.knots, brivok_geom::KnotParam::Chord);

    const auto tangents = as<Type::Spline>("SPLINE", {{12, "0"}, {22, "0"}, {13, "3"}, {44, "-1"}});
    EXPECT_FALSE(tangents.fit_opts.start_tangent);
    ASSERT_TRUE(tangents.fit_opts.end_tangent);
    EXPECT_EQ(*tangents.fit_opts.end_tangent, Vec2(1, 0));
    EXPECT_EQ(tangents.fit_opts.tolerance, 0.0);
    const auto t34 = as<Type::Spline>("SPLINE", {{12, "3"}, {22, "4"}});
    EXPECT_NEAR(t34.fit_opts.start_tangent->x, 0.6, 1e-15);
    EXPECT_NEAR(t34.fit_opts.start_tangent->y, 0.8, 1e-15);
}

TEST(DxfReadDimension, KindsAndPoints) {
    const auto lin = as<Type::Dimension>("DIMENSION", {{70, "32"}, {50, "90"}});
    EXPECT_EQ(lin.kind.tag, entity::DimKind::Tag::Linear);
    EXPECT_NEAR(lin.kind.rotation, kPi / 2, 1e-15);
    EXPECT_EQ(as<Type::Dimension>("DIMENSION", {{70, "70"}}).kind, entity::DimKind::ordinate(true));
    EXPECT_EQ(as<Type::Dimension>("DIMENSION", {{70, "6"}}).kind, entity::DimKind::ordinate(false));
    EXPECT_EQ(as<Type::Dimension>("DIMENSION", {{70, "8"}}).kind.tag, entity::DimKind::Tag::ArcLength);
    EXPECT_EQ(as<Type::Dimension>("DIMENSION", {{70, "7"}}).kind.tag, entity::DimKind::Tag::Aligned);
    const auto user = as<Type::Dimension>("DIMENSION", {{70, "129"}, {2, ""}});
    EXPECT_EQ(user.kind.tag, entity::DimKind::Tag::Aligned);
    EXPECT_TRUE(user.userTextPos);
    EXPECT_FALSE(user.block);
    EXPECT_EQ(as<Type::Dimension>("DIMENSION", {{2, "*D1"}}).block, "*D1");
    const auto m = as<Type::Dimension>("DIMENSION", {{10, "1"}, {11, "2"}, {21, "3"}, {230, "-1"}});
    EXPECT_EQ(m.textMid, Vec3(-2, 3, 0));
    EXPECT_EQ(m.defpt, Vec3(1, 0, 0));
    EXPECT_EQ(m.style, "Standard");

    EXPECT_EQ(as<Type::Tolerance>("TOLERANCE", {{11, "0"}, {21, "0"}}).dir, Vec3(1, 0, 0));
    std::string long_text(5000, 'x');
    long_text.replace(0, 2, "\xC3\xA9");  // one two-byte character first
    EXPECT_EQ(as<Type::Tolerance>("TOLERANCE", {{1, long_text}}).text, long_text.substr(0, 4097));
}

TEST(DxfReadInsert, CountsAndMirror) {
    const auto one = as<Type::Insert>("INSERT", {{70, "0"}, {71, "-3"}});
    EXPECT_EQ(one.cols, 1u);
    EXPECT_EQ(one.rows, 1u);
    EXPECT_EQ(as<Type::Insert>("INSERT", {{70, "50000"}}).cols, 10000u);
    const auto m = as<Type::Insert>("INSERT", {{10, "4"}, {20, "2"}, {50, "30"}, {41, "2"}, {44, "5"}, {45, "3"}, {42, "7"}, {230, "-1"}});
    EXPECT_EQ(m.insert, Vec3(-4, 2, 0));
    EXPECT_NEAR(m.rotation, -kPi / 6, 1e-15);
    EXPECT_EQ(m.scale, Vec3(-2, 7, 1));
    EXPECT_EQ(m.colSpacing, -5.0);
    EXPECT_EQ(m.rowSpacing, 3.0);
    const auto tilted = as<Type::Insert>("INSERT", {{10, "4"}, {41, "2"}, {210, "0.1"}, {230, "-1"}});
    EXPECT_EQ(tilted.insert, Vec3(4, 0, 0));
    EXPECT_EQ(tilted.scale.x, 2.0);
}

TEST(DxfReadViewport, FlagsClipAndPaperView) {
    const auto plain = as<Type::Viewport>("VIEWPORT", {});
    EXPECT_EQ(plain.width, 1.0);
    EXPECT_EQ(plain.height, 1.0);
    EXPECT_EQ(plain.viewHeight, 1.0);
    EXPECT_TRUE(plain.on);
    const auto v = as<Type::Viewport>("VIEWPORT", {{90, "81920"}, {340, "1A"}, {69, "4294967298"}});
    EXPECT_TRUE(v.locked);
    EXPECT_EQ(v.clip, brivok_doc::Handle(0x1A));
    EXPECT_EQ(v.id, 2u);
    EXPECT_FALSE(as<Type::Viewport>("VIEWPORT", {{90, "81920"}, {340, "0"}}).clip);
    // The view centre is stored from the view target: the model point shown is their sum.
    EXPECT_EQ(as<Type::Viewport>("VIEWPORT", {{12, "-49525"}, {22, "10914"}, {17, "61666"}, {27, "-7107"}, {37, "-3"}})
                  .viewCenter,
              brivok_geom::Vec2(12141, 3807));
    EXPECT_FALSE(as<Type::Viewport>("VIEWPORT", {{90, "131072"}}).on);
    EXPECT_FALSE(try_read("VIEWPORT", {{1001, "BRIVOK"}, {1000, "  paperview "}}));
    const auto frozen = as<Type::Viewport>("VIEWPORT", {{1001, "BRIVOK"}, {1000, "VPFROZEN"}, {1002, "{"}, {1000, "A"},
                                                        {1070, "1"}, {1000, "B"}, {1002, "}"}, {1000, "C"}});
    EXPECT_EQ(frozen.frozenLayers, (std::vector<std::string>{"A", "B"}));
}

TEST(DxfReadTable, GridSizesCellsAndTitle) {
    const auto t = as<Type::Table>("ACAD_TABLE", {{10, "1"}, {100, "AcDbTable"}, {91, "3"}, {92, "2"}, {141, "1"},
                                                   {141, "-1"}, {142, "5"}, {142, "0"}, {171, "1"}, {1, "ef"}, {2, "ab"},
                                                   {3, "cd"}, {171, "1"}, {173, "1"}, {176, "1"}, {175, "3"}});
    EXPECT_EQ(t.insert, Vec3(1, 0, 0));
    EXPECT_EQ(t.rowHeights, (std::vector<double>{1, 0.27, 0.27}));
    EXPECT_EQ(t.colWidths, (std::vector<double>{5, 2.5}));
    ASSERT_EQ(t.cells.size(), 3u);
    ASSERT_EQ(t.cells[0].size(), 2u);
    EXPECT_EQ(t.cells[0][0].text, "abcdef");
    EXPECT_EQ(t.cells[0][1].merged, (std::pair<std::uint32_t, std::uint32_t>{1, 3}));
    EXPECT_EQ(t.cells[2][1].text, "");
    EXPECT_FALSE(as<Type::Table>("ACAD_TABLE", {{91, "1"}, {92, "1"}, {171, "1"}, {173, "1"}, {176, "1"}, {175, "1"}}).cells[0][0].merged);

    // Large grids need as many cell groups as they claim.
    Groups big{{91, "2000"}, {92, "6"}};
    for (int i = 0; i < 100; ++i) big.push_back({171, "1"});
    EXPECT_TRUE(as<Type::Table>("ACAD_TABLE", big).cells.empty());
    for (int i = 100; i < 12000; ++i) big.push_back({171, "1"});
    EXPECT_EQ(as<Type::Table>("ACAD_TABLE", big).cells.size(), 2000u);
    EXPECT_TRUE(as<Type::Table>("ACAD_TABLE", {{91, "1001"}, {92, "1000"}}).cells.empty());
    const auto cols_only = as<Type::Table>("ACAD_TABLE", {{91, "0"}, {92, "4"}});
    EXPECT_EQ(cols_only.colWidths.size(), 4u);
    EXPECT_TRUE(cols_only.cells.empty());

    // Files of releases before 2010 flag only the cells a merge covers: its first cell's span
    // (with 173 clear) is the merge.
    const auto early = as<Type::Table>("ACAD_TABLE", {{91, "2"}, {92, "3"}, {171, "1"}, {173, "0"}, {175, "3"}, {176, "1"},
                                                      {171, "1"}, {173, "1"}, {175, "1"}, {176, "1"}});
    EXPECT_EQ(early.cells[0][0].merged, (std::pair<std::uint32_t, std::uint32_t>{1, 3}));
    EXPECT_FALSE(early.cells[0][1].merged);
    EXPECT_TRUE(early.title);

    const Groups titled{{91, "2"}, {92, "3"}, {171, "1"}, {173, "1"}, {176, "1"}, {175, "3"}};
    EXPECT_TRUE(as<Type::Table>("ACAD_TABLE", titled).title);
    EXPECT_FALSE(as<Type::Table>("ACAD_TABLE", {{91, "2"}, {92, "3"}, {171, "1"}, {173, "1"}, {176, "1"}, {175, "2"}}).title);
    const auto x = as<Type::Table>("ACAD_TABLE", concat({titled, {{1001, "BRIVOK"}, {1000, "TABLE"}, {1070, "1"}}}));
    EXPECT_TRUE(x.title);
    EXPECT_FALSE(x.header);
    EXPECT_EQ(x.style, "Standard");
    EXPECT_EQ(x.textHeight, 0.18);
}

// The exact values this program keeps in its xdata of a helix are taken while they agree with the
// groups; stale ones (the start point moved) are not.
TEST(DxfReadHelix, ExactValuesFromItsOwnXdata) {
    const Groups params{{100, "AcDbHelix"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "5"}, {21, "0"}, {31, "0"},
                        {12, "0"}, {22, "0"}, {32, "1"}, {40, "5"}, {41, "3"}, {42, "2"}};
    auto with = [&](const char* angle) {
        return concat({params, {{1001, "BRIVOK"}, {1000, "HELIX"}, {1040, angle}, {1040, "5.0000001"}, {1040, "6.0000002"}}});
    };
    const auto exact = as<Type::Helix>("HELIX", with("1e-17"));
    EXPECT_EQ(exact.startAngle, 1e-17);
    EXPECT_EQ(exact.topRadius, 5.0000001);
    EXPECT_EQ(exact.height, 6.0000002);
    const auto stale = as<Type::Helix>("HELIX", with("1"));
    EXPECT_EQ(stale.startAngle, 0.0);
    EXPECT_EQ(stale.topRadius, 5.0);
    EXPECT_EQ(stale.height, 6.0);
}

TEST(DxfReadHelix, ParametersAndSplineTop) {
    const Groups head{{100, "AcDbSpline"}};
    const Groups params{{100, "AcDbHelix"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "5"}, {21, "0"}, {31, "0"},
                        {12, "0"}, {22, "0"}, {32, "1"}, {40, "5"}, {41, "3"}, {42, "2"}};
    const auto h = as<Type::Helix>("HELIX", concat({head, params}));
    EXPECT_EQ(h.height, 6.0);
    EXPECT_EQ(h.startAngle, 0.0);
    EXPECT_EQ(h.topRadius, 5.0);
    EXPECT_TRUE(h.ccw);
    EXPECT_EQ(h.constrain, entity::helix::HelixConstrain::Height);

    Groups no42 = params;
    no42.pop_back();
    const auto top = as<Type::Helix>("HELIX", concat({head, {{10, "9"}, {10, "0"}, {20, "4"}, {30, "10"}}, no42}));
    EXPECT_EQ(top.height, 10.0);
    EXPECT_EQ(top.topRadius, 4.0);

    Groups neg = params;
    neg[10] = {40, "-1"};
    EXPECT_EQ(as<Type::Helix>("HELIX", neg).baseRadius, 5.0);
    EXPECT_EQ(as<Type::Helix>("HELIX", {{100, "AcDbHelix"}, {41, "0"}}).turns, 0.001);
    EXPECT_EQ(as<Type::Helix>("HELIX", {{100, "AcDbHelix"}, {41, "1000"}}).turns, 500.0);
    EXPECT_FALSE(as<Type::Helix>("HELIX", {{100, "AcDbHelix"}, {290, "0"}}).ccw);
    EXPECT_EQ(as<Type::Helix>("HELIX", {{100, "AcDbHelix"}, {280, "7"}}).constrain, entity::helix::HelixConstrain::Height);
    EXPECT_EQ(as<Type::Helix>("HELIX", {{100, "AcDbHelix"}, {280, "0"}}).constrain, entity::helix::HelixConstrain::TurnHeight);
    const auto bare = as<Type::Helix>("HELIX", {{10, "0"}, {20, "3"}, {30, "7"}});
    EXPECT_EQ(bare.turns, 1.0);
    EXPECT_EQ(bare.baseRadius, 0.0);
    EXPECT_EQ(bare.height, 7.0);
    EXPECT_EQ(bare.topRadius, 3.0);
}

// A hatch record around one boundary path.
Groups hatch(Groups path, Groups tail = {}) {
    Groups g{{100, "AcDbHatch"}, {2, "SOLID"}, {70, "1"}, {71, "0"}, {91, "1"}};
    g.insert(g.end(), path.begin(), path.end());
    g.insert(g.end(), tail.begin(), tail.end());
    return g;
}
const Groups square_loop{{92, "3"}, {72, "0"}, {73, "1"}, {93, "4"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "0"},
                    {10, "1"}, {20, "1"}, {10, "0"}, {20, "1"}, {97, "0"}};

TEST(DxfReadHatch, BoundaryPaths) {
    EXPECT_FALSE(try_read("HATCH", {{91, "2"}, {92, "2"}, {93, "0"}}));
    EXPECT_FALSE(try_read("HATCH", {{2, "X"}}));
    EXPECT_FALSE(try_read("HATCH", hatch({{92, "2"}, {93, "2"}, {10, "0"}, {20, "0"}})));

    const auto h = as<Type::Hatch>("HATCH", hatch(square_loop));
    ASSERT_EQ(h.loops.size(), 1u);
    EXPECT_TRUE(h.loops[0].outer);
    EXPECT_EQ(h.loops[0].vertices.size(), 4u);
    EXPECT_TRUE(h.solid);
    EXPECT_FALSE(as<Type::Hatch>("HATCH", hatch({{92, "2"}, {93, "0"}})).loops[0].outer);

    // A closing vertex on the first is dropped.
    const auto closed = as<Type::Hatch>("HATCH", hatch({{92, "2"}, {93, "3"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "0"}, {10, "0"}, {20, "0"}}));
    EXPECT_EQ(closed.loops[0].vertices.size(), 2u);

    // Line edges sharing an end point; a full circle; a clockwise quarter.
    const auto lines = as<Type::Hatch>("HATCH", hatch({{92, "1"}, {93, "2"}, {72, "1"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"},
                                                       {72, "1"}, {10, "1"}, {20, "0"}, {11, "1"}, {21, "1"}}));
    EXPECT_EQ(lines.loops[0].vertices.size(), 3u);
    const auto circle = as<Type::Hatch>("HATCH", hatch({{92, "1"}, {93, "1"}, {72, "2"}, {10, "0"}, {20, "0"}, {40, "1"},
                                                        {50, "0"}, {51, "360"}, {73, "1"}}));
    ASSERT_EQ(circle.loops[0].vertices.size(), 2u);  // the end point closes on the start
    EXPECT_NEAR(circle.loops[0].vertices[0].bulge, 1.0, 1e-12);
    EXPECT_NEAR(circle.loops[0].vertices[1].p.x, -1.0, 1e-12);
    EXPECT_NEAR(circle.loops[0].vertices[1].bulge, 1.0, 1e-12);
    const auto cw = as<Type::Hatch>("HATCH", hatch({{92, "1"}, {93, "1"}, {72, "2"}, {10, "0"}, {20, "0"}, {40, "1"},
                                                    {50, "0"}, {51, "90"}, {73, "0"}}));
    ASSERT_EQ(cw.loops[0].vertices.size(), 2u);
    EXPECT_NEAR(cw.loops[0].vertices[0].bulge, std::tan(-kPi / 8), 1e-12);
    EXPECT_NEAR(cw.loops[0].vertices[1].p.y, -1.0, 1e-12);

    // Spline edges: exact, rebuilt from control points, fitted through fit points.
    const Groups spline_head{{92, "1"}, {93, "1"}, {72, "4"}, {94, "3"}, {73, "0"}, {74, "0"}};
    const Groups ctrl{{10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}, {10, "2"}, {20, "0"}, {10, "3"}, {20, "1"}};
    const auto exact = as<Type::Hatch>("HATCH", hatch(concat({spline_head, {{95, "8"}, {96, "4"}}, knots8, ctrl})));
    EXPECT_GT(exact.loops[0].vertices.size(), 8u);
    EXPECT_EQ(exact.loops[0].vertices.front().p, Vec2(0, 0));
    const auto fitted = as<Type::Hatch>("HATCH", hatch(concat({spline_head, {{95, "0"}, {96, "0"}, {97, "5"}}, fit5})));
    EXPECT_GT(fitted.loops[0].vertices.size(), 5u);
    // A degree far beyond reason is clamped, so reading stays quick.
    const auto high = as<Type::Hatch>("HATCH", hatch(concat({{{92, "1"}, {93, "1"}, {72, "4"}, {94, "100000"}, {95, "8"}, {96, "4"}}, knots8, ctrl})));
    EXPECT_FALSE(high.loops[0].vertices.empty());

    // A long spline of few control points keeps at most 64 points per control point (and 64).
    const auto longer = as<Type::Hatch>("HATCH", hatch({{92, "1"}, {93, "1"}, {72, "4"}, {94, "1"}, {95, "4"}, {96, "2"}, {40, "0"},
                                                        {40, "0"}, {40, "1"}, {40, "1"}, {10, "0"}, {20, "0"}, {10, "1000000"}, {20, "0"}}));
    EXPECT_LE(longer.loops[0].vertices.size(), 64u * 2 + 64);
    EXPECT_GE(longer.loops[0].vertices.size(), 2u);
    EXPECT_EQ(longer.loops[0].vertices.back().p, Vec2(1000000, 0));

    // Sources: at most as many as the 97 says.
    Groups src = square_loop;
    src.pop_back();
    src.insert(src.end(), {{97, "2"}, {330, "A"}, {330, "zz"}, {330, "B"}, {330, "C"}});
    EXPECT_EQ(as<Type::Hatch>("HATCH", hatch(src)).loops[0].sources,
              (std::vector<brivok_doc::Handle>{brivok_doc::Handle(0xA), brivok_doc::Handle(0xB)}));
}

// A hatch seen from below runs mirrored in the world: its pattern lines turn the other way, a
// gradient runs towards the mirrored side: ANSI31 at 30 degrees in its plane has its lines at
// 105 degrees in the world, not 75.
TEST(DxfReadHatch, SeenFromBelowItsPatternAndGradientRunMirrored) {
    const auto world_angle = [](const entity::Hatch& h, std::size_t i) {
        return std::fmod(h.angle * 180.0 / kPi + h.patternLines.at(i).angle + 720.0, 180.0);
    };
    const auto below = as<Type::Hatch>("HATCH", {{230, "-1"}, {2, "ANSI31"}, {70, "0"}, {52, "30"}, {91, "0"}, {78, "1"},
                                                {53, "75"}, {43, "0"}, {44, "0"}, {45, "-0.12074072828613354"},
                                                {46, "0.03235238063781509"}, {79, "0"}});
    ASSERT_EQ(below.patternLines.size(), 1u);
    EXPECT_NEAR(world_angle(below, 0), 105.0, 1e-9);
    EXPECT_NEAR(below.patternLines[0].delta.y, -0.125, 1e-12);
    // Families at other angles each turn their own way; the steps between lines go across.
    const auto mine = as<Type::Hatch>("HATCH", {{230, "-1"}, {2, "MINE"}, {70, "0"}, {91, "0"}, {78, "2"}, {53, "0"},
                                               {43, "0"}, {44, "1"}, {45, "0"}, {46, "2"}, {79, "0"}, {53, "60"}, {43, "0"},
                                               {44, "0"}, {45, "-1.7320508075688772"}, {46, "1"}, {79, "0"}});
    ASSERT_EQ(mine.patternLines.size(), 2u);
    EXPECT_NEAR(world_angle(mine, 0), 0.0, 1e-9);
    EXPECT_NEAR(world_angle(mine, 1), 120.0, 1e-9);
    EXPECT_NEAR(mine.patternLines[0].origin.y, -1.0, 1e-12);
    const auto gradient = as<Type::Hatch>("HATCH", {{230, "-1"}, {91, "0"}, {450, "1"}, {460, "0.5"}});
    ASSERT_TRUE(gradient.gradient);
    EXPECT_NEAR(gradient.gradient->angle, kPi - 0.5, 1e-12);
    EXPECT_TRUE(gradient.patternLines.empty());
}

TEST(DxfReadHatch, PatternsAndGradients) {
    const auto plain = as<Type::Hatch>("HATCH", {{91, "0"}});
    EXPECT_EQ(plain.pattern, "SOLID");
    EXPECT_TRUE(plain.solid);
    // A built-in name keeps no lines when the file's are the built-in inch ones (as files write
    // them, turned by the line's angle); other lines under the name (metric sizes) are kept.
    auto ansi31 = [](const char* offset) {
        return as<Type::Hatch>("HATCH", {{2, "ansi31"}, {70, "0"}, {91, "0"}, {78, "1"}, {53, "45"}, {43, "0"}, {44, "0"},
                                         {45, std::string("-") + offset}, {46, offset}, {79, "0"}});
    };
    const auto builtin = ansi31("0.08838834764831845");
    EXPECT_EQ(builtin.pattern, "ANSI31");
    EXPECT_TRUE(builtin.patternLines.empty());
    const auto metric = ansi31("2.2450640303");
    ASSERT_EQ(metric.patternLines.size(), 1u);
    EXPECT_NEAR(metric.patternLines[0].delta.y, 3.175, 1e-9);
    EXPECT_NEAR(metric.patternLines[0].delta.x, 0.0, 1e-9);
    // A file without an origin of its own keeps the pattern's in the first line's base point
    // (scaled and turned with the hatch): it becomes the origin, the lines the built-in ones.
    const auto moved = as<Type::Hatch>("HATCH", {{2, "ANSI31"}, {70, "0"}, {41, "2"}, {52, "90"}, {91, "0"}, {78, "1"},
                                                 {53, "135"}, {43, "5"}, {44, "7"}, {45, "-0.1767766952966369"},
                                                 {46, "-0.1767766952966369"}, {79, "0"}});
    EXPECT_NEAR(moved.origin.x, 5.0, 1e-12);
    EXPECT_NEAR(moved.origin.y, 7.0, 1e-12);
    EXPECT_TRUE(moved.patternLines.empty());
    const auto metric_moved = as<Type::Hatch>("HATCH", {{2, "ANSI31"}, {70, "0"}, {41, "100"}, {91, "0"}, {78, "1"},
                                                        {53, "45"}, {43, "-41179.5"}, {44, "8838.25"},
                                                        {45, "-112.2532015133644"}, {46, "112.25320151336442"}, {79, "0"}});
    EXPECT_NEAR(metric_moved.origin.x, -41179.5, 1e-9);
    EXPECT_NEAR(metric_moved.origin.y, 8838.25, 1e-9);
    ASSERT_EQ(metric_moved.patternLines.size(), 1u);
    EXPECT_NEAR(metric_moved.patternLines[0].origin.x, 0.0, 1e-12);
    EXPECT_NEAR(metric_moved.patternLines[0].origin.y, 0.0, 1e-12);
    // Lines the file defines itself (76 0: user-defined) start at the origin too; with the pattern
    // type unknown they keep the file's base points.
    auto own = [](const char* type) {
        Groups g{{2, "_USER"}, {70, "0"}, {52, "30"}, {91, "0"}, {76, type}, {78, "1"}, {53, "30"}, {43, "5"}, {44, "7"},
                 {45, "-0.5"}, {46, "0.8660254037844386"}, {79, "0"}};
        return as<Type::Hatch>("HATCH", g);
    };
    const auto user_defined = own("0");
    EXPECT_NEAR(user_defined.origin.x, 5.0, 1e-12);
    EXPECT_NEAR(user_defined.origin.y, 7.0, 1e-12);
    ASSERT_EQ(user_defined.patternLines.size(), 1u);
    EXPECT_NEAR(user_defined.patternLines[0].origin.x, 0.0, 1e-12);
    EXPECT_NEAR(user_defined.patternLines[0].origin.y, 0.0, 1e-12);
    EXPECT_NEAR(user_defined.patternLines[0].delta.y, 1.0, 1e-12);
    const auto predefined = own("1");
    EXPECT_EQ(predefined.origin, Vec2(0, 0));
    EXPECT_GT(predefined.patternLines[0].origin.len(), 1.0);
    const Groups user{{2, "mine"}, {70, "0"}, {41, "2"}, {52, "90"}, {91, "0"}, {78, "1"}, {53, "90"}, {43, "2"}, {44, "0"},
                      {45, "0"}, {46, "4"}, {79, "2"}, {49, "1"}, {49, "-1"}, {98, "0"}};
    const auto u = as<Type::Hatch>("HATCH", user);
    EXPECT_EQ(u.pattern, "MINE");
    ASSERT_EQ(u.patternLines.size(), 1u);
    EXPECT_NEAR(u.patternLines[0].angle, 0.0, 1e-12);
    EXPECT_NEAR(u.patternLines[0].origin.x, 0.0, 1e-12);
    EXPECT_NEAR(u.patternLines[0].origin.y, -1.0, 1e-12);
    EXPECT_NEAR(u.patternLines[0].delta.x, 2.0, 1e-12);
    EXPECT_NEAR(u.patternLines[0].delta.y, 0.0, 1e-12);
    EXPECT_EQ(u.patternLines[0].dashes, (std::vector<double>{0.5, -0.5}));
    Groups dashes{{2, "mine"}, {70, "0"}, {41, "0"}, {91, "0"}, {78, "1"}, {53, "0"}};
    for (int i = 0; i < 300; ++i) dashes.push_back({49, "1"});
    const auto d = as<Type::Hatch>("HATCH", dashes);
    EXPECT_EQ(d.scale, 0.0);
    EXPECT_EQ(d.patternLines[0].dashes.size(), 256u);

    const auto g = as<Type::Hatch>("HATCH", {{91, "0"}, {450, "1"}, {463, "0"}, {63, "1"}, {463, "1"}, {421, "16711680"}});
    ASSERT_TRUE(g.gradient);
    EXPECT_EQ(g.gradient->color1, brivok_color::Color::index(1));
    EXPECT_EQ(g.gradient->color2, brivok_color::Color::true_color({255, 0, 0}));
    EXPECT_EQ(g.gradient->name, "LINEAR");
    EXPECT_FALSE(as<Type::Hatch>("HATCH", {{91, "0"}, {450, "0"}, {1001, "BRIVOK"}, {1000, "GRADIENT"}}).gradient);
    const auto x = as<Type::Hatch>("HATCH", {{91, "0"}, {1001, "BRIVOK"}, {1000, "HATCH"}, {1011, "3"}, {1021, "4"}, {1031, "0"},
                                             {1000, "red"}, {1000, "GRADIENT"}, {1000, "CYLINDER"}, {1000, "blue"},
                                             {1000, "nonsense"}, {1040, "0.5"}, {1070, "0"}});
    EXPECT_EQ(x.origin, Vec2(3, 4));
    EXPECT_EQ(x.background, brivok_color::Color::index(1));
    ASSERT_TRUE(x.gradient);
    EXPECT_EQ(x.gradient->name, "CYLINDER");
    EXPECT_EQ(x.gradient->color1, brivok_color::Color::index(5));
    EXPECT_EQ(x.gradient->color2, brivok_color::Color::index(7));
    EXPECT_EQ(x.gradient->angle, 0.5);
    EXPECT_FALSE(x.gradient->centered);

    // A downward extrusion mirrors loops and pattern angle.
    const auto m = as<Type::Hatch>("HATCH", concat({hatch(square_loop), {{52, "30"}, {230, "-1"}}}));
    EXPECT_EQ(m.loops[0].vertices[1].p, Vec2(-1, 0));
    EXPECT_NEAR(m.angle, kPi - kPi / 6, 1e-12);
    // ... and the pattern origin with them.
    const auto mo = as<Type::Hatch>("HATCH", concat({hatch(square_loop), {{230, "-1"}, {1001, "BRIVOK"}, {1000, "HATCH"},
                                                                          {1011, "3"}, {1021, "4"}, {1031, "0"}}}));
    EXPECT_EQ(mo.origin, Vec2(-3, 4));
}

}  // namespace

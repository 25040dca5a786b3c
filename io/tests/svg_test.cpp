#include "io/svg.hpp"

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "io/tests/kit.hpp"

namespace be = brivok_doc::entity;
using brivok_color::Color;
using brivok_doc::Drawing;
using brivok_doc::Space;
using brivok_io::ExportWindow;
using brivok_io::test::add;

namespace {

be::Common red() {
    be::Common c;
    c.color = Color::true_color({255, 0, 0});
    return c;
}

std::string svg(const Drawing& d, std::optional<ExportWindow> window = std::nullopt) {
    return brivok_io::svg::export_window(d, Space::model(), window);
}

}  // namespace

TEST(SvgExport, EmptyDrawing) {
    EXPECT_EQ(svg(Drawing::bare()),
              R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1.040000 1.040000" width="1600" height="1600">)"
              R"(<rect width="100%" height="100%" fill="white"/></svg>)");
}

TEST(SvgExport, RedLine) {
    Drawing d = Drawing::bare();
    add(d, be::Line{{0, 0, 0}, {10, 0, 0}}, red());
    EXPECT_EQ(svg(d),
              R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10.400000 0.400000" width="1600" height="62">)"
              R"(<rect width="100%" height="100%" fill="white"/>)"
              R"(<g fill="none" stroke-width=".006933" stroke-linecap="round" stroke-linejoin="round">)"
              R"(<path stroke="#ff0000" d="M.2 .2l10 0"/></g></svg>)");
}

TEST(SvgExport, WindowFramesWithoutMargin) {
    Drawing d = Drawing::bare();
    add(d, be::Line{{0, 0, 0}, {10, 0, 0}});  // ACI 7 by layer: the contrast colour, black
    add(d, be::Point{{2, 3, 0}, 0.0});
    const std::string s = svg(d, ExportWindow{-5, -5, 15, 5});
    EXPECT_NE(s.find(R"(viewBox="0 0 20.000000 10.000000" width="1600" height="800">)"), std::string::npos) << s;
    EXPECT_NE(s.find(R"(stroke="#000000")"), std::string::npos);
    EXPECT_NE(s.find(R"(d="M5 5l10 0")"), std::string::npos) << s;
    EXPECT_NE(s.find(R"(<circle cx="7" cy="2" r=".013333" fill="#000000"/>)"), std::string::npos) << s;
    // A window with its corners the wrong way round frames by the extents.
    EXPECT_NE(svg(d, ExportWindow{15, 5, -5, -5}).find(R"(viewBox="0 0 10.400000 3.400000")"), std::string::npos);
}

TEST(SvgExport, FillsAndBackgroundFills) {
    Drawing d = Drawing::bare();
    be::Solid s;
    s.corners = {brivok_geom::Vec3{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    add(d, be::EntityKind::of<be::EntityKind::Type::Solid>(s), red());
    add(d, be::Wipeout{{{2, 0}, {3, 0}, {3, 1}}});
    d.header.set_i64("WIPEOUTFRAME", 0);
    const std::string out = svg(d, ExportWindow{0, 0, 4, 1});
    EXPECT_NE(out.find(R"(<path fill="#ff0000" d="M0 1l1 0 0-1zm0 0l1-1-1 0z"/>)"), std::string::npos) << out;
    EXPECT_NE(out.find(R"(<path fill="#ffffff" d="M)"), std::string::npos);
}

TEST(SvgExport, ConstructionLinesCrossThePicture) {
    // The line lies far from the other geometry: it still crosses the whole picture.
    Drawing d = Drawing::bare();
    add(d, be::Line{{0, 0, 0}, {10, 10, 0}});
    add(d, be::EntityKind::of<be::EntityKind::Type::XLine>(be::RayLine{{1000, 5, 0}, {-1, 0, 0}}));
    const std::string s = svg(d);
    const std::size_t at = s.find("<line ");
    ASSERT_NE(at, std::string::npos);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_EQ(std::sscanf(s.c_str() + at, R"(<line x1="%lf" y1="%lf" x2="%lf" y2="%lf")", &x1, &y1, &x2, &y2), 4);
    EXPECT_GT(std::max(x1, x2), 10.4);
    EXPECT_LT(std::min(x1, x2), 0.0);
    EXPECT_DOUBLE_EQ(y1, 5.2);
}

TEST(SvgExport, NeverWritesNonFiniteNumbers) {
    Drawing d = Drawing::bare();
    add(d, be::Line{{-1e308, 0, 0}, {1e308, 0, 0}});
    add(d, be::Line{{-1e308, 1, 0}, {0, 1, 0}});
    add(d, be::Point{{0, 0, 0}, 0.0});
    add(d, be::EntityKind::of<be::EntityKind::Type::Ray>(be::RayLine{{0, 0, 0}, {1, 0, 0}}));
    const std::string s = svg(d);
    EXPECT_EQ(s.find("nan"), std::string::npos) << s.substr(0, 400);
    EXPECT_EQ(s.find("inf"), std::string::npos) << s.substr(0, 400);
    EXPECT_NE(s.find("<circle"), std::string::npos);
}

TEST(SvgExport, TinyDrawingsStillShow) {
    // One point, or a drawing too small for the decimals, is framed a little wider about its
    // centre: the view box was empty, or the stroke width written as 0.
    struct Case {
        const char* name;
        be::EntityKind kind;
        const char* shape;
    };
    const Case cases[] = {
        {"point", be::Point{{27.9, 8.6, 0}, 0.0}, R"(<circle cx=".0052" cy=".0052" r=".000007")"},
        {"short line", be::Line{{5, 5, 0}, {5.00001, 5, 0}}, R"(d="M.005195 .0052l.00001 0")"},
    };
    for (const Case& c : cases) {
        Drawing d = Drawing::bare();
        add(d, c.kind);
        const std::string s = svg(d);
        EXPECT_NE(s.find(R"(viewBox="0 0 0.010400 0.010400" width="1600" height="1600">)"), std::string::npos)
            << c.name << ": " << s;
        EXPECT_NE(s.find(R"(stroke-width=".000007")"), std::string::npos) << c.name << ": " << s;
        EXPECT_NE(s.find(c.shape), std::string::npos) << c.name << ": " << s;
    }
}

TEST(SvgExport, CurvesAreNativeElements) {
    be::Common dashed;
    dashed.linetype = "Dashed";
    struct Case {
        const char* name;
        be::EntityKind kind;
        be::Common common;
        const char* want;  // empty: no native element
    };
    const Case cases[] = {
        {"circle", be::Circle{{5, 5, 0}, 2}, {},
         R"(<circle cx="5" cy="5" r="2" stroke="#000000"/>)"},
        {"quarter arc", be::Arc{{5, 5, 0}, 2, 0, brivok_geom::kPi / 2}, {},
         R"(d="M7 5A2 2 0 0 0 5 3"/>)"},
        // Three quarters go in two pieces of at most half a turn.
        {"long arc", be::Arc{{5, 5, 0}, 2, 0, 3 * brivok_geom::kPi / 2}, {},
         R"(d="M7 5A2 2 0 0 0 3.585786 3.585786A2 2 0 0 0 5 7"/>)"},
        {"upright ellipse", be::Ellipse{{10, 5, 0}, {0, 4, 0}, 0.5, 0, brivok_geom::kTau}, {},
         R"(d="M10 1A4 2 -90 0 0 10 9A4 2 -90 0 0 10 1"/>)"},
        {"dashed circle", be::Circle{{5, 5, 0}, 2}, dashed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = Drawing::bare();
        d.linetypes.push_back(brivok_doc::tables::Linetype::simple("Dashed", "", {0.5, -0.25}));
        add(d, c.kind, c.common);
        const std::string s = svg(d, ExportWindow{0, 0, 20, 10});
        if (*c.want != '\0') {
            EXPECT_NE(s.find(c.want), std::string::npos) << s;
            const std::size_t d = s.find(" d=\"");
            if (d != std::string::npos) {
                EXPECT_EQ(s.substr(d, s.find('"', d + 4) - d).find('l'), std::string::npos) << s;
            }
        } else {
            // Dashes: straight steps only, one path.
            EXPECT_EQ(s.find("<circle"), std::string::npos) << s;
            EXPECT_EQ(s.find('A'), std::string::npos) << s;
            EXPECT_NE(s.find(R"(<path stroke="#000000" d="M7 5l)"), std::string::npos) << s;
            EXPECT_NE(s.find('m'), std::string::npos) << s;
        }
    }
}

TEST(SvgExport, CurvesFollowBlockTransforms) {
    // A circle in a block stretched twice along x is an ellipse; mirrored, an arc turns the other way.
    struct Case {
        const char* name;
        be::EntityKind content;
        brivok_geom::Vec3 scale;
        const char* want;
    };
    const Case cases[] = {
        {"stretched circle", be::Circle{{0, 0, 0}, 2}, {2, 1, 1},
         R"(d="M14 5A4 2 0 0 0 6 5A4 2 0 0 0 14 5"/>)"},
        {"mirrored arc", be::Arc{{0, 0, 0}, 2, 0, brivok_geom::kPi / 2}, {-1, 1, 1},
         R"(d="M8 5A2 2 0 0 1 10 3"/>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = Drawing::bare();
        auto block = std::make_shared<brivok_doc::tables::Block>("B");
        (void)block->entities.push(be::Entity{brivok_doc::Handle(0x1000), be::Common{}, c.content});
        d.blocks["B"] = std::move(block);
        be::Insert i;
        i.block = "B";
        i.insert = {10, 5, 0};
        i.scale = c.scale;
        add(d, i);
        const std::string s = svg(d, ExportWindow{0, 0, 20, 10});
        EXPECT_NE(s.find(c.want), std::string::npos) << s;
    }
}

TEST(SvgExport, DecimalsFollowThePictureSize) {
    Drawing d = Drawing::bare();
    add(d, be::Line{{0, 0, 0}, {20000, 0, 0}});
    const std::string s = svg(d);
    EXPECT_NE(s.find(R"(viewBox="0 0 20800.000 800.000")"), std::string::npos) << s;
    EXPECT_NE(s.find(R"(d="M400 400l20000 0")"), std::string::npos) << s;
    // Negative coordinates keep their sign.
    EXPECT_NE(svg(d, ExportWindow{100, -5, 120, 5}).find(R"(d="M-100 5l20000 0")"), std::string::npos);
}

TEST(SvgExport, StrokesOfOneColourShareAPathInRelativeSteps) {
    Drawing d = Drawing::bare();
    add(d, be::Line{{0, 0, 0}, {10, 0, 0}}, red());
    add(d, be::Line{{2, 3, 0}, {2.5, 1.25, 0}}, red());
    add(d, be::Line{{0, 1, 0}, {1, 1, 0}});
    const std::string s = svg(d, ExportWindow{0, 0, 10, 5});
    EXPECT_NE(s.find(R"(<path stroke="#ff0000" d="M0 5l10 0m-8-3l.5 1.75"/><path stroke="#000000" d="M0 4l1 0"/>)"),
              std::string::npos)
        << s;
}

TEST(SvgExport, PolylineArcsAreArcSteps) {
    // A bulge of 1 is a half circle, below the chord (counter-clockwise); a bulge of -0.414... a
    // quarter turn clockwise.
    be::LwPolyline pl;
    pl.vertices = {{{2, 2}, 1.0}, {{6, 2}, 0.0}, {{8, 2}, -0.41421356237309503}, {{9, 3}, 0.0}};
    Drawing d = Drawing::bare();
    add(d, pl);
    const std::string s = svg(d, ExportWindow{0, 0, 10, 5});
    EXPECT_NE(s.find(R"(<path stroke="#000000" d="M2 3a2 2 0 0 0 4 0l2 0a1 1 0 0 1 1-1"/>)"),
              std::string::npos)
        << s;
}

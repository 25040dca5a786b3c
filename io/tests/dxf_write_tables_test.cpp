// The symbol tables: VPORT, LTYPE, LAYER, STYLE, VIEW, UCS, APPID and DIMSTYLE.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "doc/header.hpp"
#include "io/dxf_write/plan.hpp"
#include "io/tests/dxf_write_support.hpp"

namespace brivok_io::test {
namespace {

using namespace brivok_doc;
using namespace brivok_doc::entity;
using brivok_color::Color;
using brivok_doc::header::HVal;
using Strings = std::vector<std::string>;

constexpr double kPi = 3.141592653589793;

// The records of a table without its head.
std::vector<Rec> rows(const TagList& t, std::string_view name) {
    auto r = table(t, name);
    if (!r.empty()) r.erase(r.begin());
    return r;
}

TEST(DxfWriteVport, DefaultActiveRecord) {
    Drawing d;
    TagList t = write_tags(d);
    auto v = rows(t, "VPORT");
    ASSERT_EQ(v.size(), 1u);
    Strings g = v[0].shown();
    EXPECT_EQ(Strings(g.begin() + 5, g.end()),
              (Strings{"2 *Active", "70 0",   "10 0.0", "20 0.0", "11 1.0", "21 1.0", "12 6.0", "22 4.5", "13 0.0",
                       "23 0.0",    "14 0.5", "24 0.5", "15 0.5", "25 0.5", "16 0.0", "26 0.0", "36 1.0", "17 0.0",
                       "27 0.0",    "37 0.0", "40 9.0", "41 1.6", "42 50.0", "50 0.0"}));
}

TEST(DxfWriteVport, ViewOfTheExtentsAndHeaderSnapAndGrid) {
    Drawing d;
    add_model(d, make(0x30, Line{{-10, -4, 0}, {30, 16, 0}}));
    d.header.set("SNAPUNIT", HVal::point({0, 1, 0}));
    d.header.set("GRIDUNIT", HVal::point({0, 1, 0}));
    d.header.set("SNAPBASE", HVal::point({2, 3, 0}));
    d.header.set_str("SNAPANG", " 0.25 ");
    TagList t = write_tags(d);
    const Rec r = rows(t, "VPORT").at(0);
    EXPECT_EQ(r.get(12), "10.0");
    EXPECT_EQ(r.get(22), "6.0");
    EXPECT_NEAR(std::stod(*r.get(40)), 27.5, 1e-12);  // the width 40 at the aspect 1.6, with a margin
    EXPECT_EQ(r.all(13), (Strings{"2.0"}));
    EXPECT_EQ(r.get(14), "0.5");
    EXPECT_EQ(r.get(24), "0.5");
    EXPECT_EQ(r.get(15), "0.0");
    EXPECT_EQ(r.get(25), "1.0");
    EXPECT_EQ(r.get(50), "0.25");

    // A tall drawing is framed by its height.
    Drawing tall;
    add_model(tall, make(0x30, Line{{0, 0, 0}, {2, 50, 0}}));
    EXPECT_NEAR(std::stod(*rows(write_tags(tall), "VPORT").at(0).get(40)), 55.0, 1e-12);
}

TEST(DxfWriteVport, Configurations) {
    Drawing d;
    tables::VportConfig single{"*ACTIVE", {tables::VportTile{}}};
    tables::VportConfig named{"Pair", {tables::VportTile{}, tables::VportTile{}}};
    named.tiles[1].viewHeight = -3;
    named.tiles[1].upperRight = {std::nan(""), 0.5};
    d.vport_configs = {single, named, tables::VportConfig{"", {tables::VportTile{}}}};
    TagList t = write_tags(d);
    auto v = rows(t, "VPORT");
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].get(12), "6.0");  // a single-tile *Active is replaced by the default record
    EXPECT_EQ(v[1].get(2), "Pair");
    EXPECT_EQ(v[2].get(40), "1.0");
    EXPECT_EQ(v[2].get(41), "1.0");
    EXPECT_EQ(v[2].get(11), "1.0");
    EXPECT_EQ(v[2].get(21), "1.0");

    tables::VportConfig active{"*active", {tables::VportTile{}, tables::VportTile{}}};
    d.vport_configs = {named, active};
    TagList t2 = write_tags(d);
    Strings names;
    for (const Rec& r : rows(t2, "VPORT")) names.push_back(*r.get(2));
    EXPECT_EQ(names, (Strings{"*Active", "*Active", "Pair", "Pair"}));
}

TEST(DxfWriteLtype, Elements) {
    Drawing d;
    d.text_styles.emplace_back();  // Standard
    tables::DashElement dash, text, shape, shape2;
    dash.length = 0.5;
    text.length = -0.2;
    text.text = "GAS";
    text.style = "Missing";
    text.absolute = true;
    text.rotation = 0.5;
    shape.length = -0.1;
    shape.shape = 132;
    shape.style = " shapes ";
    shape2 = shape;
    shape2.style = "SHAPES";
    d.linetypes = {tables::Linetype{"Solid", "", {}}, tables::Linetype{"GAS", "Gas line", {dash, text, shape, shape2}},
                   tables::Linetype{"gas", "", {}}};
    TagList t = write_tags(d);
    auto lt = rows(t, "LTYPE");
    ASSERT_EQ(lt.size(), 3u);
    Strings solid = lt[0].shown();
    EXPECT_EQ(Strings(solid.begin() + 5, solid.end()),
              (Strings{"2 Solid", "70 0", "3 ", "72 65", "73 0", "40 -0.0"}));

    auto styles = rows(t, "STYLE");
    ASSERT_EQ(styles.size(), 2u);
    std::string standard = *styles[0].get(5);
    std::string shapes = *styles[1].get(5);
    Strings shape_style = styles[1].shown();
    EXPECT_EQ(Strings(shape_style.begin() + 5, shape_style.end()),
              (Strings{"2 ", "70 1", "40 0.0", "41 1.0", "50 0.0", "71 0", "42 0.2", "3 shapes", "4 "}));

    Strings gas = lt[1].shown();
    EXPECT_EQ(Strings(gas.begin() + 5, gas.end()),
              (Strings{"2 GAS",   "70 0",    "3 Gas line", "72 65",   "73 4",    "40 0.8999999999999999",  "49 0.5",
                       "74 0",    "49 -0.2", "74 3",       "75 0",    "340 " + standard,   "46 1.0",
                       "50 0.5",  "44 0.0",  "45 0.0",     "9 GAS",   "49 -0.1", "74 4",    "75 132",
                       "340 " + shapes,      "46 1.0",     "50 0.0",  "44 0.0",  "45 0.0",  "49 -0.1",
                       "74 4",    "75 132",  "340 " + shapes,        "46 1.0",  "50 0.0",  "44 0.0",  "45 0.0"}));
}

TEST(DxfWriteLtype, TextStyleReferenceWithoutTextStyles) {
    Drawing d;
    tables::DashElement text;
    text.text = "x";
    d.linetypes = {tables::Linetype{"T", "", {text}}};
    TagList t = write_tags(d);
    EXPECT_EQ(rows(t, "LTYPE")[0].get(340), "0");
}

TEST(DxfWriteLayer, Records) {
    Drawing d;
    tables::Layer off("Off");
    off.on = false;
    off.color = Color::index(5);
    off.frozen = true;
    off.locked = true;
    off.vpFreezeNew = true;
    off.plot = false;
    tables::Layer red("Red");
    red.color = Color::true_color({255, 0, 0});
    red.transparency = 95;
    red.lineweight = Lineweight::mm100(30);
    tables::Layer described("Notes");
    described.description = std::string(254, 'a') + "\xc3\xa9" + std::string(44, 'b');
    described.transparency = 10;
    d.layers = {off, red, described};
    TagList t = write_tags(d);
    auto l = rows(t, "LAYER");
    ASSERT_EQ(l.size(), 3u);
    Strings a = l[0].shown();
    // Layers without a plot style of their own point at the "Normal" entry.
    const std::string normal = "390 " + *records_of(section(t, "OBJECTS"), "ACDBPLACEHOLDER").at(0).get(5);
    EXPECT_EQ(Strings(a.begin() + 5, a.end()),
              (Strings{"2 Off", "70 7", "62 -5", "6 Continuous", "290 0", "370 -3", normal}));
    Strings b = l[1].shown();
    EXPECT_EQ(Strings(b.begin() + 5, b.end()), (Strings{"2 Red", "70 0", "62 1", "420 16711680", "6 Continuous",
                                                         "370 30", normal, "1001 AcCmTransparency", "1071 33554457"}));
    EXPECT_EQ(l[2].get(1071), std::to_string(0x02000000 + 229));
    Strings notes = l[2].all(1000);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "");
    EXPECT_EQ(notes[1], std::string(254, 'a'));
}

TEST(DxfWriteLayer, PlotStyleHandles) {
    using namespace brivok_io::dxf_write;
    Drawing d;
    tables::Layer normal("A"), custom("B"), unknown("C");
    normal.plotStyle = " normal ";
    custom.plotStyle = "Heavy";
    unknown.plotStyle = "Light";
    d.layers = {normal, custom, unknown};
    W w(0x100);
    w.plot_style_handles = {{"NORMAL", "N1"}, {"HEAVY", "H1"}};
    Ctx ctx;
    Plan plan;
    ltype_layer_style_tables(w, d, ctx, plan);
    auto l = rows(w.tags, "LAYER");
    ASSERT_TRUE(l.empty());  // no TABLES section around them here
    Strings handles;
    for (const Rec& r : test::records(w.tags)) {
        if (r.type() == "LAYER") handles.push_back(*r.get(390));
    }
    EXPECT_EQ(handles, (Strings{"N1", "H1", "N1"}));
}

TEST(DxfWriteStyle, Records) {
    Drawing d;
    tables::TextStyle stroke;  // Standard on the built-in stroke font
    stroke.vertical = true;
    stroke.backwards = true;
    stroke.upsideDown = true;
    tables::TextStyle lower;
    lower.name = "Lower";
    lower.font = "brivok stroke";
    lower.oblique = kPi / 12;
    lower.annotative = true;
    lower.bigFont = "big.shx";
    d.text_styles = {stroke, lower};
    TagList t = write_tags(d);
    auto s = rows(t, "STYLE");
    ASSERT_EQ(s.size(), 2u);
    Strings a = s[0].shown();
    EXPECT_EQ(Strings(a.begin() + 5, a.end()),
              (Strings{"2 Standard", "70 4", "40 0.0", "41 1.0", "50 0.0", "71 6", "42 0.2", "3 txt", "4 ",
                       "1001 BRIVOK", "1000 FONT", "1000 Brivok Stroke"}));
    Strings b = s[1].shown();
    EXPECT_EQ(b[12], "3 brivok stroke");
    EXPECT_NEAR(std::stod(*s[1].get(50)), 15.0, 1e-12);
    EXPECT_EQ(Strings(b.begin() + 13, b.end()), (Strings{"4 big.shx", "1001 AcadAnnotative", "1000 AnnotativeData",
                                                          "1002 {", "1070 1", "1070 1", "1002 }"}));
}

TEST(DxfWriteViews, ViewsUcsAndAppids) {
    Drawing d;
    d.views = {tables::NamedView{"M", std::nullopt, std::nullopt, 1, 2, 3, std::numeric_limits<double>::infinity(),
                                 kPi / 2},
               tables::NamedView{"P", "*VIEW P", "Sheet", 1, 2, 3, 4, 0},
               tables::NamedView{"E", std::nullopt, "", 1, 2, 3, 4, 0}};
    d.ucss = {tables::Ucs{"U", {1, 2, 3}, {0, 1, 0}, {-1, 0, 0}}};
    TagList t = write_tags(d);
    auto v = rows(t, "VIEW");
    ASSERT_EQ(v.size(), 3u);
    Strings m = v[0].shown();
    EXPECT_EQ(Strings(m.begin() + 5, m.end()),
              (Strings{"2 M", "70 0", "40 3.0", "10 1.0", "20 2.0", "41 0.0", "11 0.0", "21 0.0", "31 1.0", "12 0.0",
                       "22 0.0", "32 0.0", "42 50.0", "43 0.0", "44 0.0", "50 90.0", "71 0", "281 0", "72 0"}));
    Strings p = v[1].shown();
    EXPECT_EQ(p[6], "70 1");
    EXPECT_EQ(Strings(p.end() - 5, p.end()),
              (Strings{"1001 BRIVOK", "1000 LAYERSTATE", "1000 *VIEW P", "1000 LAYOUT", "1000 Sheet"}));
    EXPECT_EQ(v[2].get(70), "1");
    EXPECT_EQ(v[2].get(1001), std::nullopt);

    Strings u = rows(t, "UCS").at(0).shown();
    EXPECT_EQ(Strings(u.begin() + 5, u.end()),
              (Strings{"2 U", "70 0", "10 1.0", "20 2.0", "30 3.0", "11 0.0", "21 1.0", "31 0.0", "12 -1.0", "22 0.0",
                       "32 0.0", "79 0", "146 0.0"}));

    Strings apps;
    for (const Rec& r : rows(t, "APPID")) apps.push_back(*r.get(2));
    EXPECT_EQ(apps, (Strings{"ACAD", "BRIVOK", "AcadAnnotative", "AcCmTransparency", "AcAecLayerStandard"}));
    TagList empty = write_tags(Drawing{});
    EXPECT_TRUE(rows(empty, "VIEW").empty());
    EXPECT_EQ(table(empty, "VIEW").at(0).get(70), "0");
}

TEST(DxfWriteDimstyle, StandardStyle) {
    Drawing d = Drawing::bare();
    TagList t = write_tags(d);
    Strings head = table(t, "DIMSTYLE").at(0).shown();
    EXPECT_EQ(Strings(head.end() - 3, head.end()), (Strings{"70 1", "100 AcDbDimStyleTable", "71 0"}));
    const Rec r = rows(t, "DIMSTYLE").at(0);
    EXPECT_TRUE(r.get(105).has_value());
    EXPECT_EQ(r.get(5), std::nullopt);
    EXPECT_EQ(r.get(2), "Standard");
    EXPECT_EQ(r.get(340), rows(t, "STYLE").at(0).get(5));
    // Empty texts and blank arrowhead names write nothing; equal extension values no DIMVARS.
    for (int code : {3, 4, 341, 342, 343, 344, 345, 173, 1001}) EXPECT_EQ(r.get(code), std::nullopt) << code;
    EXPECT_EQ(r.get(176), "0");
    EXPECT_EQ(r.get(278), "46");
    EXPECT_EQ(r.get(271), "4");
    EXPECT_EQ(r.get(41), "0.18");
    EXPECT_EQ(r.get(371), "-2");
    EXPECT_EQ(r.get(73), "1");
    EXPECT_EQ(r.get(289), "3");
    EXPECT_EQ(r.all(70), (Strings{"0"}));
    EXPECT_EQ(r.tags.back().code, 372);
}

TEST(DxfWriteDimstyle, ExtensionValuesAndArrowheads) {
    Drawing d = Drawing::bare();
    d.linetypes.push_back(tables::Linetype::simple("DASHED", "", {0.5, -0.25}));
    tables::DimStyle s;
    s.name = "Custom";
    s.jogAngle = 30;
    s.dimLinetype = " dashed ";
    s.extLinetype1 = "Missing";
    s.arrowBlock1 = "_Dot";
    s.dimLineColor = Color::by_layer();
    s.textColor = Color::index(3);
    s.post = "<> mm";
    s.annotative = true;
    s.decimalSeparator = ",";
    d.dim_styles.push_back(s);
    TagList t = write_tags(d);
    auto recs = rows(t, "DIMSTYLE");
    ASSERT_EQ(recs.size(), 2u);
    const Rec r = recs[1];
    EXPECT_EQ(r.get(3), "<> mm");
    EXPECT_EQ(r.get(50), std::nullopt);
    // The named arrowhead gets a generated block of its own name.
    bool found = false;
    for (const Rec& b : table(t, "BLOCK_RECORD"))
        if (b.get(2) == "_Dot") {
            EXPECT_EQ(r.get(343), b.get(5));
            found = true;
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(r.get(173), "1");
    EXPECT_EQ(r.get(176), "256");
    EXPECT_EQ(r.get(178), "3");
    EXPECT_EQ(r.get(278), "44");
    std::string dashed = *rows(t, "LTYPE").back().get(5);
    Strings tail = r.shown();
    auto at = std::find(tail.begin(), tail.end(), "1001 AcadAnnotative");
    ASSERT_NE(at, tail.end());
    ASSERT_EQ(tail.end() - at, 14);
    EXPECT_EQ(Strings(at + 6, tail.end()), (Strings{"1001 BRIVOK", "1000 DIMVARS", "1002 {", "1070 50",
                                                   "1040 0.5235987755982988", "1070 345", "1005 " + dashed,
                                                   "1002 }"}));
}

TEST(DxfWriteDimstyle, MetricDrawingWritesBothStyles) {
    TagList t = write_tags(Drawing::new_metric());
    Strings names;
    for (const Rec& r : rows(t, "DIMSTYLE")) names.push_back(*r.get(2));
    EXPECT_EQ(names, (Strings{"Standard", "ISO-25"}));
    EXPECT_EQ(rows(t, "DIMSTYLE")[1].get(41), "2.5");
}

}  // namespace
}  // namespace brivok_io::test

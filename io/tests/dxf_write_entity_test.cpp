/*
 * Writes single entities through the DXF entity writer and compares the resulting groups with
 * expected lists, group by group or at chosen codes. Each test builds an entity with make(),
 * passes it to one(), which runs the writer and hands back its tags, and then reads them whole,
 * past the head through body(), by code through group(), or split into records. Expected lists pin
 * order as well as values, so moving a group in the writer breaks them. The closing tests leave
 * entities aside for the most part and check degrees(), the conversion that decides how angles in
 * radians are spelled in degrees.
 */
#include "io/dxf_write/entity.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "io/tests/dxf_write_support.hpp"

namespace brivok_io::dxf_write {
namespace {

using namespace brivok_doc::entity;
using brivok_color::Color;
using brivok_doc::Drawing;
using brivok_geom::Vec3;
using test::make;
using test::show;
using Strings = std::vector<std::string>;
using T = EntityKind::Type;

// Angles go in as radians, and this is the double nearest pi, so kPi / 2 must come out as exactly
// 90.0 and kPi as 180.0 in the expected groups.
constexpr double kPi = 3.141592653589793;

// The groups of one entity written by itself, owned by the block record 1F.
TagList one(const Entity& e, bool paper = false, const Drawing& d = Drawing{}, W* writer = nullptr) {
    // Handles the writer has to make itself count up from 500 (hex), well away from the small
    // handles the tests give their entities, so an expected 5 500 shows that the writer supplied
    // it. A caller passes its own writer when it must be prepared first, as with
    // plot_style_handles.
    W own(0x500);
    W& w = writer != nullptr ? *writer : own;
    Ctx ctx;
    entity(w, d, e, "1F", paper, ctx);
    // The tags are moved out even when the writer belongs to the caller, so a passed writer serves
    // for one call; the plot style test makes a second one for its second entity.
    return std::move(w.tags);
}

// The groups after the head's subclass marker.
Strings body(const TagList& tags) {
    // Stops at the first 100 group other than AcDbEntity. For a plain line that is index 5 (0, 5,
    // 330, 100 AcDbEntity, 8, then 100 AcDbLine), and the body starts at index 6. Later markers,
    // such as AcDbArc after the circle part, stay in the body.
    std::size_t i = 0;
    while (i < tags.size() && !(tags[i].code == 100 && tags[i].text() != "AcDbEntity")) ++i;
    // Without a subclass marker i equals the size, and i + 1 would start the span past its end;
    // the clamp gives an empty body instead.
    return show(std::span<const Tag>(tags).subspan(std::min(i + 1, tags.size())));
}

// Gives the first group with the code only. Where a code repeats, as 50 does in a multiline text
// with columns, the later ones have to be checked through body().
std::optional<std::string> group(const TagList& tags, std::int32_t code) {
    for (const Tag& t : tags) {
        if (t.code == code) return t.value.as_str();
    }
    return std::nullopt;
}

// The handle 0x2A is written in upper-case hex without leading zeros, and the owner passed as "1F"
// goes into 330 as it stands.
TEST(DxfWriteEntity, PlainLine) {
    TagList t = one(make(0x2A, Line{{0, 0, 0}, {10, 0, 0}}));
    EXPECT_EQ(show(t), (Strings{"0 LINE", "5 2A", "330 1F", "100 AcDbEntity", "8 0", "100 AcDbLine", "10 0.0",
                                "20 0.0", "30 0.0", "11 10.0", "21 0.0", "31 0.0"}));
    TagList paper = one(make(0x2A, Line{}), true);
    // Index 4 is the place right after 0, 5, 330 and 100 AcDbEntity, so the paper space mark comes
    // before the layer, which moves on to index 5.
    EXPECT_EQ(show(paper[4]), "67 1");
}

// Properties at their defaults write nothing but the layer. Close to the default counts as default
// for the linetype scale (1 + 1e-13 is left out), whereas an empty linetype name is still written
// as an empty group 6.
TEST(DxfWriteEntity, CommonProperties) {
    // How the packed numbers arise: the colour 255, 0, 0 is 255 x 65536 = 16711680. Transparency
    // is 0x02000000 plus an opacity byte: 30 percent leaves 255 x 0.7 = 178.5, cut to 178, hence
    // 33554432 + 178 = 33554610. 95 percent gives the byte 25, the same as 90 percent would, so
    // the value is capped. By block is 0x01000000 alone. A lineweight of 250 comes out as 211, the
    // largest standard weight.
    struct Case {
        const char* name;
        void (*set)(Common&);
        Strings groups;  // the head's groups from 8 to the subclass marker, exclusive
    } cases[] = {
        {"by layer", [](Common&) {}, {"8 0"}},
        {"linetype BYLAYER", [](Common& c) { c.linetype = "BYLAYER"; }, {"8 0"}},
        {"linetype Continuous", [](Common& c) { c.linetype = "Continuous"; }, {"8 0", "6 Continuous"}},
        {"empty linetype", [](Common& c) { c.linetype = ""; }, {"8 0", "6 "}},
        {"true colour", [](Common& c) { c.color = Color::true_color({255, 0, 0}); }, {"8 0", "62 1", "420 16711680"}},
        {"by block", [](Common& c) { c.color = Color::by_block(); }, {"8 0", "62 0"}},
        {"index", [](Common& c) { c.color = Color::index(42); }, {"8 0", "62 42"}},
        {"lineweight 250", [](Common& c) { c.lineweight = Lineweight::mm100(250); }, {"8 0", "370 211"}},
        {"lineweight default", [](Common& c) { c.lineweight = Lineweight::default_weight(); }, {"8 0", "370 -3"}},
        {"lineweight by block", [](Common& c) { c.lineweight = Lineweight::by_block(); }, {"8 0", "370 -2"}},
        {"ltscale near 1", [](Common& c) { c.ltscale = 1.0 + 1e-13; }, {"8 0"}},
        {"ltscale 0.5", [](Common& c) { c.ltscale = 0.5; }, {"8 0", "48 0.5"}},
        {"invisible", [](Common& c) { c.visible = false; }, {"8 0", "60 1"}},
        {"transparency 30", [](Common& c) { c.transparency = Transparency::percent(30); }, {"8 0", "440 33554610"}},
        {"transparency 0", [](Common& c) { c.transparency = Transparency::percent(0); }, {"8 0", "440 33554687"}},
        {"transparency 95", [](Common& c) { c.transparency = Transparency::percent(95); }, {"8 0", "440 33554457"}},
        {"transparency by block", [](Common& c) { c.transparency = Transparency::by_block(); },
         {"8 0", "440 16777216"}},
        {"plot style without map", [](Common& c) { c.plotStyle = "Normal"; }, {"8 0"}},
        {"plot style by block", [](Common& c) { c.plotStyle = " byblock "; }, {"8 0", "380 1"}},
    };
    // A fresh Common for each case keeps one case's property from showing up in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Common common;
        c.set(common);
        TagList t = one(make(1, Point{}, common));
        // Skips the type, handle, owner and AcDbEntity marker, which the properties under test
        // don't affect.
        Strings head = show(std::span<const Tag>(t).subspan(4, t.size() - 4));
        // Cutting the list to the expected length would hide an extra group written after the
        // expected ones; the check that AcDbPoint follows at once is what catches it.
        head.resize(c.groups.size());
        EXPECT_EQ(head, c.groups);
        EXPECT_EQ(show(t[4 + c.groups.size()]), "100 AcDbPoint");
    }
}

// The map is keyed by upper-case names, so "  heavy " must be trimmed and raised to HEAVY before
// the lookup. A name the map lacks, like "light", writes no 390 at all rather than a reference to
// nothing.
TEST(DxfWriteEntity, PlotStyleFoundTrimmedAndUpperCased) {
    Common c;
    c.plotStyle = "  heavy ";
    W w(0x500);
    w.plot_style_handles["HEAVY"] = "7A";
    TagList t = one(make(1, Line{}, c), false, Drawing{}, &w);
    EXPECT_EQ(group(t, 390), "7A");
    c.plotStyle = "light";
    W w2(0x500);
    w2.plot_style_handles["HEAVY"] = "7A";
    EXPECT_EQ(group(one(make(1, Line{}, c), false, Drawing{}, &w2), 390), std::nullopt);
}

// An Unknown entity leaves the tag list empty although it has a handle and a type name. Handle
// zero means none was given, so the record takes the writer's next one, 500.
TEST(DxfWriteEntity, UnknownWritesNothingAndHandleZeroGetsOne) {
    Unknown u;
    u.dxf_type = "MYENT";
    EXPECT_TRUE(one(make(7, u)).empty());
    TagList t = one(make(0, Line{}));
    EXPECT_EQ(show(t[1]), "5 500");
}

TEST(DxfWriteEntity, Curves) {
    // The same thickness is used for line and point because its place differs: 39 goes before a
    // line's coordinates but after a point's.
    Common thick;
    thick.thickness = 2;
    // Point angles are turned into degrees, while the ellipse's start and end parameters stay in
    // radians, so kPi appears there with all its digits.
    struct Case {
        const char* name;
        Entity e;
        Strings body;
    } cases[] = {
        {"line with thickness", make(1, Line{{1, 2, 3}, {4, 5, 6}}, thick),
         {"39 2.0", "10 1.0", "20 2.0", "30 3.0", "11 4.0", "21 5.0", "31 6.0"}},
        {"point with angle", make(1, Point{{1, 2, 0}, kPi / 2}, thick),
         {"10 1.0", "20 2.0", "30 0.0", "39 2.0", "50 90.0"}},
        {"circle", make(1, Circle{{1, 2, 0}, 3}), {"10 1.0", "20 2.0", "30 0.0", "40 3.0"}},
        {"ray", make(1, EntityKind::of<T::Ray>(RayLine{{1, 0, 0}, {0, 1, 0}})),
         {"10 1.0", "20 0.0", "30 0.0", "11 0.0", "21 1.0", "31 0.0"}},
        {"ellipse", make(1, Ellipse{{0, 0, 0}, {2, 0, 0}, 0.5, 0, kPi}),
         {"10 0.0", "20 0.0", "30 0.0", "11 2.0", "21 0.0", "31 0.0", "40 0.5", "41 0.0",
          "42 3.141592653589793"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(body(one(c.e)), c.body);
    }
}

// An end angle smaller than the start is kept, 270 to 90, since the arc runs through zero. Nor is
// a value past a full turn folded back: 7 radians is written as about 401.07 degrees, not 41.07.
TEST(DxfWriteEntity, ArcAnglesAreNotNormalised) {
    TagList t = one(make(1, Arc{{0, 0, 0}, 1, 3 * kPi / 2, kPi / 2}));
    EXPECT_EQ(body(t), (Strings{"10 0.0", "20 0.0", "30 0.0", "40 1.0", "100 AcDbArc", "50 270.0", "51 90.0"}));
    EXPECT_GT(std::stod(*group(one(make(1, Arc{{0, 0, 0}, 1, 0, 7})), 51)), 401.07);
}

// A vertex with no bulge or width writes its point alone; if one of its widths is set, both 40 and
// 41 are written, as the second vertex shows with 0.0 and 0.5. A negative constant width counts as
// none. Group 70 is 128 for plinegen and 1 for closed.
TEST(DxfWriteEntity, LightweightPolyline) {
    LwPolyline p;
    p.vertices = {{{0, 0}, 0, 0, 0}, {{1, 0}, 0.5, 0, 0.5}};
    p.plinegen = true;
    p.const_width = -1;
    EXPECT_EQ(body(one(make(1, p))),
              (Strings{"90 2", "70 128", "10 0.0", "20 0.0", "10 1.0", "20 0.0", "40 0.0", "41 0.5", "42 0.5"}));
    p.closed = true;
    p.plinegen = false;
    p.const_width = 0.25;
    p.elevation = 3;
    Strings closed = body(one(make(1, p)));
    EXPECT_EQ(Strings(closed.begin(), closed.begin() + 4), (Strings{"90 2", "70 1", "43 0.25", "38 3.0"}));
}

// Three vertices take 500 to 502 and SEQEND takes 503. They all name the polyline 2A as owner and
// repeat its layer. Group 70 is 9: 8 for a 3D polyline plus 1 for closed.
TEST(DxfWriteEntity, Polyline3dWritesVerticesAndSeqendOnConsecutiveHandles) {
    Common c;
    c.layer = "L";
    TagList t = one(make(0x2A, Polyline3d{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true}, c));
    auto recs = test::records(t);
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(recs[0].get(70), "9");
    EXPECT_EQ(recs[0].get(66), "1");
    EXPECT_EQ(recs[1].shown(), (Strings{"0 VERTEX", "5 500", "330 2A", "100 AcDbEntity", "8 L", "100 AcDbVertex",
                                        "100 AcDb3dPolylineVertex", "10 0.0", "20 0.0", "30 0.0", "70 32"}));
    EXPECT_EQ(recs[3].get(5), "502");
    EXPECT_EQ(recs[4].shown(), (Strings{"0 SEQEND", "5 503", "330 2A", "100 AcDbEntity", "8 L"}));
    // A polyline without vertices still writes its header and the SEQEND that ends the run, hence
    // two records.
    EXPECT_EQ(test::records(one(make(1, Polyline3d{}))).size(), 2u);
}

// Group 70 adds up bits: 1 closed, 2 periodic, 4 rational, 8 planar. Closed alone does not make a
// spline periodic: knots repeated at the ends, or no knots, give 9, while the evenly running 0 to
// 5 give 8 + 2 + 1 = 11, and weights raise that to 15.
TEST(DxfWriteEntity, SplineFlags) {
    brivok_geom::Spline s;
    s.degree = 2;
    s.control = {{0, 0}, {1, 1}, {2, 0}};
    s.knots = {0, 0, 0, 1, 1, 1};
    struct Case {
        bool closed;
        std::vector<double> knots, weights;
        const char* flags;
    } cases[] = {
        {false, {0, 0, 0, 1, 1, 1}, {}, "8"},
        {true, {0, 0, 0, 1, 1, 1}, {}, "9"},
        {true, {}, {}, "9"},
        {true, {0, 1, 2, 3, 4, 5}, {}, "11"},
        {true, {0, 1, 2, 3, 4, 5}, {1, 2, 1}, "15"},
        {false, {0, 0, 0, 1, 1, 1}, {1, 2, 1}, "12"},
        {true, {0, 0, 0, 1, 1, 1}, {1, 2, 1}, "13"},
    };
    for (const Case& c : cases) {
        // All three fields are set for every case, because s is shared and would otherwise keep
        // the previous case's knots or weights.
        s.closed = c.closed;
        s.knots = c.knots;
        s.weights = c.weights;
        EXPECT_EQ(group(one(make(1, EntityKind::of<T::Spline>(s))), 70), c.flags);
    }
    // A cubic of fit points whose knots are their running chord lengths, two control points more
    // than fit points: the form files keep a spline of fit points in, flagged 1024 and 32.
    brivok_geom::Spline f;
    // Both chords are 5 long (3-4-5 triangles), so the running lengths are 0, 5 and 10, the
    // distinct values in the knots below. The expected 1064 is 1024 + 32 + 8.
    f.fit = {{0, 0}, {3, 4}, {6, 0}};
    f.control = {{0, 0}, {1, 2}, {3, 5}, {5, 2}, {6, 0}};
    f.knots = {0, 0, 0, 0, 5, 10, 10, 10, 10};
    EXPECT_EQ(group(one(make(1, EntityKind::of<T::Spline>(f))), 70), "1064");
    f.knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};  // the same knots over 0..1: another curve's form
    EXPECT_EQ(group(one(make(1, EntityKind::of<T::Spline>(f))), 70), "8");
}

TEST(DxfWriteEntity, SplineFitDataAndWeights) {
    brivok_geom::Spline s;
    s.degree = 2;
    s.control = {{0, 0}, {1, 1}, {2, 0}};
    s.knots = {0, 0, 0, 1, 1, 1};
    // One weight fewer than there are control points: the writer must stop at the end of the
    // weights, not read beyond it.
    s.weights = {1, 0.5};
    // A start tangent belongs to the fit data, so without fit points neither it (12) nor the fit
    // tolerance (44) may be written.
    s.fit_opts.start_tangent = brivok_geom::Vec2{1, 0};
    Strings no_fit = body(one(make(1, EntityKind::of<T::Spline>(s))));
    EXPECT_EQ(std::count(no_fit.begin(), no_fit.end(), "44 0.0"), 0);
    EXPECT_EQ(std::count_if(no_fit.begin(), no_fit.end(), [](auto& g) { return g.starts_with("12 "); }), 0);
    // The weights follow the first two control points only.
    EXPECT_EQ(Strings(no_fit.end() - 11, no_fit.end()),
              (Strings{"10 0.0", "20 0.0", "30 0.0", "41 1.0", "10 1.0", "20 1.0", "30 0.0", "41 0.5", "10 2.0",
                       "20 0.0", "30 0.0"}));
    // With fit points present, their count and the three tolerances come before the first knot,
    // and the points themselves close the record.
    s.fit = {{0, 0}, {2, 0}};
    s.fit_opts.start_tangent.reset();
    s.fit_opts.tolerance = 0.01;
    Strings fit = body(one(make(1, EntityKind::of<T::Spline>(s))));
    EXPECT_EQ(Strings(fit.begin() + 4, fit.begin() + 9), (Strings{"74 2", "42 0.0000000001", "43 0.0000000001",
                                                                     "44 0.01", "40 0.0"}));
    EXPECT_EQ(fit.back(), "31 0.0");
}

TEST(DxfWriteEntity, Helix) {
    Helix h;
    h.center = {1, 2, 3};
    h.baseRadius = 2;
    h.height = 6;
    h.turns = 3;
    h.startAngle = kPi;
    TagList t = one(make(1, h));
    // The helix record carries a spline first, so its control point count must match what
    // spline3() gives for the same helix.
    auto [spline, zs] = h.spline3();
    EXPECT_EQ(group(t, 73), std::to_string(spline.control.size()));
    Strings b = body(t);
    auto marker = std::find(b.begin(), b.end(), "100 AcDbHelix");
    ASSERT_NE(marker, b.end());
    // The start point lies at the start angle on the base circle: x is 1 - 2 = -1, and y is 2 + 2
    // sin(pi), which in doubles is a hair above 2. Group 42 is the rise per turn, 6 / 3 = 2.
    Strings tail(marker + 1, b.end());
    EXPECT_EQ(tail, (Strings{"90 29", "91 63", "10 1.0", "20 2.0", "30 3.0", "11 -1.0", "21 2.0000000000000004", "31 3.0",
                             "12 0.0", "22 0.0", "32 1.0", "40 2.0", "41 3.0", "42 2.0", "290 1", "280 1",
                             // The values the groups give only to within rounding, exact.
                             "1001 BRIVOK", "1000 HELIX", "1040 3.141592653589793", "1040 1.0", "1040 6.0"}));
    // No turns would mean dividing the height by zero; the rise per turn is written as 0.0
    // instead. It is the eighth group from the end.
    h.turns = 0;
    Strings flat = body(one(make(1, h)));
    EXPECT_EQ(flat[flat.size() - 8], "42 0.0");
}

Text plain_text() {
    Text t;
    t.insert = {1, 2, 0};
    t.height = 0.5;
    t.value = "Hi";
    t.style = "Standard";
    return t;
}

// The second AcDbText marker is written even when no vertical alignment follows it. Rotation,
// width factor and alignment groups appear only once they differ from their defaults.
TEST(DxfWriteEntity, TextGroups) {
    EXPECT_EQ(body(one(make(1, plain_text()))), (Strings{"10 1.0", "20 2.0", "30 0.0", "40 0.5", "1 Hi",
                                                        "7 Standard", "100 AcDbText"}));
    Text t = plain_text();
    t.widthFactor = 0.8;
    t.rotation = kPi / 2;
    t.halign = HAlign::Right;
    t.valign = VAlign::Middle;
    t.alignPt = Vec3{5, 2, 0};
    EXPECT_EQ(body(one(make(1, t))),
              (Strings{"10 1.0", "20 2.0", "30 0.0", "40 0.5", "1 Hi", "50 90.0", "41 0.8", "7 Standard", "72 2",
                       "11 5.0", "21 2.0", "31 0.0", "100 AcDbText", "73 2"}));
}

// The flags add up, 1 for invisible and 2 for constant, and the empty prompt is still written as
// group 3.
TEST(DxfWriteEntity, AttributeDefinition) {
    Attrib a;
    a.tag = "NUM";
    a.text = plain_text();
    a.invisible = true;
    a.constant = true;
    Strings b = body(one(make(1, EntityKind::of<T::AttDef>(a))));
    EXPECT_EQ(Strings(b.end() - 4, b.end()), (Strings{"100 AcDbAttributeDefinition", "3 ", "2 NUM", "70 3"}));
}

TEST(DxfWriteEntity, MTextContentsInPiecesOf250Characters) {
    MText m;
    m.contents = std::string(599, 'a') + "\t";  // 601 characters once the tab is "^I"
    TagList t = one(make(1, m));
    Strings codes;
    std::vector<std::size_t> lengths;
    // Full pieces go out as group 3 and the remainder as group 1, which comes last. Sizes are in
    // bytes, equal to characters here because the text is ASCII.
    for (const Tag& g : t) {
        if (g.code == 3 || g.code == 1) {
            codes.push_back(std::to_string(g.code));
            lengths.push_back(g.text().size());
        }
    }
    EXPECT_EQ(codes, (Strings{"3", "3", "1"}));
    EXPECT_EQ(lengths, (std::vector<std::size_t>{250, 250, 101}));

    m.contents = std::string(248, 'a') + "\xc3\xa9\xc3\xa9";  // 250 characters, 252 bytes
    TagList exact = one(make(1, m));
    // The limit counts characters, not UTF-8 bytes, so these 252 bytes stay in a single group 1.
    // Splitting by bytes could also cut a two-byte character in half.
    EXPECT_EQ(group(exact, 3), std::nullopt);
    EXPECT_EQ(group(exact, 1)->size(), 252u);
    m.contents.clear();
    EXPECT_EQ(group(one(make(1, m)), 1), "");
}

// Code 50 has two meanings told apart by position: the rotation, 180.0, comes before the column
// groups, and one height for each of the two columns ends the list. Group 48 repeats the text's
// own width from 41.
TEST(DxfWriteEntity, MTextGroups) {
    MText m;
    m.insert = {1, 2, 0};
    m.height = 0.25;
    m.width = 4;
    m.attach = 5;
    m.style = "S";
    m.contents = "x";
    m.lineSpacingExact = true;
    m.lineSpacing = 1.5;
    m.rotation = kPi;
    MTextColumns c;
    c.count = 2;
    c.height = 1;
    m.columns = c;
    EXPECT_EQ(body(one(make(1, m))),
              (Strings{"10 1.0", "20 2.0", "30 0.0", "40 0.25", "41 4.0", "71 5", "72 1", "1 x", "7 S", "50 180.0",
                       "73 2", "44 1.5", "75 1", "76 2", "78 0", "79 0", "48 4.0", "49 0.0", "50 1.0", "50 1.0"}));
}

Insert door_ref() {
    Insert ins;
    ins.block = "Door";
    ins.insert = {1, 2, 0};
    return ins;
}

// The grid groups are written as a set as soon as either count exceeds one, so a single column is
// still spelled out beside three rows. With 1 by 1 the spacings are dropped although they are set,
// which leaves the eight groups of a plain reference.
TEST(DxfWriteEntity, BlockReferenceWithoutAttributes) {
    EXPECT_EQ(body(one(make(1, door_ref()))),
              (Strings{"2 Door", "10 1.0", "20 2.0", "30 0.0", "41 1.0", "42 1.0", "43 1.0", "50 0.0"}));
    Insert grid = door_ref();
    grid.cols = 1;
    grid.rows = 3;
    grid.colSpacing = 2;
    grid.rowSpacing = 4;
    Strings b = body(one(make(1, grid)));
    EXPECT_EQ(Strings(b.end() - 4, b.end()), (Strings{"70 1", "71 3", "44 2.0", "45 4.0"}));
    grid.rows = 1;
    EXPECT_EQ(body(one(make(1, grid))).size(), 8u);
}

// Attributes are written against the matching definition in the block, here red and DASHED. Since
// num is ByLayer instead, it must say so with 6 ByLayer and 62 256, groups an ordinary ByLayer
// entity leaves out. The attributes take handles 500 to 502, and SEQEND takes 503.
TEST(DxfWriteEntity, BlockReferenceAttributes) {
    Drawing d;
    auto block = std::make_shared<brivok_doc::tables::Block>("Door");
    Attrib def;
    def.tag = "NUM";
    Common red;
    red.color = Color::index(1);
    red.linetype = "DASHED";
    (void)block->entities.push(make(0x10, EntityKind::of<T::AttDef>(def), red));
    d.blocks.emplace("Door", block);

    Insert ins = door_ref();
    Attrib a;
    a.tag = "num";  // matches NUM ignoring case
    a.text = plain_text();
    a.props.color = Color::by_layer();
    a.props.linetype = "ByLayer";
    Attrib other;
    other.tag = "NOTE";
    other.text = plain_text();
    other.invisible = true;
    // An attribute that holds layer 0 itself (as a file can) keeps it; the others follow the
    // reference, as their definitions' layer 0 does.
    Attrib zero = other;
    zero.tag = "ZERO";
    zero.props.layer = "0";
    ins.attribs = {a, other, zero};
    Common on_w;
    on_w.layer = "W";
    TagList t = one(make(0x2A, ins, on_w), false, d);
    auto recs = test::records(t);
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(recs[0].get(66), "1");
    Strings first = recs[1].shown();
    EXPECT_EQ(Strings(first.begin(), first.begin() + 9),
              (Strings{"0 ATTRIB", "5 500", "330 2A", "100 AcDbEntity", "8 W", "6 ByLayer", "62 256", "100 AcDbText",
                       "10 1.0"}));
    EXPECT_EQ(Strings(first.end() - 3, first.end()), (Strings{"100 AcDbAttribute", "2 num", "70 0"}));
    // Against default base properties a ByLayer attribute writes no linetype, colour or weight.
    Strings second = recs[2].shown();
    EXPECT_EQ(Strings(second.begin(), second.begin() + 7),
              (Strings{"0 ATTRIB", "5 501", "330 2A", "100 AcDbEntity", "8 W", "100 AcDbText", "10 1.0"}));
    EXPECT_EQ(second.back(), "70 1");
    EXPECT_EQ(recs[3].get(8), "0");
    EXPECT_EQ(recs[4].shown(), (Strings{"0 SEQEND", "5 503", "330 2A", "100 AcDbEntity", "8 W"}));
}

}  // namespace
}  // namespace brivok_io::dxf_write

namespace brivok_io::dxf_write {
namespace {

// An angle read in degrees is written back as the decimal it was read as; any other angle gets a
// short decimal only when that reads back to the same radians, else the full form as before.
TEST(DxfWriteEntity, AnglesReadInDegreesAreWrittenAsTheSameDecimal) {
    // 127.1333148556879 (from a real file) and 250 share their radians with a longer neighbour.
    for (const double deg : {250.0, 33.3, 0.1, 359.99, 1e-7, 123.456789012345, 45.0, -90.0, 270.0,
                             127.1333148556879, 17.43869723610756, 4.756813724923526, 89.99999999999999}) {
        const double rad = deg * kRadPerDeg;
        EXPECT_EQ(degrees(rad), deg) << deg;
    }
    // Every decimal of up to 15 digits, the form people type, comes back as itself.
    std::mt19937_64 gen(81);
    // Mantissas of 15 digits are below 2^53 and 10^22 is the largest power of ten a double holds
    // exactly, so each quotient is the double nearest the decimal it stands for. Scales from 10 to
    // 22 keep the angles under 100000 degrees.
    std::uniform_int_distribution<std::int64_t> mantissa(-999999999999999, 999999999999999);
    std::uniform_int_distribution<int> scale(10, 22);
    for (int i = 0; i < 20000; ++i) {
        const double deg = static_cast<double>(mantissa(gen)) / std::pow(10.0, scale(gen));
        // The formatted texts are compared, since the decimal in the file is what must survive.
        EXPECT_EQ(brivok_dxf::format_real(degrees(deg * kRadPerDeg)), brivok_dxf::format_real(deg)) << deg;
    }
    for (const double rad : {1.0, 0.1, 2.5, 1e-300, 3.141592653589793}) {
        const double d = degrees(rad);
        // Either the degrees read back to the same radians, or they are the plain product, the
        // fallback when no such degrees are found.
        EXPECT_TRUE(d * kRadPerDeg == rad || d == rad * kDegPerRad) << rad;
    }
    // Radians that no short decimal gives (one below 42.877566 x pi/180) get the longer
    // neighbour that gives them exactly, not the short form that reads back as other radians:
    // a drawing read from DWG and saved again keeps its angles to the bit.
    const double off = std::nextafter(42.877566 * kRadPerDeg, 0.0);
    EXPECT_EQ(degrees(off) * kRadPerDeg, off);
    EXPECT_NE(brivok_dxf::format_real(degrees(off)), "42.877566");
    // The same for an angle of a real drawing that a shorter text would move.
    EXPECT_EQ(degrees(161.43070828405757 * kRadPerDeg), 161.43070828405757);
    // Through the arc writer: 250 stays 250.
    const TagList t = one(make(0x2B, Arc{{0, 0, 0}, 1.0, 10.5 * kRadPerDeg, 250.0 * kRadPerDeg}));
    EXPECT_EQ(group(t, 50), "10.5");
    EXPECT_EQ(group(t, 51), "250.0");
}

// The angle is the fewest-digit double among `full` and its 8 neighbours each way that reads
// back as the radians, whichever way it is found: here by trying them all, for angles typed short,
// computed ones, signed zeros, tiny and huge ones and arbitrary bit patterns.
TEST(DxfWriteEntity, AnglesTakeTheShortestNeighbourThatReadsBack) {
    // Scientific form without a precision is the shortest text that reads back as the same double,
    // so its length ranks candidates by digits and not by trailing or leading zeros. 32 characters
    // are enough, as the longest double needs 24.
    auto length = [](double v) {
        char buf[32];
        return std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr - buf;
    };
    auto searched = [&](double rad) {
        const double full = rad * kDegPerRad;
        // Huge radians overflow to infinity when turned into degrees; there are no useful
        // neighbours then, and the infinity itself is the expected answer.
        if (!std::isfinite(full)) return full;
        double best = full;
        // If the plain product does not read back, its length counts as the maximum, so whichever
        // neighbour does read back beats it. If none does, the product stays the answer.
        auto best_len = full * kRadPerDeg == rad ? length(full) : std::numeric_limits<std::ptrdiff_t>::max();
        double below = full, above = full;
        for (int i = 0; i < 8; ++i) {
            below = std::nextafter(below, -HUGE_VAL);
            above = std::nextafter(above, HUGE_VAL);
            // Candidates come nearest first, the lower before the upper, and only a strictly
            // shorter one replaces the best. Equal lengths therefore go to the nearer one, and
            // degrees() must break ties the same way.
            for (const double c : {below, above})
                if (c * kRadPerDeg == rad && length(c) < best_len) {
                    best = c;
                    best_len = length(c);
                }
        }
        return best;
    };
    // Besides signed zeros and the smallest subnormals, the list has degrees at 1e-99, where the
    // neighbours just below need a three-digit exponent and so a longer text.
    std::vector<double> rads = {0.0, -0.0, 5e-324, -5e-324, 1e-300, 1e-99 * kRadPerDeg, 1.0000000000001e-99 * kRadPerDeg,
                                9.9e98 * kRadPerDeg, 1e99 * kRadPerDeg, 1e300, 0.5, 3.141592653589793, -1.5707963267948966};
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> turn(-7.0, 7.0);
    for (int digits = 1; digits <= 17; ++digits) {
        // Degrees typed with this many digits, and a few steps off them.
        std::uniform_int_distribution<std::int64_t> mantissa(1, static_cast<std::int64_t>(std::pow(10.0, std::min(digits, 16))));
        for (int i = 0; i < 300; ++i) {
            // The integer division puts about half the digits after the point: with five digits,
            // 12345 / 10^2 is 123.45.
            const double deg = static_cast<double>(mantissa(gen)) / std::pow(10.0, digits / 2);
            const double rad = deg * kRadPerDeg;
            rads.push_back(rad);
            rads.push_back(std::nextafter(rad, 0.0));
            rads.push_back(std::nextafter(std::nextafter(rad, HUGE_VAL), HUGE_VAL));
            // Degrees a few steps off the typed ones, spelled in more digits.
            double off = deg;
            // The assignment inside the call carries off along, so the six values are one to six
            // steps below the typed degrees.
            for (int k = 0; k < 6; ++k) rads.push_back((off = std::nextafter(off, -HUGE_VAL)) * kRadPerDeg);
        }
    }
    for (int i = 0; i < 3000; ++i) rads.push_back(turn(gen));
    // Subnormal degrees, where a double's steps are no longer a fixed part of its size.
    for (int i = 1; i < 3000; ++i) rads.push_back(i * 5e-324 * 37);
    for (int i = 0; i < 3000; ++i) {
        // Reinterpreting random bits reaches every exponent, unlike a uniform range. NaN and
        // infinity are skipped as inputs, though finite values may still overflow in degrees.
        const double bits = std::bit_cast<double>(gen());
        if (std::isfinite(bits)) rads.push_back(bits);
    }
    for (const double rad : rads) {
        const double want = searched(rad);
        // Comparing bits tells -0.0 from 0.0, which == would treat as equal.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(degrees(rad)), std::bit_cast<std::uint64_t>(want)) << rad;
    }
}

}  // namespace
}  // namespace brivok_io::dxf_write

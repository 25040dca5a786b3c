// Multilines in DXF: the style plan and MLINESTYLE objects, the MLINE groups with their element
// parameters, and the multiline read back and bound to its style.
#include <cmath>

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "dxf/tag_reader.hpp"
#include "io/dxf_ext/mline.hpp"
#include "io/tests/dxf_read_support.hpp"

namespace {

using namespace dxf_test;
namespace dl = brivok_io::dxf_mline;
namespace entity = brivok_doc::entity;
namespace ml = brivok_doc::entity::mline;
using brivok_color::Color;
using brivok_doc::Handle;
using brivok_dxf::Tag;
using brivok_dxf::TagList;
using brivok_geom::Vec2;
using Type = entity::EntityKind::Type;

// The style is only renamed after make has copied in the default definition, so the multiline
// keeps the two default elements at 0.5 and -0.5 whatever name it is given. With scale 1.0 and
// Zero justification those offsets reach the file unchanged, which the expected numbers below
// depend on.
ml::MLine two_vertex(std::string style = "STANDARD") {
    const std::vector<Vec2> pts{{0, 0}, {10, 0}};
    ml::MLine m = ml::MLine::make(ml::MLineStyle{}, pts, false, ml::MLineJust::Zero, 1.0);
    m.style = std::move(style);
    return m;
}

// The result of from_file is dereferenced unchecked, so h has to be a number it accepts as a
// handle.
entity::Entity ent(std::uint64_t h, ml::MLine m) { return {*Handle::from_file(h), {}, entity::EntityKind(std::move(m))}; }

// Follows one plan from names to handles to tags. Handles are given out in order from 0x40: 40 to
// the dictionary, then 41, 42 and 43 to STANDARD, Wide and pipe. Every later index and handle in
// the test rests on that order.
TEST(DxfMLine, PlanAndObjects) {
    ml::MLineStyle wide;
    // The blanks around the name are trimmed by the plan; the multiline c asks for the same style
    // as "wide", so it must not add another.
    wide.name = " Wide ";
    wide.fill = Color::by_block();
    wide.elements = {{1.0, Color::index(1), ""}, {-1.0, {}, "Dashed"}};
    wide.startCaps.angle = NAN;
    // No listed style has this name, so the plan has to build one from the multiline's own
    // definition. The trailing blank and the letter case do not make it differ from "PIPE" in b,
    // and the first spelling met, trimmed, becomes the name.
    ml::MLine missing = two_vertex("pipe ");
    missing.def.elements[0].linetype = "ByLayer";
    const entity::Entity a = ent(0x100, missing);
    const entity::Entity b = ent(0x101, two_vertex("PIPE"));
    const entity::Entity c = ent(0x102, two_vertex("wide"));
    const std::vector<const entity::Entity*> all{&a, &b, &c};
    const std::vector<ml::MLineStyle> styles{wide};
    const dl::Plan p = dl::plan(styles, all, counter(0x40));
    ASSERT_EQ(p.styles.size(), 3u);  // STANDARD first, Wide, then one PIPE for both multilines
    EXPECT_EQ(p.dictionary, "40");
    EXPECT_EQ(p.styles[0].first.name, "STANDARD");
    EXPECT_EQ(p.styles[1].first.name, "Wide");
    EXPECT_EQ(p.styles[2].first.name, "pipe");
    // The lookup ignores letter case. An empty or unknown name gets the handle of STANDARD, so a
    // written multiline still refers to a style that exists.
    EXPECT_EQ(p.handle("PIPE"), "43");
    EXPECT_EQ(p.handle(""), "41");
    EXPECT_EQ(p.handle("nothing"), "41");

    const auto s = strs(dl::objects(p, "C"));
    // Eleven tags make up the dictionary, with one pair of 3 and 350 per style in plan order; the
    // twelfth opens the first style. "C" is the handle of the dictionary's owner.
    const std::vector<std::string> dict{"0 DICTIONARY", "5 40",     "330 C", "100 AcDbDictionary", "281 1",
                                        "3 STANDARD",   "350 41",   "3 Wide", "350 42",            "3 pipe",
                                        "350 43",       "0 MLINESTYLE"};
    EXPECT_EQ(std::vector<std::string>(s.begin(), s.begin() + 12), dict);
    // STANDARD: no fill, square caps, two elements at +-0.5 on BYLAYER.
    const std::vector<std::string> standard{"5 41",     "102 {ACAD_REACTORS", "330 40",  "102 }",      "330 40",
                                            "100 AcDbMlineStyle", "2 STANDARD", "70 0", "3 ",   "62 256",
                                            "51 90.0",  "52 90.0",           "71 2",    "49 0.5",     "62 256",
                                            "6 BYLAYER", "49 -0.5",          "62 256",  "6 BYLAYER"};
    // The slice of 19 tags leaves out the 0 MLINESTYLE on either side: tag 11 opens STANDARD and
    // tag 31 opens Wide, so Wide's own tags begin at 32.
    EXPECT_EQ(std::vector<std::string>(s.begin() + 12, s.begin() + 31), standard);
    // Wide: ByBlock fill sets bit 1 and writes 62 0; NaN angle 0.0; colours and linetypes.
    const std::vector<std::string> w(s.begin() + 32, s.begin() + 51);
    EXPECT_EQ(w[7], "70 1");
    EXPECT_EQ(w[9], "62 0");
    EXPECT_EQ(w[10], "51 0.0");
    EXPECT_EQ(w[14], "62 1");
    // The first element of Wide has an empty linetype name, and that is written as BYLAYER instead
    // of an empty string.
    EXPECT_EQ(w[15], "6 BYLAYER");
    EXPECT_EQ(w[18], "6 Dashed");
}

// Checks the 41 lists in both directions. A list holds the element's offset, then the distance
// where the line starts to show, then in turn where a gap begins and where it ends.
TEST(DxfMLine, ElementParametersAndCuts) {
    ml::MLine m = two_vertex();
    auto s = strs(dl::entity_tags(m, "41"));
    EXPECT_EQ(s[0], "2 STANDARD");
    EXPECT_EQ(s[1], "340 41");
    EXPECT_EQ(s[5], "72 2");
    EXPECT_EQ(s[6], "73 2");
    // Returns the 41 values that follow the nth group 74, counted from 0. Elements run inside
    // vertices, so with two elements 0 and 1 belong to the first vertex, and 2 is the first
    // element of the second vertex. A run stops at the first group that is not 41.
    auto params = [&](const std::vector<std::string>& g, std::size_t nth) {
        std::vector<std::string> out;
        std::size_t seen = 0;
        for (std::size_t i = 0; i < g.size(); ++i) {
            if (!g[i].starts_with("74 ")) continue;
            if (seen++ != nth) continue;
            for (std::size_t j = i + 1; j < g.size() && g[j].starts_with("41 "); ++j) out.push_back(g[j].substr(3));
        }
        return out;
    };
    // Without cuts the element is visible from 0 to the segment's end: [first, 0.0] everywhere.
    EXPECT_EQ(params(s, 0), (std::vector<std::string>{"0.5", "0.0"}));
    EXPECT_EQ(params(s, 2), (std::vector<std::string>{"0.5", "0.0"}));

    struct Case {
        double a, b;
        std::vector<std::string> written;
        std::pair<double, double> back;
    };
    // The segment is 10 long. A gap from 0 to 3 needs no pair of its own: the line just starts at
    // 3. A gap from 0 to 10 starts it at the very end, so nothing shows. A gap from 8 to 10 is
    // left open after 8.0, and since the list holds no end for it, it reads back as 8 to 1e12.
    for (const Case& c : std::vector<Case>{{0, 10, {"0.5", "10.0"}, {0, 10}},
                                           {1, 2, {"0.5", "0.0", "1.0", "2.0"}, {1, 2}},
                                           {0, 3, {"0.5", "3.0"}, {0, 3}},
                                           {8, 10, {"0.5", "0.0", "8.0"}, {8, 1e12}}}) {
        ml::MLine cut = two_vertex();
        cut.vertices[0].cuts = {{0, c.a, c.b}};
        const TagList tags = dl::entity_tags(cut, "41");
        EXPECT_EQ(params(strs(tags), 0), c.written) << c.a;
        const ml::MLine back = dl::read_entity(through_text(tags));
        ASSERT_EQ(back.vertices.size(), 2u);
        ASSERT_EQ(back.vertices[0].cuts.size(), 1u) << c.a;
        EXPECT_EQ(back.vertices[0].cuts[0].element, 0u);
        EXPECT_DOUBLE_EQ(back.vertices[0].cuts[0].start, c.back.first);
        EXPECT_DOUBLE_EQ(back.vertices[0].cuts[0].end, c.back.second);
        // The record has no element table, so the reader rebuilds the elements from the 74 and 41
        // groups, taking each offset from the first 41 of its list.
        EXPECT_EQ(back.def.elements.size(), 2u);
        EXPECT_NEAR(back.def.elements[0].offset, 0.5, 1e-12);
        EXPECT_NEAR(back.def.elements[1].offset, -0.5, 1e-12);
    }
    // Only the cuts of element 0 count here. The reversed cut 6 to 3 is taken as 3 to 6 and joins
    // 1 to 4, hiding 1 to 6 and leaving 0 to 1 and 6 to 10. The cut of element 1 would hide
    // everything if it were not skipped.
    const std::vector<ml::MLineCut> overlap{{0, 1, 4}, {0, 6, 3}, {1, 0, 10}};
    EXPECT_EQ(dl::on_pieces(overlap, 0, 10), (std::vector<std::pair<double, double>>{{0, 1}, {6, 10}}));

    // Without vertices there are no 74 groups to rebuild elements from; the reader then gives the
    // definition one element, not an empty list.
    ml::MLine empty = two_vertex();
    empty.vertices.clear();
    const auto e = strs(dl::entity_tags(empty, "41"));
    EXPECT_EQ(e[4], "71 0");
    EXPECT_EQ(dl::read_entity(through_text(dl::entity_tags(empty, "41"))).def.elements.size(), 1u);
}

// Feeds the reader incomplete and oversized records: what is absent or out of range gets a
// default, and surplus elements are dropped.
TEST(DxfMLine, ReadingLimitsAndDefaults) {
    // Justification 5 is outside the DXF values 0 to 2 and becomes Top. The record has no group 40
    // or 2, so the scale and style name are defaults too.
    const ml::MLine m = dl::read_entity(tags_of({{100, "AcDbMline"}, {70, "5"}, {11, "1"}, {21, "2"}, {31, "0"}}));
    EXPECT_EQ(m.justification, ml::MLineJust::Top);
    EXPECT_EQ(m.scale, 1.0);
    EXPECT_EQ(m.style, "STANDARD");
    Groups g{{100, "AcDbMline"}, {11, "0"}};
    // One element more than the 16 that are kept. Each has offset 0 and starts to show at 5, which
    // reads as a gap from 0 to 5.
    for (int i = 0; i < 17; ++i) {
        g.push_back({74, "2"});
        g.push_back({41, "0"});
        g.push_back({41, "5"});
    }
    const ml::MLine many = dl::read_entity(tags_of(g));
    EXPECT_EQ(many.def.elements.size(), 16u);
    // The gap of the dropped element goes with it, so no cut is left pointing past the end of the
    // element list.
    EXPECT_EQ(many.vertices[0].cuts.size(), 16u);
}

// Binding by the style handle first: a long name cut in the record still finds its style, and
// a style merged in another letter case replaces the existing one in place.
TEST(DxfMLine, BindsByHandleThenName) {
    const std::string long_name = "A_STYLE_NAME_OF_FORTY_CHARACTERS_LONG_XX";
    ml::MLineStyle three;
    three.name = long_name;
    three.elements = {{1, {}, "ByLayer"}, {0, {}, "ByLayer"}, {-1, {}, "ByLayer"}};
    ml::MLineStyle std_style;
    std_style.name = "standard";
    std_style.fill = Color::index(3);
    const std::vector<ml::MLineStyle> styles{std_style, three};

    // Made from the three-element style itself, so the element count in the record agrees with the
    // style it is to be bound to.
    ml::MLine m = ml::MLine::make(three, std::vector<Vec2>{{0, 0}, {5, 0}}, false, ml::MLineJust::Zero, 1.0);
    m.style = long_name;
    const entity::Entity e = ent(0x100, m);
    const std::vector<const entity::Entity*> all{&e};
    const dl::Plan p = dl::plan(styles, all, counter(0x40));
    // The listed "standard" already serves as STANDARD, whatever its letter case, so the plan adds
    // none.
    ASSERT_EQ(p.styles.size(), 2u);

    TagList objects = dl::objects(p, "C");
    TagList body = dl::entity_tags(m, p.handle(m.style));
    // The entity record holds 32 of the 40 characters, ending at "CHARACTERS". That text matches
    // no style, which leaves the handle in group 340 as the way to the right one.
    EXPECT_EQ(body[0].str().size(), 32u);
    // entity_tags gives the groups after the subclass marker, so the type, handle, layer and
    // markers are put in front here.
    Groups ents{{0, "MLINE"}, {5, "100"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbMline"}};
    for (const Tag& t : body) ents.emplace_back(t.code, t.str());
    Groups objs;
    for (const Tag& t : objects) objs.emplace_back(t.code, t.str());
    const TagList all_tags = tags_of(concat({section("ENTITIES", ents), section("OBJECTS", objs)}));
    const auto sections = brivok_dxf::sections(all_tags);

    brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    d.mline_styles = {ml::MLineStyle{}};  // "STANDARD" in upper case: replaced in place
    const std::size_t before = d.mline_styles.size();
    // The entity has the handle 100 of its record in the ENTITIES section, where the style
    // reference stands; the name it was read with is still the cut one.
    ASSERT_TRUE(d.model.push(ent(0x100, dl::read_entity(tags_of(ents)))));
    dl::resolve(sections, d);
    // Two styles come in but the list grows by one: "standard" takes the place of the style
    // already there and the long one is added.
    EXPECT_EQ(d.mline_styles.size(), before + 1);
    EXPECT_EQ(d.mline_styles[0].name, "standard");
    const auto* bound = d.model.get(*Handle::from_file(0x100))->kind.get_if<Type::MLine>();
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->style, long_name);
    // Binding replaces both the cut name and the definition rebuilt from the record. The
    // definition stored is the cleaned form of the style, hence the comparison with sanitized().
    EXPECT_EQ(bound->def, three.sanitized());
}

}  // namespace

namespace {

// A multiline in a shared block definition is bound in a copy; one whose element count differs
// from its style keeps the definition it was read with.
TEST(DxfMLine, BindsInsideSharedBlocksOnly) {
    // The sections hold no entity records and so no style handles, which leaves the name as the
    // link. Bit 1 of group 70 turns the fill on, with colour 3 from group 62.
    const TagList tags = tags_of(section("OBJECTS", {{0, "MLINESTYLE"}, {5, "B1"}, {100, "AcDbMlineStyle"},
                                                     {2, "Pipe"}, {70, "1"}, {62, "3"}, {49, "0.5"}, {49, "-0.5"}}));
    const auto sections = brivok_dxf::sections(tags);
    brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    auto block = std::make_shared<brivok_doc::tables::Block>("B");
    // Two elements, as in the style, and a name that differs from "Pipe" in letter case only, so
    // this one is bound.
    ASSERT_TRUE(block->entities.push(ent(0x50, dl::read_entity(tags_of({{2, "pipe"}, {11, "0"}, {74, "1"}, {41, "0.5"},
                                                                       {74, "1"}, {41, "-0.5"}})))));
    ml::MLine three = dl::read_entity(tags_of({{2, "Pipe"}, {11, "0"}, {74, "1"}, {41, "1"}, {74, "1"}, {41, "0"},
                                               {74, "1"}, {41, "-1"}}));
    ASSERT_TRUE(block->entities.push(ent(0x51, three)));
    d.blocks.emplace("B", block);
    // A second owner of the same block, taken before resolve. It must still see the unbound
    // multiline afterwards, so resolve may not change the shared block in place.
    const std::shared_ptr<const brivok_doc::tables::Block> other = d.blocks.at("B");
    dl::resolve(sections, d);
    const auto* bound = d.blocks.at("B")->entities.get(*Handle::from_file(0x50))->kind.get_if<Type::MLine>();
    // The fill can only have come from the style, as the entity's own groups hold none. The name
    // keeps the spelling the entity was read with.
    EXPECT_TRUE(bound->def.fill.has_value());
    EXPECT_EQ(bound->style, "pipe");
    EXPECT_EQ(d.blocks.at("B")->entities.get(*Handle::from_file(0x51))->kind.get_if<Type::MLine>()->def, three.def);
    EXPECT_FALSE(other->entities.get(*Handle::from_file(0x50))->kind.get_if<Type::MLine>()->def.fill.has_value());
}

}  // namespace

namespace {

// A file without multilines still gives the drawing the styles it holds (the step that reads
// them then runs beside the round-trip capture).
TEST(DxfMLine, StylesWithoutMultilines) {
    const Groups objs{{0, "MLINESTYLE"}, {5, "B1"}, {100, "AcDbMlineStyle"}, {2, "Pipe"}, {70, "1"}, {62, "3"},
                      {49, "0.5"}, {49, "-0.5"}};
    const brivok_doc::Drawing d =
        read_ok(file({section("ENTITIES", {{0, "LINE"}, {5, "10"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}}),
                      section("OBJECTS", objs)}));
    // Stays 0 if no style named Pipe arrives, so the one check at the end covers both a missing
    // style and a wrong element count.
    std::size_t elements = 0;
    for (const ml::MLineStyle& s : d.mline_styles)
        if (s.name == "Pipe") elements = s.elements.size();
    EXPECT_EQ(elements, 2u);
}

}  // namespace

namespace {

// A file may list a style's elements smallest offset first: cleaning sorts them, and the gaps of
// its multilines, kept per element in the file's order, go with their elements.
TEST(DxfMLine, GapsFollowTheirElementsWhenTheStyleIsSorted) {
    // In the file the element at -0.5 with colour 3 is number 0 and the one at 0.5 with colour 1
    // is number 1; sorted by falling offset they change places.
    const Groups objs{{0, "MLINESTYLE"}, {5, "B1"}, {100, "AcDbMlineStyle"}, {2, "W"}, {70, "0"}, {62, "256"},
                      {71, "2"}, {49, "-0.5"}, {62, "3"}, {6, "BYLAYER"}, {49, "0.5"}, {62, "1"}, {6, "BYLAYER"}};
    // The gap 2 to 4 is on the first list: the element at -0.5.
    auto mline = [](std::string handle, bool with_ref) {
        Groups g{{0, "MLINE"}, {5, handle}, {8, "0"}, {100, "AcDbMline"}, {2, "w"}};
        // With the reference the multiline is bound by handle, without it by the name "w", which
        // differs from "W" in letter case. Both ways have to renumber the gaps.
        if (with_ref) g.emplace_back(340, "B1");
        const Groups rest{{40, "1.0"}, {70, "1"}, {71, "1"}, {72, "2"}, {73, "2"}, {10, "0"}, {20, "0"}, {30, "0"},
                          {11, "0"}, {21, "0"}, {31, "0"}, {12, "1"}, {22, "0"}, {32, "0"}, {13, "0"}, {23, "1"}, {33, "0"},
                          {74, "4"}, {41, "-0.5"}, {41, "0.0"}, {41, "2.0"}, {41, "4.0"}, {75, "0"},
                          {74, "2"}, {41, "0.5"}, {41, "0.0"}, {75, "0"},
                          {11, "10"}, {21, "0"}, {31, "0"}, {12, "1"}, {22, "0"}, {32, "0"}, {13, "0"}, {23, "1"}, {33, "0"},
                          {74, "2"}, {41, "-0.5"}, {41, "0.0"}, {75, "0"}, {74, "2"}, {41, "0.5"}, {41, "0.0"}, {75, "0"}};
        g.insert(g.end(), rest.begin(), rest.end());
        return g;
    };
    Groups ents = mline("100", true);
    const Groups by_name = mline("101", false);
    ents.insert(ents.end(), by_name.begin(), by_name.end());
    const brivok_doc::Drawing d = read_ok(file({section("ENTITIES", ents), section("OBJECTS", objs)}));
    for (std::uint64_t h : {0x100u, 0x101u}) {
        SCOPED_TRACE(h);
        const auto* m = d.model.get(*Handle::from_file(h))->kind.get_if<Type::MLine>();
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->def.elements.size(), 2u);
        // Number 1 is now the element at -0.5, and colour 3 shows that the whole element moved,
        // not just its offset.
        EXPECT_EQ(m->def.elements[1].offset, -0.5);
        EXPECT_EQ(m->def.elements[1].color, Color::index(3));
        ASSERT_EQ(m->vertices.size(), 2u);
        ASSERT_EQ(m->vertices[0].cuts.size(), 1u);
        // Read as element 0, the gap has to become element 1. Left at 0 it would open the line at
        // 0.5 instead.
        EXPECT_EQ(m->vertices[0].cuts[0], (ml::MLineCut{1, 2.0, 4.0}));
        // Drawn on the element at -0.5, from x 2 to 4.
        std::vector<std::pair<double, double>> lower;
        // The offset direction at both vertices is (0, 1), so the element at -0.5 lies below the x
        // axis and the sign of y picks out its pieces.
        for (const ml::MLinePiece& p : m->geometry().lines) {
            if (p.start.y < 0) lower.emplace_back(p.start.x, p.end.x);
        }
        const std::vector<std::pair<double, double>> want{{0, 2}, {4, 10}};
        // An assertion that stops the test, as the loop below indexes lower by the size of want.
        ASSERT_EQ(lower.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(lower[i].first, want[i].first, 1e-12);
            EXPECT_NEAR(lower[i].second, want[i].second, 1e-12);
        }
    }
}

}  // namespace

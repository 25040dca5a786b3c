// Multileaders in DXF: the groups written, the record parsed and read back, and the binding of
// styles and block attributes after the OBJECTS section.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "io/dxf_ext/mleader.hpp"
#include "io/tests/dxf_read_support.hpp"

namespace {

// The dictionary entry that names the multileader style 1F "Callouts".
brivok_io::dxf_read::EntryNames callouts() {
    // Tests hand this table to apply, so a pending style handle of 1F becomes "Callouts"; any
    // other handle, such as 77, has no entry.
    brivok_io::dxf_read::EntryNames names;
    names.set("1F", "Callouts", 1);
    return names;
}

using namespace dxf_test;
namespace dm = brivok_io::dxf_mleader;
namespace entity = brivok_doc::entity;
using brivok_doc::Drawing;
using brivok_doc::Handle;
using brivok_dxf::Tag;
using brivok_dxf::TagList;
using brivok_geom::Vec3;
using Type = entity::EntityKind::Type;

// A quarter turn in radians, used as the insert's rotation and again as the rotation expected of
// its attribute.
constexpr double kQuarter = 1.5707963267948966;

// The groups from the first one equal to `from` up to (not including) the first equal to `to`.
std::vector<std::string> between(const std::vector<std::string>& s, std::string_view from, std::string_view to) {
    // A missing `from` gives an empty result, so has() on it is false for any group.
    auto b = std::find(s.begin(), s.end(), from);
    // The search starts at the hit for `from`, so an earlier `to` is ignored. If `to` is missing,
    // the slice runs to the end of the record.
    auto e = std::find(b, s.end(), to);
    return {b, e};
}

// Compares the whole "code value" text, so a real must be given as it is printed: "10 8.0", not
// "10 8".
bool has(const std::vector<std::string>& s, std::string_view g) { return std::find(s.begin(), s.end(), g) != s.end(); }

// The common fixture. Both lines end left of the landing at x = 10, so the dogleg of 2 runs in +x
// and ends at x = 12, which is also the x of the text.
entity::MLeader text_leader() {
    entity::MLeader m;
    m.leaders = {{{0, 0, 0}, {5, 5, 0}}, {{0, 10, 0}, {4, 6, 0}}};
    m.landing = {10, 5, 0};
    m.dogleg = 2.0;
    m.arrowSize = 0.25;
    m.spline = true;
    entity::MText t;
    // The y of 5.5 differs from the landing's 5 on purpose of comparison: a landing rebuilt from
    // the content base and one rebuilt from the text position can be told apart.
    t.insert = {12, 5.5, 0};
    t.height = 0.5;
    t.width = 7.0;
    t.attach = 5;
    t.rotation = 0.3;
    t.style = "Standard";
    t.contents = "Note {\\Lone}";
    t.lineSpacing = 1.25;
    t.lineSpacingExact = true;
    m.text = t;
    m.style = "Standard";
    return m;
}

TEST(DxfMLeader, WritesAttachmentDoglegAndLeaderBlocks) {
    Drawing d = Drawing::bare();
    // The references are the style, text style and block handles. Style 1F comes out as the
    // entity-level 340, and text style 11 as 340 inside the context and 343 after it. Since 340
    // has two meanings, the groups are checked slice by slice.
    const auto s = strs(dm::entity_tags(d, text_leader(), {"1F", std::string("11"), std::nullopt}));
    const auto context = between(s, "300 CONTEXT_DATA{", "302 LEADER{");
    for (const char* g : {"174 2", "175 2", "176 1", "171 2", "340 11", "304 Note {\\Lone}", "170 2"})
        EXPECT_TRUE(has(context, g)) << g;
    // The first "301 }" closes the context data, so this slice holds only groups that belong to
    // the entity itself.
    const auto entity_level = between(s, "301 }", "293 0");
    for (const char* g : {"340 1F", "173 2", "95 2", "175 1", "170 2", "291 1", "343 11", "172 2"})
        EXPECT_TRUE(has(entity_level, g)) << g;
    // One LEADER{ with both lines, numbered from 0; landing left of the text: dogleg vector +x.
    EXPECT_EQ(std::count(s.begin(), s.end(), "302 LEADER{"), 1);
    // Two entries in leaders give two line blocks inside the single LEADER{ block, numbered by 91
    // as 0 and 1.
    EXPECT_EQ(std::count(s.begin(), s.end(), "304 LEADER_LINE{"), 2);
    EXPECT_TRUE(has(s, "91 0") && has(s, "91 1"));
    const auto leader = between(s, "302 LEADER{", "303 }");
    // Exactly three groups means that the x, y and z of the direction stand right before "90 0".
    // Were "11 1.0" missing, the slice would be empty and its size 0.
    EXPECT_EQ(between(leader, "11 1.0", "90 0").size(), 3u);

    // Each change to the fixture has its own group: no lines gives 170 0, a zero dogleg 291 0, and
    // an attach of 0, which names no attachment point, falls back to 171 1.
    entity::MLeader flat = text_leader();
    flat.dogleg = 0.0;
    flat.leaders.clear();
    flat.text->attach = 0;
    const auto f = strs(dm::entity_tags(d, flat, {"1F", std::nullopt, std::nullopt}));
    EXPECT_FALSE(has(f, "302 LEADER{"));
    EXPECT_TRUE(has(between(f, "301 }", "293 0"), "170 0"));
    EXPECT_TRUE(has(between(f, "301 }", "293 0"), "291 0"));
    // With no LEADER{ block to stop at, the context slice has to end at the closing 301 instead.
    EXPECT_TRUE(has(between(f, "300 CONTEXT_DATA{", "301 }"), "171 1"));

    // The landing feeds more than one written point, so every real in the record is checked and
    // not just one group.
    entity::MLeader nan = text_leader();
    nan.landing.x = NAN;
    for (const Tag& t : dm::entity_tags(d, nan, {"1F", {}, {}})) {
        if (t.value.is_real()) {
            EXPECT_TRUE(std::isfinite(t.value.real()));
        }
    }
}

// The landing line's direction and the content base point follow the side away from the leader,
// also without content and for a block whose insertion point lies on the leader's side.
TEST(DxfMLeader, WritesTheLandingLineAwayFromTheLeader) {
    Drawing d = Drawing::bare();
    entity::MLeader m;
    // The leader comes from x = 20, right of the landing at 10, so the landing line must run in
    // -x: the content base is 10 - 2 = 8 and the direction -1.
    m.leaders = {{{20, 0, 0}}};
    m.landing = {10, 5, 0};
    m.dogleg = 2.0;
    m.arrowSize = 0.25;
    m.style = "Standard";
    for (const bool block : {false, true}) {
        SCOPED_TRACE(block ? "block" : "no content");
        if (block) {
            m.block = entity::Insert{};
            m.block->block = "B";
            // x = 11 lies between the landing and the leader. A direction taken from the insertion
            // point would be +1 and put the content base at 12.
            m.block->insert = {11, 5, 0};
        }
        const dm::Refs refs{"1F", std::nullopt, block ? std::optional<std::string>("2A") : std::nullopt};
        const auto s = strs(dm::entity_tags(d, m, refs));
        const auto context = between(s, "300 CONTEXT_DATA{", "302 LEADER{");
        EXPECT_TRUE(has(context, "10 8.0"));
        const auto leader = between(s, "302 LEADER{", "303 }");
        EXPECT_TRUE(has(leader, "11 -1.0"));
    }
}

TEST(DxfMLeader, ReadsBackWhatItWrites) {
    Drawing d = Drawing::bare();
    const entity::MLeader m = text_leader();
    const entity::MLeader back = dm::read(through_text(dm::entity_tags(d, m, {"1F", {}, {}})));
    // A multileader drawn without arrowheads stays so.
    entity::MLeader headless = m;
    // Zero has to survive as a real value; a reader that took it for "not given" would put a
    // default size in its place.
    headless.arrowSize = 0.0;
    EXPECT_EQ(dm::read(through_text(dm::entity_tags(d, headless, {"1F", {}, {}}))).arrowSize, 0.0);
    EXPECT_EQ(back.leaders, m.leaders);
    EXPECT_EQ(back.landing, m.landing);
    EXPECT_DOUBLE_EQ(back.dogleg, m.dogleg);
    EXPECT_DOUBLE_EQ(back.arrowSize, m.arrowSize);
    EXPECT_TRUE(back.spline);
    ASSERT_TRUE(back.text);
    EXPECT_EQ(back.text->contents, m.text->contents);
    EXPECT_EQ(back.text->insert, m.text->insert);
    EXPECT_DOUBLE_EQ(back.text->height, 0.5);
    EXPECT_DOUBLE_EQ(back.text->width, 7.0);
    EXPECT_DOUBLE_EQ(back.text->lineSpacing, 1.25);
    EXPECT_TRUE(back.text->lineSpacingExact);
    EXPECT_EQ(back.text->attach, 5);
    EXPECT_NEAR(back.text->rotation, 0.3, 1e-12);
    // Handle 1F was written, but read alone has no names to look it up in. The style stays
    // "Standard" until apply binds it.
    EXPECT_EQ(back.style, "Standard");

    // A text turned past half a turn, or by 30° and 45° steps, reads back at the angle it had.
    for (const double deg : {30.0, 45.0, 150.0, 210.0, 225.0, 300.0, 330.0}) {
        entity::MLeader turned = m;
        turned.text->rotation = deg * 0.017453292519943295;
        const entity::MLeader read = dm::read(through_text(dm::entity_tags(d, turned, {"1F", {}, {}})));
        // Compared exactly, not within a tolerance: 210 degrees must come back as the same double,
        // and not as the equivalent -150.
        EXPECT_EQ(read.text->rotation, turned.text->rotation) << deg;
    }

    // Without leader lines the landing comes back at the content base point, dogleg 0.
    entity::MLeader bare = m;
    // The written content base is the landing plus the dogleg, (10 + 2, 5, 0). With no LEADER{
    // block to hold the landing itself, that point is all read has left, hence x = 12 and a y of 5
    // rather than the text's 5.5.
    bare.leaders.clear();
    const entity::MLeader b2 = dm::read(through_text(dm::entity_tags(d, bare, {"1F", {}, {}})));
    EXPECT_TRUE(b2.leaders.empty());
    EXPECT_EQ(b2.landing, (Vec3{12, 5, 0}));
    EXPECT_EQ(b2.dogleg, 0.0);
}

TEST(DxfMLeader, ParsesForeignRecords) {
    // The record has no AcDbMLeader marker and has blanks before CONTEXT_DATA{, yet the context
    // must open: the content base x of 3 checked below is read from inside it.
    Groups g{{100, "AcDbEntity"}, {8, "0"}, {300, "  CONTEXT_DATA{"}, {10, "3"}, {20, "4"}, {30, "0"}};
    // One more LEADER{ block than the 256 roots that parse keeps; the last one is dropped without
    // failing the record.
    for (int i = 0; i < 257; ++i) {
        g.push_back({302, "LEADER{"});
        g.push_back({10, std::to_string(i)});
        g.push_back({20, "0"});
        g.push_back({30, "0"});
        g.push_back({304, "LEADER_LINE{"});
        g.push_back({20, "9"});  // before any 10: changes nothing
        g.push_back({10, "1"});
        g.push_back({20, "2"});
        g.push_back({30, "0"});
        g.push_back({305, "}"});
        g.push_back({303, "}"});
    }
    g.push_back({301, "}"});
    // Handles are trimmed and put in upper case, so " 1a " is stored as "1A" and can match the key
    // of a style table.
    g.push_back({340, " 1a "});
    // A 302 value pairs with the latest 330 before it. A1 is replaced by A2 before any value
    // comes, "value" goes to A2, and "orphan" has no 330 left to pair with, so one attribute
    // remains.
    g.push_back({330, "A1"});
    g.push_back({330, "A2"});
    g.push_back({302, "value"});
    g.push_back({302, "orphan"});
    // Handle 0 refers to nothing, so the text style stays unset instead of becoming "0".
    g.push_back({343, "0"});
    const dm::Parsed p = dm::parse(tags_of(g));
    EXPECT_EQ(p.roots.size(), 256u);
    EXPECT_EQ(p.roots[0].lines.at(0), (std::vector<Vec3>{{1, 2, 0}}));
    EXPECT_EQ(p.content_base[0], 3.0);
    EXPECT_EQ(p.style, std::optional<std::string>("1A"));
    EXPECT_FALSE(p.text_style_entity);
    ASSERT_EQ(p.attributes.size(), 1u);
    EXPECT_EQ(p.attributes[0], (std::pair<std::string, std::string>{"A2", "value"}));

    // A lower-case word opens nothing; an overflowing real reads as 0.
    const dm::Parsed q = dm::parse(tags_of({{100, "AcDbMLeader"}, {300, "context_data{"}, {41, "1e999"}}));
    EXPECT_EQ(q.dogleg, std::optional<double>(0.0));
    EXPECT_FALSE(q.text_height);

    // Entity-level 170 0 removes the lines; 291 0 removes the dogleg.
    Groups r{{100, "AcDbMLeader"}, {300, "CONTEXT_DATA{"}, {302, "LEADER{"}, {10, "5"}, {20, "5"}, {30, "0"},
             {40, "2"}, {304, "LEADER_LINE{"}, {10, "0"}, {20, "0"}, {30, "0"}, {305, "}"}, {303, "}"}, {301, "}"}};
    // The dogleg of 2 comes from group 40 inside LEADER{. Both variants below append their group
    // after the closing 301, so it is read at entity level and overrides the leader data.
    EXPECT_EQ(dm::read(tags_of(r)).dogleg, 2.0);
    Groups no_dogleg = r;
    no_dogleg.push_back({291, "0"});
    EXPECT_EQ(dm::read(tags_of(no_dogleg)).dogleg, 0.0);
    Groups no_lines = r;
    no_lines.push_back({170, "0"});
    EXPECT_TRUE(dm::read(tags_of(no_lines)).leaders.empty());
}

TEST(DxfMLeader, ContentKindAndResolve) {
    // Builds a small record with ctx inside the context data and ent after it, and returns which
    // content read chose: 'b' for block, 't' for text, '-' for neither.
    auto content = [](Groups ctx, Groups ent) {
        Groups g{{100, "AcDbMLeader"}, {300, "CONTEXT_DATA{"}};
        g.insert(g.end(), ctx.begin(), ctx.end());
        g.push_back({301, "}"});
        g.insert(g.end(), ent.begin(), ent.end());
        const entity::MLeader m = dm::read(tags_of(g));
        return m.block ? 'b' : m.text ? 't' : '-';
    };
    // The context flags take precedence over the entity's 172: 296 1 makes a block although 172
    // says text, and 290 0 removes the text. Only without flags does 172 decide, 1 for block and 2
    // for text.
    EXPECT_EQ(content({{296, "1"}}, {{172, "2"}}), 'b');
    EXPECT_EQ(content({}, {{172, "1"}}), 'b');
    EXPECT_EQ(content({}, {{172, "2"}}), 't');
    EXPECT_EQ(content({{290, "0"}}, {{172, "2"}}), '-');

    const TagList tags = tags_of({{100, "AcDbMLeader"}, {300, "CONTEXT_DATA{"}, {290, "1"}, {340, "2B"}, {301, "}"},
                                  {343, "2C"}});
    entity::MLeader m = dm::read(tags);
    // Only 2C, the entity-level 343, is in the table. The context's 2B has no name and must not
    // keep the text from getting "Notes".
    dm::StrMap styles{{"2C", "Notes"}};
    dm::Pending p = dm::resolve(tags, m, styles, {});
    EXPECT_EQ(m.text->style, "Notes");
    // The only 340 in this record is inside the context, where it is a text style; it must not be
    // left pending as the multileader's style.
    EXPECT_FALSE(p.style);

    const TagList btags = tags_of({{100, "AcDbMLeader"}, {300, "CONTEXT_DATA{"}, {296, "1"}, {341, "3"}, {301, "}"}});
    entity::MLeader bm = dm::read(btags);
    ASSERT_TRUE(bm.block);
    // read creates the block content from the flag alone. resolve finds no name for handle 3 in
    // the empty block table and drops the content, so no insert without a block remains.
    dm::resolve(btags, bm, {}, {});
    EXPECT_FALSE(bm.block);
}

// A block multileader: written with its attribute, read back and bound after the objects.
TEST(DxfMLeader, BlockAttributesAndStyleBinding) {
    Drawing d = Drawing::bare();
    auto block = std::make_shared<brivok_doc::tables::Block>("TAG");
    entity::Attrib def;
    def.tag = "NUM";
    def.text.insert = {1, 0, 0};
    def.text.height = 0.5;
    // The attribute definition's handle is what ties a value to its tag in the file: it is written
    // as "330 2A" and looked up again when the value is bound.
    const Handle def_handle = *Handle::from_file(0x2A);
    ASSERT_TRUE(block->entities.push({def_handle, {}, entity::EntityKind::of<Type::AttDef>(def)}));
    d.blocks.emplace("TAG", block);

    entity::MLeader m;
    m.leaders = {{{0, 0, 0}}};
    m.landing = {10, 10, 0};
    entity::Insert ins;
    ins.block = "TAG";
    ins.insert = {10, 10, 0};
    // Scale 2 and a quarter turn move the definition's point (1, 0) to (2, 0) and then (0, 2).
    // Added to the insert at (10, 10) that gives (10, 12), and the height 0.5 becomes 1.
    ins.scale = {2, 2, 1};
    ins.rotation = kQuarter;
    entity::Attrib a = def;
    a.text.value = "42";
    entity::Attrib stray = def;
    // No definition in TAG has the tag NONE, so this attribute has no handle to write and is left
    // out. It stands first in the list, which shows that 177 counts the attributes written and not
    // their place in attribs: "42" still gets 0.
    stray.tag = "NONE";
    ins.attribs = {stray, a};
    m.block = ins;
    const TagList written = through_text(dm::entity_tags(d, m, {"1F", std::nullopt, std::string("B1")}));
    const auto s = strs(written);
    const auto attrs = between(s, "176 1", "293 0");  // the entity-level block groups
    EXPECT_EQ(std::count(attrs.begin(), attrs.end(), "330 2A"), 1);
    EXPECT_TRUE(has(attrs, "177 0"));
    EXPECT_FALSE(has(attrs, "177 1"));

    entity::MLeader back = dm::read(written);
    // resolve must run before the entity is pushed, as it sets the block name in `back` itself.
    // What needs the objects or the block's definitions stays in p, for apply to bind by entity
    // handle.
    dm::Pending p = dm::resolve(written, back, {}, {{"B1", "TAG"}});
    ASSERT_TRUE(back.block);
    EXPECT_EQ(back.block->block, "TAG");
    const Handle h = *Handle::from_file(0x100);
    ASSERT_TRUE(d.model.push({h, {}, entity::EntityKind(back)}));
    const auto shared = d.blocks.at("TAG");

    dm::apply(d, {{h, p}}, callouts());
    // Fetched after apply, so the pointer shows the bound entity.
    const auto* bound = d.model.get(h)->kind.get_if<Type::MLeader>();
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->style, "Callouts");
    ASSERT_EQ(bound->block->attribs.size(), 1u);
    const entity::Attrib& out = bound->block->attribs[0];
    EXPECT_EQ(out.text.value, "42");
    EXPECT_NEAR(out.text.insert.x, 10.0, 1e-9);
    EXPECT_NEAR(out.text.insert.y, 12.0, 1e-9);
    EXPECT_NEAR(out.text.height, 1.0, 1e-9);
    EXPECT_NEAR(out.text.rotation, kQuarter, 1e-9);

    // Inside a shared block definition: bound in a copy, the other holder keeps the old one.
    auto holder = std::make_shared<brivok_doc::tables::Block>("HOLDER");
    const Handle inner = *Handle::from_file(0x200);
    // The model was given its own copy, so `back` still has the style "Standard" and no binding
    // from the first apply.
    entity::MLeader unbound = back;
    ASSERT_TRUE(holder->entities.push({inner, {}, entity::EntityKind(unbound)}));
    d.blocks.emplace("HOLDER", holder);
    // A second owner of the same block. Changing the block in place would show through this
    // pointer too, so apply has to put a changed copy into d.blocks.
    std::shared_ptr<const brivok_doc::tables::Block> other = d.blocks.at("HOLDER");
    dm::Pending styled;
    styled.style = "1F";
    dm::apply(d, {{inner, styled}}, callouts());
    EXPECT_EQ(d.blocks.at("HOLDER")->entities.get(inner)->kind.get_if<Type::MLeader>()->style, "Callouts");
    EXPECT_EQ(other->entities.get(inner)->kind.get_if<Type::MLeader>()->style, "Standard");

    // An unknown style handle leaves "Standard".
    dm::Pending unknown;
    unknown.style = "77";
    const Handle h2 = *Handle::from_file(0x101);
    ASSERT_TRUE(d.model.push({h2, {}, entity::EntityKind(unbound)}));
    dm::apply(d, {{h2, unknown}}, callouts());
    EXPECT_EQ(d.model.get(h2)->kind.get_if<Type::MLeader>()->style, "Standard");
}

}  // namespace

namespace {

// Through the whole reader: the multileader, multiline and image of ENTITIES bound to the
// objects of OBJECTS.
TEST(DxfMLeader, WholeFileBindsStylesAndDefinitions) {
    // ENTITIES comes before OBJECTS, so each handle points forward to an object not yet read and
    // can be bound only at the end. "a1" and " c1" also differ in case or blanks from the A1 and
    // C1 they must match.
    const std::string bytes = file(
        {section("ENTITIES",
                 {{0, "MULTILEADER"}, {5, "30"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbMLeader"},
                  {300, "CONTEXT_DATA{"}, {10, "1"}, {20, "2"}, {30, "0"}, {290, "1"}, {304, "Hi"}, {301, "}"},
                  {340, "a1"}, {172, "2"},
                  {0, "MULTILEADER"}, {5, "31"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbMLeader"}, {340, "0"},
                  {0, "MLINE"}, {5, "32"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbMline"}, {2, "Pipe"},
                  {340, "B1"}, {11, "0"}, {21, "0"}, {31, "0"}, {74, "2"}, {41, "0.5"}, {41, "0"}, {74, "2"},
                  {41, "-0.5"}, {41, "0"}, {11, "5"}, {21, "0"}, {31, "0"}, {74, "2"}, {41, "0.5"}, {41, "0"},
                  {74, "2"}, {41, "-0.5"}, {41, "0"},
                  {0, "IMAGE"}, {5, "33"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbRasterImage"}, {13, "10"},
                  {23, "20"}, {340, " c1"}}),
         section("OBJECTS",
                 {{0, "DICTIONARY"}, {5, "C"}, {100, "AcDbDictionary"}, {3, "ACAD_MLEADERSTYLE"}, {350, "D"},
                  {3, "ACAD_MLINESTYLE"}, {350, "E"}, {3, "ACAD_IMAGE_DICT"}, {350, "F"},
                  {0, "DICTIONARY"}, {5, "D"}, {330, "C"}, {100, "AcDbDictionary"}, {3, "Callouts"}, {350, "A1"},
                  {0, "MLEADERSTYLE"}, {5, "A1"}, {330, "D"}, {100, "AcDbMLeaderStyle"},
                  {0, "DICTIONARY"}, {5, "E"}, {330, "C"}, {100, "AcDbDictionary"}, {3, "Pipe"}, {350, "B1"},
                  {0, "MLINESTYLE"}, {5, "B1"}, {330, "E"}, {100, "AcDbMlineStyle"}, {2, "Pipe"}, {70, "1"},
                  {62, "3"}, {71, "2"}, {49, "0.5"}, {62, "1"}, {6, "BYLAYER"}, {49, "-0.5"}, {62, "2"},
                  {6, "BYLAYER"},
                  {0, "DICTIONARY"}, {5, "F"}, {330, "C"}, {100, "AcDbDictionary"}, {3, "Site"}, {350, "C1"},
                  {0, "IMAGEDEF"}, {5, "C1"}, {330, "F"}, {100, "AcDbRasterImageDef"}, {1, "site.png"},
                  {11, "0.5"}, {21, "0.5"}, {281, "2"}})});
    const Drawing d = read_ok(bytes);
    const auto* named = d.model.get(*Handle::from_file(0x30))->kind.get_if<Type::MLeader>();
    ASSERT_NE(named, nullptr);
    // The name is found through the dictionaries: root C leads by ACAD_MLEADERSTYLE to D, whose
    // entry "Callouts" points to A1.
    EXPECT_EQ(named->style, "Callouts");
    ASSERT_TRUE(named->text);
    EXPECT_EQ(named->text->contents, "Hi");
    // This record has handle 0 as its style and no context data at all; it must still become a
    // multileader, with the style left at "Standard".
    EXPECT_EQ(d.model.get(*Handle::from_file(0x31))->kind.get_if<Type::MLeader>()->style, "Standard");

    const auto* m = d.model.get(*Handle::from_file(0x32))->kind.get_if<Type::MLine>();
    ASSERT_NE(m, nullptr);
    // In the MLINESTYLE, the 62 ahead of the first 49 is the fill colour, 3. A 62 after a 49
    // belongs to that element, so the first element has colour 1.
    EXPECT_EQ(m->def.fill, std::optional<brivok_color::Color>(brivok_color::Color::index(3)));
    EXPECT_EQ(m->def.elements.at(0).color, brivok_color::Color::index(1));

    const auto* im = d.model.get(*Handle::from_file(0x33))->kind.get_if<Type::Image>();
    ASSERT_NE(im, nullptr);
    // The image takes its data from two objects: path and units from the IMAGEDEF, its name from
    // the dictionary entry that points to that definition.
    EXPECT_EQ(im->path, "site.png");
    EXPECT_EQ(im->name, "Site");
    EXPECT_EQ(im->resolutionUnits, 2);
}

}  // namespace

// ATTSYNC and ATTDISP in both faces, and the reference walk they share.
#include <fmt/format.h>

#include "doc/entity/insert.hpp"
#include "engine/cmd/block/attribs/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::attribs;
namespace attribs = brivok_engine::cmd::attribs;

TEST(Attsync, RewritesEveryReferenceFromTheDefinitions) {
    Session s = door_session();
    const Handle a = place(s, {5, 5}, "{}", 2, 8);
    {
        // The reference's own values and extras: a lower-case tag keeps its value, an attribute
        // without a definition goes, overrides and prompts are cleared.
        auto& d = **s.doc_mut();
        ASSERT_TRUE(d.modify_entity(a, [](ent::Entity& e) {
            auto& ins = *e.kind.get_if<Type::Insert>();
            ins.attribs.erase(ins.attribs.begin() + 1);  // DEPTH is missing
            ins.attribs[0].tag = "width";
            ins.attribs[0].text.value = "x";
            ins.attribs[0].prompt = "p";
            ins.attribs[0].props.color = brivok_color::Color::index(1);
            ent::Attrib old = ins.attribs[0];
            old.tag = "OLD";
            ins.attribs.push_back(old);
        }));
        // One reference on a layout and one nested in another block; an unrelated block with none.
        auto inner = std::make_shared<brivok_doc::tables::Block>("FRAME");
        ent::Insert nested;
        nested.block = "door";
        push(d, inner->entities, ent::EntityKind(nested));
        d.blocks["FRAME"] = inner;
        d.blocks["EMPTY"] = std::make_shared<brivok_doc::tables::Block>("EMPTY");
        push(d, d.layouts[0].entities, ent::EntityKind(nested));
    }
    const auto before = *s.doc();
    EXPECT_EQ(outcome(s, "attsync", R"({"name":"door"})"), R"({"block":"DOOR","references":3})");

    const auto& ins = reference_of(s, a);
    ASSERT_EQ(ins.attribs.size(), 2u) << "constant definitions give nothing; OLD is gone";
    EXPECT_EQ(ins.attribs[0].tag, "WIDTH");
    EXPECT_EQ(ins.attribs[0].text.value, "x");
    EXPECT_TRUE(ins.attribs[0].props.is_empty());
    EXPECT_EQ(ins.attribs[0].prompt, "");
    EXPECT_DOUBLE_EQ(ins.attribs[0].text.height, 0.5 * 4) << "scale (2, 8) gives 4 times the height";
    EXPECT_EQ(ins.attribs[1].tag, "DEPTH");
    EXPECT_EQ(ins.attribs[1].text.value, "40");
    EXPECT_TRUE(ins.attribs[1].invisible);
    // DEPTH sits one unit above the base point: (5, 5) + 8 up.
    EXPECT_EQ(ins.attribs[1].text.insert, (Vec3{5, 13, 0}));

    const auto after = *s.doc();
    EXPECT_EQ(as_insert(*after->blocks.at("FRAME")->entities.begin()->get()).attribs.size(), 2u);
    EXPECT_EQ(as_insert(**after->layouts[0].entities.begin()).attribs.size(), 2u);
    EXPECT_EQ(after->blocks.at("EMPTY"), before->blocks.at("EMPTY")) << "untouched definitions stay shared";
    EXPECT_NE(after->blocks.at("FRAME"), before->blocks.at("FRAME"));
}

TEST(Attsync, JsonTargetsAndFailures) {
    Session s = door_session();
    const Handle line = add_line(s, {0, 0}, {1, 0});
    const Handle a = place(s, {0, 0});
    EXPECT_EQ(outcome(s, "attsync", fmt::format(R"({{"handles":["{}","{}"]}})", hex(line), hex(a)).c_str()),
              "invalid parameters for `attsync`: `handle` is not a block reference")
        << "only the first handle counts";
    EXPECT_EQ(outcome(s, "attsync", fmt::format(R"({{"handle":"{}"}})", hex(a)).c_str()),
              R"({"block":"DOOR","references":1})");
    EXPECT_EQ(outcome(s, "attsync", "{}"),
              "invalid parameters for `attsync`: `name` (or `handle` of a block reference) is required");
    EXPECT_EQ(outcome(s, "attsync", R"({"name":"nope"})"), "Block \"nope\" not found.");
    s.set_selection({a});
    EXPECT_EQ(outcome(s, "attsync", R"({"name":7})"), "invalid parameters for `attsync`: `name` (text) is required")
        << "a name of another type is refused, not passed over for the selection";
    EXPECT_EQ(outcome(s, "attsync", "{}"), R"({"block":"DOOR","references":1})");
}

TEST(Attsync, BlocksWithAttributeDefinitions) {
    Session s = door_session();
    {
        auto& d = **s.doc_mut();
        for (const char* name : {"ALPHA", "beta", "*U1", "CONST", "PLAIN"}) {
            auto b = std::make_shared<brivok_doc::tables::Block>(name);
            const std::string n = name;
            if (n != "PLAIN") {
                push(d, b->entities, ent::EntityKind::of<Type::AttDef>(attdef("T", "", {0, 0, 0}, false, n == "CONST")));
            }
            d.blocks[name] = b;
        }
    }
    EXPECT_EQ(attribs::blocks_with_attdefs(s, "a*, B*"), (std::vector<std::string>{"ALPHA", "beta"}));
    EXPECT_EQ(attribs::blocks_with_attdefs(s, "*"), (std::vector<std::string>{"ALPHA", "DOOR", "beta"}));
    EXPECT_TRUE(attribs::blocks_with_attdefs(s, "").empty()) << "an empty piece matches only an empty name";
}

TEST(AttsyncTyped, NameSelectAndListing) {
    Session s = door_session();
    const Handle line = add_line(s, {9, 9}, {10, 9});
    const Handle a = place(s, {0, 0}, R"({"WIDTH":"kept"})");
    type(s, {"attsync"});
    EXPECT_EQ(s.prompt_text(), "Enter an option [?/Name/Select] <Select>");
    type(s, {"x"});
    EXPECT_EQ(s.output().back(), "Invalid option keyword.");
    type(s, {"?", ""});
    EXPECT_EQ(s.output().back(), "Blocks with attributes: DOOR");
    EXPECT_EQ(s.prompt_text(), "Enter an option [?/Name/Select] <Select>") << "back where the listing came from";
    type(s, {"n"});
    EXPECT_EQ(s.prompt_text(), "Enter name of block to sync [?]");
    type(s, {"?", "z*"});
    EXPECT_EQ(s.output().back(), "No blocks with attributes match.");
    type(s, {"nope"});
    EXPECT_EQ(s.output().back(), "Block \"nope\" not found.");
    type(s, {" door "});
    EXPECT_EQ(s.output().back(), "ATTSYNC block DOOR: 1 reference synchronized.");
    EXPECT_FALSE(s.running_command());
    EXPECT_EQ(reference_of(s, a).attribs[0].text.value, "kept");

    // Selecting: a line alone is refused; the first reference among the picks is taken.
    type(s, {"attsync", ""});
    EXPECT_EQ(s.prompt_text(), "Select a block");
    ASSERT_TRUE(s.input(Input::handles({line})));
    EXPECT_EQ(s.output().back(), "That object is not a block reference.");
    ASSERT_TRUE(s.input(Input::handles({line, a})));
    EXPECT_EQ(s.prompt_text(), "ATTSYNC block DOOR? [Yes/No] <Yes>");
    type(s, {"maybe"});
    EXPECT_EQ(s.output().back(), "Invalid option keyword.");
    type(s, {""});
    EXPECT_EQ(s.output().back(), "ATTSYNC block DOOR: 1 reference synchronized.");
    EXPECT_TRUE(s.selection().empty());
}

TEST(AttsyncTyped, BlockWithoutVariableDefinitions) {
    Session s = door_session();
    {
        auto& d = **s.doc_mut();
        auto b = std::make_shared<brivok_doc::tables::Block>("FIXED");
        push(d, b->entities, ent::EntityKind::of<Type::AttDef>(attdef("T", "v", {0, 0, 0}, false, true)));
        d.blocks["FIXED"] = b;
    }
    const Handle r = *cmd::blocks::insert_with(s, "FIXED", {0, 0}, 1, 1, 0, std::nullopt, Json::object());
    type(s, {"attsync", "name", "fixed"});
    EXPECT_EQ(s.output().back(), "Block \"fixed\" has no attribute definitions.");
    s.cancel();
    type(s, {"attsync", "select"});
    ASSERT_TRUE(s.input(Input::handles({r})));
    EXPECT_EQ(s.output().back(), "Block \"FIXED\" has no attribute definitions.");
    s.cancel();
    // The JSON face does not ask: every reference simply loses its attributes.
    EXPECT_EQ(outcome(s, "attsync", R"({"name":"FIXED"})"), R"({"block":"FIXED","references":1})");
}

// The name listings of BLOCK, INSERT, ATTSYNC and BATTMAN show each name safe to print: a name
// read from a file reached the terminal with its control bytes.
TEST(AttsyncTyped, ListingsShowNamesSafeToPrint) {
    Session s = door_session();
    {
        auto& d = **s.doc_mut();
        auto named = std::make_shared<brivok_doc::tables::Block>(*d.blocks.at("DOOR"));
        named->name = "A\x1b[2J";
        d.blocks[named->name] = named;
    }
    const struct {
        std::vector<const char*> typed;
        const char* shown;
    } cases[] = {
        {{"block", "?"}, "Defined blocks: A\\x1B[2J, DOOR"},
        {{"insert", "?"}, "Defined blocks: A\\x1B[2J, DOOR"},
        {{"attsync", "?", ""}, "Blocks with attributes: A\\x1B[2J, DOOR"},
        {{"battman", "?"}, "Blocks with attributes: A\\x1B[2J, DOOR"},
    };
    for (const auto& c : cases) {
        for (const char* line : c.typed) type(s, {line});
        ASSERT_FALSE(s.output().empty()) << c.typed[0];
        EXPECT_EQ(s.output().back(), c.shown) << c.typed[0];
        s.cancel();
    }
}

TEST(Attdisp, ModesBothFaces) {
    struct Case {
        const char* params;
        const char* want;
    };
    const Case cases[] = {
        {R"({"mode":" Normal "})", R"({"attmode":1})"},
        {R"({"mode":"n"})", R"({"attmode":1})"},
        {R"({"mode":"ON"})", R"({"attmode":2})"},
        {R"({"mode":"off"})", R"({"attmode":0})"},
        {R"({"mode":2})", "invalid parameters for `attdisp`: `mode` (\"normal\", \"on\" or \"off\") is required"},
        {R"({"mode":"o"})", "invalid parameters for `attdisp`: `mode` (\"normal\", \"on\" or \"off\") is required"},
        {"{}", "invalid parameters for `attdisp`: `mode` (\"normal\", \"on\" or \"off\") is required"},
    };
    Session s = session();
    for (const auto& c : cases) EXPECT_EQ(outcome(s, "attdisp", c.params), c.want) << c.params;

    s = session();
    (*s.doc_mut())->header.vars.erase("ATTMODE");
    type(s, {"attdisp"});
    EXPECT_EQ(s.prompt_text(), "Enter attribute visibility setting [Normal/ON/OFF] <Normal>");
    type(s, {"o"});
    EXPECT_EQ(s.output().back(), "Invalid option keyword.");
    type(s, {"on"});
    EXPECT_EQ((*s.doc())->header.i64("ATTMODE", -1), 2);
    type(s, {"attdisp"});
    EXPECT_EQ(s.prompt_text(), "Enter attribute visibility setting [Normal/ON/OFF] <ON>");
    type(s, {""});
    EXPECT_FALSE(s.running_command());
    EXPECT_EQ((*s.doc())->header.i64("ATTMODE", -1), 2) << "Enter leaves it";
}

TEST(Attsync, AttributesStandAtTheReferenceHeight) {
    // A raised reference (as files bring them) keeps its attributes at its height after ATTSYNC,
    // and a new reference of a block whose base point is raised puts that point at its own height.
    Session s = door_session();
    {
        auto& d = **s.doc_mut();
        auto b = std::make_shared<brivok_doc::tables::Block>(*d.blocks.at("DOOR"));
        b->base = {1, 1, 0.5};
        d.blocks["DOOR"] = b;
    }
    const Handle placed = place(s, {5, 5}, "{}", 2, 2);
    EXPECT_DOUBLE_EQ(reference_of(s, placed).attribs[0].text.insert.z, -1.0) << "0 - 2 x 0.5";

    const Handle raised = place(s, {5, 5});
    ASSERT_TRUE((*s.doc_mut())->modify_entity(raised, [](ent::Entity& e) {
        auto& ins = *e.kind.get_if<Type::Insert>();
        ins.insert.z = 5;
        ins.scale.z = 2;
        for (auto& a : ins.attribs) a.text.insert.z = 4;
    }));
    ASSERT_TRUE(attribs::sync(s, "DOOR"));
    const auto& ins = reference_of(s, raised);
    ASSERT_EQ(ins.attribs.size(), 2u);
    for (const auto& a : ins.attribs) {
        EXPECT_DOUBLE_EQ(a.text.insert.z, 4.0) << a.tag << ": 5 - 2 x 0.5";
    }
    EXPECT_DOUBLE_EQ(reference_of(s, placed).attribs[0].text.insert.z, -1.0);
}

TEST(Attsync, AttributesTakeTheDefinitionsFlags) {
    // Verify, preset and lock position come from the definition at placement and at every sync.
    Session s = door_session();
    const Handle ref = place(s, {0, 0});
    {
        auto& d = **s.doc_mut();
        auto b = std::make_shared<brivok_doc::tables::Block>(*d.blocks.at("DOOR"));
        for (const auto& e : b->entities) {
            if (e->kind.get_if<Type::AttDef>() == nullptr) continue;
            ASSERT_TRUE(b->entities.modify(e->handle, [](ent::Entity& x) {
                auto& a = *x.kind.get_if<Type::AttDef>();
                a.verify = a.tag == "WIDTH";
                a.lock_position = a.tag == "WIDTH";
                a.preset = a.tag == "DEPTH";
            }));
        }
        d.blocks["DOOR"] = b;
    }
    const Handle placed = place(s, {5, 0});
    ASSERT_TRUE(attribs::sync(s, "DOOR"));
    for (Handle h : {ref, placed}) {
        const auto& ins = reference_of(s, h);
        ASSERT_EQ(ins.attribs.size(), 2u);
        EXPECT_TRUE(ins.attribs[0].verify && ins.attribs[0].lock_position && !ins.attribs[0].preset);
        EXPECT_TRUE(!ins.attribs[1].verify && !ins.attribs[1].lock_position && ins.attribs[1].preset);
    }
}

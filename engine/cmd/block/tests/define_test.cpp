// The block rules, BLOCK and -BLOCK in both faces, the block list, BASE and ATTDEF.
#include <fmt/format.h>

#include "engine/cmd/block/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::blocks;
namespace blocks = brivok_engine::cmd::blocks;

// Each name is paired with whether it is valid. Spaces around a letter are allowed but count
// towards the limit: 254 letters and a space make 255 and pass, 255 and a space make 256 and fail.
// Names of blanks alone fail.
TEST(BlockRules, Names) {
    const std::pair<std::string, bool> cases[] = {
        {std::string(255, 'a'), true},  {std::string(254, 'a') + " ", true}, {std::string(255, 'a') + " ", false},
        {[] {
             std::string s;
             // Each pass adds one character of two bytes, so 128 characters make 256 bytes. The
             // name is refused, which shows that the limit of 255 counts bytes, not characters.
             for (int i = 0; i < 128; ++i) s += "\xc3\xa9";
             return s;
         }(),
         false},
        {"", false},         {"   ", false},      {"\t", false},          {" a", true},     {"a b ", true},
        {"*U1", false},      {"a*b", false},      {"a|b", false},         {"a-_.$", true},  {"a`b", false},
        {"a=b", false},      {"a\\b", false},
    };
    for (const auto& [name, valid] : cases) EXPECT_EQ(blocks::valid_block_name(name), valid) << name;
}

TEST(BlockRules, SelfReferenceThroughNestingAndCycles) {
    Session s = session();
    auto& d = **s.doc_mut();
    // Stores a block whose single entity is a reference to `refers`. The name referred to need not
    // be defined, which the cases below make use of.
    auto def = [&](const std::string& name, const std::string& refers) {
        auto b = std::make_shared<brivok_doc::tables::Block>(name);
        ent::Insert ins;
        ins.block = refers;
        (void)b->entities.push(ent::Entity{*d.next_handle.take(), {}, ent::EntityKind(ins)});
        d.blocks[name] = b;
    };
    // "Door" is never defined here, so the match has to be made on the name a reference holds, not
    // on a definition that was looked up.
    def("FRAME", "Door");
    // A and B refer to each other. A search for a third name has to remember which blocks it has
    // visited, or it would go round this pair without end.
    def("A", "B");
    def("B", "A");
    // These entities have empty handles and are never added to the drawing: the test takes a plain
    // list of candidates and uses the drawing just to look up nested definitions.
    auto ref = [](std::string name) {
        ent::Insert ins;
        ins.block = std::move(name);
        return std::vector<ent::Entity>{ent::Entity{{}, {}, ent::EntityKind(ins)}};
    };
    // A direct reference, matched without regard to case. The next line reaches the same name one
    // level down, through FRAME.
    EXPECT_TRUE(blocks::references_block(d, ref("door"), "DOOR"));
    EXPECT_TRUE(blocks::references_block(d, ref("FRAME"), "DOOR"));
    EXPECT_FALSE(blocks::references_block(d, ref("A"), "C"));
    // A reference to a block the drawing does not hold leads nowhere: the answer is false, not an
    // error.
    EXPECT_FALSE(blocks::references_block(d, ref("MISSING"), "C"));
}

// A multileader draws its content block as a reference does: one showing the block, directly or
// from a nested definition, would make the block draw itself without end.
TEST(BlockRules, MultileaderContentIsASelfReference) {
    Session s = session();
    auto& d = **s.doc_mut();
    // Builds a multileader that shows the named block, as a loose entity with an empty handle.
    auto showing = [](const std::string& name) {
        ent::MLeader ml;
        ml.block = block_ref(name);
        return ent::Entity{{}, {}, ent::EntityKind(std::move(ml))};
    };
    auto tag = std::make_shared<brivok_doc::tables::Block>("TAG");
    (void)tag->entities.push(showing("Door"));
    d.blocks["TAG"] = tag;
    EXPECT_TRUE(blocks::references_block(d, std::vector{showing("door")}, "DOOR"));
    // The path here has two kinds of link: an ordinary reference to TAG, then the multileader
    // inside TAG that shows Door.
    EXPECT_TRUE(blocks::references_block(d, std::vector{ent::Entity{{}, {}, ent::EntityKind(block_ref("TAG"))}}, "DOOR"));
    // The same nesting searched for a name that is not in it, so that a nested multileader alone
    // does not count as a match.
    EXPECT_FALSE(blocks::references_block(d, std::vector{showing("TAG")}, "WINDOW"));

    // BLOCK refuses it and changes nothing.
    const Handle l = add_line(s, {0, 0}, {1, 1});
    // With `keep` set to delete no reference to DOT is left in model space, so the multileader
    // added next is what makes the redefinition refer to itself.
    ASSERT_TRUE(s.execute("block", Json::parse(fmt::format(R"({{"name":"DOT","handles":["{}"],"keep":"delete"}})", l.hex()))));
    ent::MLeader ml;
    ml.landing = {5, 5, 0};
    ml.block = block_ref("DOT");
    const Handle shows = *s.add_entity(ent::EntityKind(std::move(ml)));
    const auto before = *s.doc();
    // The request says "dot" and the block is stored as "DOT": the names match without case, and
    // the message quotes the spelling of the request.
    EXPECT_EQ(outcome(s, "block", fmt::format(R"({{"name":"dot","handles":["{}"]}})", shows.hex()).c_str()),
              "invalid parameters for `block`: Block \"dot\" references itself.");
    EXPECT_EQ(*s.doc(), before);
}

TEST(BlockRules, NonZero) {
    EXPECT_EQ(*blocks::nonzero("2"), 2.0);
    EXPECT_EQ(*blocks::nonzero("-0.5"), -0.5);
    // Zero, text that is no number and empty text all end in one message, so a prompt needs a
    // single refusal for them.
    for (const char* t : {"0", "0.0", "abc", ""}) {
        EXPECT_EQ(blocks::nonzero(t).error().text(), "Requires a non-zero number.") << t;
    }
}

TEST(BlockJson, ConvertsRetainsOrDeletes) {
    Session s = session();
    const Handle l1 = add_line(s, {0, 0}, {1, 1});
    const Handle l2 = add_line(s, {0, 1}, {1, 0});
    // No `keep` is given, so this call shows the default of `block`: the two lines are converted
    // into one reference.
    const auto params = fmt::format(R"({{"name":"DOOR","base":[1,2],"handles":["{}","{}"]}})", l1.hex(), l2.hex());
    const std::string out = outcome(s, "block", params.c_str());
    auto door = (*s.doc())->block("DOOR");
    ASSERT_TRUE(door);
    EXPECT_EQ(door->entities.len(), 2u);
    EXPECT_EQ(door->base, (Vec3{1, 2, 0}));
    // The originals may stay in the drawing, when retained or on a locked layer, so a copy under
    // the same handle would leave two objects sharing it.
    for (const auto& e : door->entities) EXPECT_NE(e->handle, l1) << "copies get new handles";
    const auto m = model(s);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(out, fmt::format(R"({{"block":"DOOR","insert":"{}"}})", m[0].handle.hex()));
    // The reference is placed at the block's own base point, (1, 2), so the copies appear exactly
    // where the lines were.
    EXPECT_EQ(as_insert(m[0]).insert, (Vec3{1, 2, 0}));
    EXPECT_EQ(outcome(s, "blocks.list", "{}"),
              R"({"blocks":[{"base":[1.0,2.0],"description":"","entities":2,"name":"DOOR"}]})");
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Make...");

    // One row of the table: the command, its `keep` member, how many lines remain in model space
    // and whether a reference is left there.
    struct Case {
        const char* id;
        const char* keep;  // JSON text of the member, or null
        std::size_t lines_left;
        bool reference;
    };
    // The two commands differ when `keep` is absent: `block` converts, as shown above, while
    // `-block` deletes and leaves no reference. For `-block` an explicit JSON null is not the same
    // as absent: it converts.
    const Case cases[] = {
        {"block", R"("retain")", 1, false}, {"block", R"("Retain")", 1, false}, {"block", R"("DELETE")", 0, false},
        {"-block", nullptr, 0, false},     {"-block", R"("convert")", 0, true}, {"-block", "null", 0, true},
    };
    {
        // A `keep` of the wrong type is refused: the objects stay.
        Session t = session();
        const Handle l = add_line(t, {0, 0}, {1, 1});
        // The default of `-block` deletes the objects, so taking a wrong `keep` for a missing one
        // would lose the line. The message names `block` even though `-block` was called.
        EXPECT_EQ(outcome(t, "-block", fmt::format(R"({{"name":"W","handles":["{}"],"keep":3}})", l.hex()).c_str()),
                  "invalid parameters for `block`: `keep` must be convert, retain or delete");
        EXPECT_EQ(model_lines(t).size(), 1u);
        // So are the other optional values, in BLOCK's name.
        for (const char* extra : {R"("description":5)", R"("annotative":"yes")", R"("base":"here")"}) {
            const std::string r = outcome(t, "-block", fmt::format(R"({{"name":"W","handles":["{}"],{}}})", l.hex(), extra).c_str());
            // Searching backwards from position 0 can match just at the start, so this checks the
            // prefix and leaves the rest of the message open.
            EXPECT_EQ(r.rfind("invalid parameters for `block`: ", 0), 0u) << extra << r;
        }
        EXPECT_EQ(model_lines(t).size(), 1u);
    }
    for (const Case& c : cases) {
        Session t = session();
        const Handle l = add_line(t, {0, 0}, {1, 1});
        std::string p = fmt::format(R"({{"name":"W","handles":["{}"])", l.hex());
        // A null pointer adds no member at all, while the text "null" adds a member whose value is
        // JSON null. The table needs both.
        if (c.keep) p += fmt::format(R"(,"keep":{})", c.keep);
        p += "}";
        const std::string r = outcome(t, c.id, p.c_str());
        EXPECT_EQ(model_lines(t).size(), c.lines_left) << c.id << p;
        // Whatever in model space is not a line is counted as the reference: 1 - 0 = 1 after a
        // conversion, 1 - 1 = 0 when the line is retained.
        EXPECT_EQ(model(t).size() - model_lines(t).size(), c.reference ? 1u : 0u) << c.id << p;
        // The result has an `insert` member even when no reference is made; it is then null rather
        // than left out.
        EXPECT_EQ(r.find("\"insert\":null") != std::string::npos, !c.reference) << r;
    }
}

// BLOCK and -BLOCK leave objects on locked layers where they are, as every command does; the
// block holds copies of them all.
TEST(BlockJson, ObjectsOnLockedLayersStay) {
    for (const char* id : {"block", "-block"}) {
        Session s = session();
        auto& d = **s.doc_mut();
        d.layers.emplace_back("Fixed");
        d.layers.back().locked = true;
        const Handle free_line = add_line(s, {0, 0}, {1, 1});
        const Handle locked = *s.add_entity(ent::Line{{0, 1, 0}, {1, 0, 0}});
        // The lock is a rule for commands. The document itself accepts this edit, which is how the
        // setup gets an object onto a layer that is already locked.
        ASSERT_TRUE((*s.doc_mut())->modify_entity(locked, [](ent::Entity& e) { e.common.layer = "Fixed"; }));
        const auto p = fmt::format(R"({{"name":"DOOR","handles":["{}","{}"]}})", free_line.hex(), locked.hex());
        // Just the start of the result is compared, since what follows differs: by default `block`
        // leaves a reference and `-block` none.
        ASSERT_EQ(outcome(s, id, p.c_str()).rfind(R"({"block":"DOOR")", 0), 0u) << id;
        // Being locked keeps an object in place but not out of the block: both lines are copied,
        // then the free one alone is removed.
        EXPECT_EQ((*s.doc())->block("DOOR")->entities.len(), 2u) << id;
        EXPECT_FALSE((*s.doc())->entity(free_line)) << id;
        EXPECT_TRUE((*s.doc())->entity(locked)) << id;
    }
}

// A viewport belongs to its layout's sheet: BLOCK, an associative array and WBLOCK leave it there,
// out of what they make, and a selection of nothing else is no selection.
TEST(BlockJson, ViewportsStayOnTheirSheet) {
    for (const char* id : {"block", "arrayrect"}) {
        SCOPED_TRACE(id);
        Session s = session();
        ent::Viewport port;
        port.center = {3, 3, 0};
        port.width = 4;
        port.height = 3;
        port.id = 2;
        const Handle vp = *(*s.doc_mut())->add(brivok_doc::Space::paper("Layout1"), {}, port);
        const Handle line = *(*s.doc_mut())->add(brivok_doc::Space::paper("Layout1"), {}, ent::Line{{0, 0, 0}, {1, 1, 0}});
        // One set of parameters serves both commands. Members that one of them has no use for do
        // not make it fail.
        const auto both = fmt::format(R"({{"name":"DOOR","handles":["{}","{}"],"rows":1,"cols":2,"colSpacing":10}})",
                                      vp.hex(), line.hex());
        (void)s.take_output();
        ASSERT_TRUE(s.execute(id, Json::parse(both)));
        // BLOCK says what it left out, as a paste does.
        if (std::string_view(id) == "block") {
            EXPECT_EQ(s.take_output(), std::vector<std::string>{"1 viewport(s) left out: a viewport belongs to a layout's sheet"});
        }
        // The viewport keeps both its handle and its sheet, while the line beside it is taken into
        // the block.
        EXPECT_TRUE((*s.doc())->entity(vp));
        EXPECT_EQ((*s.doc())->space_of(vp), brivok_doc::Space::paper("Layout1"));
        EXPECT_FALSE((*s.doc())->entity(line));
        // All blocks are searched, not just DOOR, because the array keeps its contents in a block
        // whose name this test does not rely on.
        for (const auto& [name, block] : (*s.doc())->blocks) {
            for (const auto& e : block->entities) EXPECT_NE(e->kind.type(), ent::EntityKind::Type::Viewport) << name;
        }
        // With the viewport left out nothing remains to work on, so the command fails instead of
        // making an empty block or array.
        EXPECT_FALSE(s.execute(id, Json::parse(fmt::format(R"({{"name":"D2","handles":["{}"],"rows":1,"cols":2,"colSpacing":10}})", vp.hex()))));
    }
}

// Objects on a sheet made into a block, or arrayed, are stood in for on that sheet, whatever
// space the command runs in: the reference went into the current space, taking them off the sheet.
TEST(BlockJson, TheReferenceStandsOnTheSheetOfItsObjects) {
    for (const char* id : {"block", "arrayrect"}) {
        SCOPED_TRACE(id);
        Session s = session();
        const auto sheet = brivok_doc::Space::paper("Layout1");
        const Handle line = *(*s.doc_mut())->add(sheet, {}, ent::Line{{0, 0, 0}, {2, 0, 0}});
        const auto before = *s.doc();
        // The test depends on this: the command has to run in model space while its object lies on
        // the sheet, or the two spaces could not be told apart.
        ASSERT_EQ(s.space(), brivok_doc::Space::model());
        const auto p = fmt::format(R"({{"name":"Q","handles":["{}"],"rows":1,"cols":2,"colSpacing":10}})", line.hex());
        const auto r = s.execute(id, Json::parse(p));
        ASSERT_TRUE(r);
        // Model space stays empty and the sheet holds exactly one entity, the reference in place
        // of the line.
        EXPECT_TRUE(model(s).empty());
        const auto& sheet_store = *(*s.doc())->space(sheet);
        ASSERT_EQ(sheet_store.len(), 1u);
        EXPECT_EQ((*sheet_store.begin())->kind.type(), Type::Insert);
        ASSERT_TRUE(s.undo());
        EXPECT_EQ(*s.doc(), before);
    }
}

// The reference BLOCK converts objects into, and the reference of an associative array, stand
// for the objects in their groups: held once, where the first was, by every group that held any
// of them. Undo gives the objects and the groups back.
TEST(BlockJson, TheReferenceTakesThePlaceOfItsObjects) {
    for (const char* id : {"block", "arrayrect"}) {
        SCOPED_TRACE(id);
        Session s = session();
        std::vector<Handle> l;
        for (int i = 0; i < 4; ++i) l.push_back(add_line(s, {0, double(i)}, {1, double(i)}));
        auto& groups = (*s.doc_mut())->groups;
        // The command takes l[1] and l[2]. G holds one of them between two lines that stay; H
        // holds both and nothing else.
        groups.push_back({"G", "", {l[0], l[1], l[3]}, true});
        groups.push_back({"H", "", {l[2], l[1]}, true});
        const auto before = *s.doc();
        const auto p = fmt::format(R"({{"name":"DOOR","handles":["{}","{}"],"rows":1,"cols":2,"colSpacing":10}})",
                                   l[1].hex(), l[2].hex());
        ASSERT_TRUE(s.execute(id, Json::parse(p)));
        const auto m = model(s);
        // Four lines less the two taken plus one reference make three. The reference is drawn
        // last, behind l[0] and l[3] in the list.
        ASSERT_EQ(m.size(), 3u);
        const Handle ref = m[2].handle;
        EXPECT_EQ(m[2].kind.type(), Type::Insert);
        EXPECT_EQ(m[0].handle, l[0]);
        EXPECT_EQ(m[1].handle, l[3]);
        const auto& now = (*s.doc())->groups;
        ASSERT_EQ(now.size(), 2u);
        // In G the reference takes the middle place, where l[1] was, so the order of the members
        // is kept.
        EXPECT_EQ(now[0].members, (std::vector<Handle>{l[0], ref, l[3]}));
        // H lost both its members to the same reference, which is listed once, not twice.
        EXPECT_EQ(now[1].members, (std::vector<Handle>{ref}));
        ASSERT_TRUE(s.undo());
        EXPECT_EQ(*s.doc(), before);
    }
}

TEST(BlockJson, RefusalsChangeNothing) {
    Session s = session();
    const Handle l = add_line(s, {0, 0}, {1, 1});
    // The line is retained because later cases and the accepted call at the end still need its
    // handle.
    ASSERT_TRUE(s.execute("block", Json::parse(fmt::format(R"({{"name":"door","handles":["{}"],"keep":"retain"}})", l.hex()))));
    // A reference to "door" has to exist in the drawing for the case that redefines "DOOR" from
    // it.
    const Handle ref = *blocks::insert(s, "door", {5, 5}, 1, 0, Json::object());
    const auto before = *s.doc();
    // Each row has one reason to be refused. The handle FFFF names no object, which counts as an
    // empty selection, and a name of 256 letters is one over the limit.
    const std::pair<std::string, const char*> cases[] = {
        {fmt::format(R"({{"name":"X","handles":["{}"],"keep":"retian"}})", l.hex()),
         "invalid parameters for `block`: `keep` must be convert, retain or delete"},
        {fmt::format(R"({{"name":"DOOR","handles":["{}","{}"]}})", l.hex(), ref.hex()),
         "invalid parameters for `block`: Block \"DOOR\" references itself."},
        {R"({"name":"A*B","handles":["100"]})", "invalid parameters for `block`: invalid block name"},
        {std::string(R"({"name":")") + std::string(256, 'a') + R"(","handles":["100"]})",
         "invalid parameters for `block`: invalid block name"},
        {R"({"name":"X","handles":["FFFF"]})", "invalid parameters for `block`: no objects selected"},
        {R"({"name":"X","base":[1e308,0],"handles":["100"]})",
         "invalid parameters for `block`: `base` must be at most 1e12 in x and y"},
        {R"({"handles":["100"]})", "invalid parameters for `block`: `name` is required"},
    };
    for (const auto& [params, text] : cases) {
        EXPECT_EQ(outcome(s, "block", params.c_str()), text);
        EXPECT_EQ(*s.doc(), before) << params;
    }
    // The longest name allowed, 255 letters, next to the 256 refused above.
    std::string ok = std::string(R"({"name":")") + std::string(255, 'a') + R"(","handles":[")" + l.hex() + R"("]})";
    // None of the refusals in this test contains the word "insert", so finding it shows that the
    // block was made.
    EXPECT_NE(outcome(s, "block", ok.c_str()).find("insert"), std::string::npos);
}

TEST(BlockJson, RedefinitionKeepsTheStoredSpellingAndAnnotative) {
    Session s = session();
    const Handle a = add_line(s, {0, 0}, {1, 1});
    ASSERT_TRUE(s.execute("block", Json::parse(fmt::format(R"({{"name":"Door","description":"old","handles":["{}"]}})", a.hex()))));
    const Handle b = add_line(s, {0, 0}, {2, 2});
    const Handle c = add_line(s, {0, 0}, {3, 3});
    // The result repeats the name as it was asked for, "door". The 24 characters compared end just
    // before the new reference's handle, which is not known beforehand.
    EXPECT_EQ(outcome(s, "block",
                      fmt::format(R"({{"name":"door","handles":["{}","{}"],"annotative":true}})", b.hex(), c.hex()).c_str())
                  .substr(0, 24),
              R"({"block":"door","insert")");
    const auto& d = **s.doc();
    // Redefining under another case replaces the entry. A second block beside the first would
    // leave two names that differ in case alone.
    EXPECT_EQ(d.blocks.size(), 1u);
    auto door = d.block("Door");
    EXPECT_EQ(door->name, "Door");
    EXPECT_EQ(door->entities.len(), 2u);
    // The second call gave no description, so the old one is cleared rather than carried over.
    EXPECT_EQ(door->description, "");
    EXPECT_TRUE(door->annotative);
    const auto m = model(s);
    // A reference to an annotative block gets one scale of its own, the sign that it follows the
    // annotation scale.
    EXPECT_EQ(m.back().common.annoScales.size(), 1u);
    // The string "true" is no request: it is refused, and nothing is defined.
    const Handle e = add_line(s, {0, 0}, {1, 1});
    EXPECT_EQ(outcome(s, "block", fmt::format(R"({{"name":"Other","handles":["{}"],"annotative":"true"}})", e.hex()).c_str()),
              "invalid parameters for `block`: `annotative` (true/false) is required");
    EXPECT_FALSE((*s.doc())->block("Other"));
}

TEST(BlockTyped, NamesRedefinitionAndSelection) {
    Session s = session();
    // The question mark lists the blocks and then asks for the name again, so the next answer
    // typed is still a name.
    type(s, {"block", "?"});
    EXPECT_EQ(s.output().back(), "Defined blocks: (none)");
    type(s, {"a*b"});
    EXPECT_EQ(s.output().back(), "Invalid block name.");
    // An invalid name does not end the command: the same prompt returns.
    EXPECT_EQ(s.prompt_text(), "Enter block name [?]");
    s.cancel();
    const Handle l1 = add_line(s, {0, 0}, {1, 1});
    add_line(s, {0, 1}, {1, 0});
    type(s, {"block", "DOOR", "1,2"});
    EXPECT_EQ(s.prompt_text(), "Select objects");
    // "all" selects every object and the empty answer ends the selection, which completes the
    // command.
    type(s, {"all", ""});
    EXPECT_EQ(s.output().back(), "Block \"DOOR\" defined with 2 object(s).");
    EXPECT_EQ(model(s).size(), 1u);
    EXPECT_EQ((*s.doc())->block("DOOR")->entities.len(), 2u);
    ASSERT_FALSE(s.running_command());

    // The redefinition question: y... accepts, anything else goes back to the name.
    type(s, {"-block", "door"});
    // The question quotes the name as typed, though the stored block is DOOR. Its default is No.
    EXPECT_EQ(s.prompt_text(), "Block \"door\" already exists. Redefine it? [Yes/No] <N>");
    // An empty answer takes the default, so the definition is kept and the name is asked for
    // again.
    type(s, {""});
    EXPECT_EQ(s.prompt_text(), "Enter block name [?]");
    type(s, {"door", "yup"});
    EXPECT_EQ(s.prompt_text(), "Specify insertion base point [Annotative]");
    (void)l1;
    type(s, {"0,0"});
    // Ending the selection with nothing selected cancels the command. The redefinition was already
    // accepted, but DOOR still has its two entities: nothing is replaced before the objects are
    // known.
    type(s, {""});
    EXPECT_EQ(s.output().back(), "*Cancel*");
    EXPECT_EQ((*s.doc())->block("DOOR")->entities.len(), 2u);
}

// The base point's Annotative makes the block annotative, as the JSON form's `annotative` does,
// and the reference BLOCK leaves in place takes the current annotation scale.
TEST(BlockTyped, AnnotativeAtTheBasePoint) {
    Session s = session();
    add_line(s, {0, 0}, {1, 1});
    // Choosing Annotative is not an answer to the base point, so the same prompt follows and the
    // point still has to be given.
    type(s, {"block", "TAG", "a"});
    EXPECT_EQ(s.output().back(), "The block will be annotative.");
    EXPECT_EQ(s.prompt_text(), "Specify insertion base point [Annotative]");
    type(s, {"0,0", "all", ""});
    EXPECT_TRUE((*s.doc())->block("TAG")->annotative);
    EXPECT_EQ(model(s).back().common.annoScales.size(), 1u);
    add_line(s, {0, 0}, {2, 1});
    // The choice lasts for one run of the command: the next block, made without it, is not
    // annotative. "all" takes in the reference to TAG too, which is no self-reference for PLAIN.
    type(s, {"block", "PLAIN", "0,0", "all", ""});
    EXPECT_FALSE((*s.doc())->block("PLAIN")->annotative);
}

TEST(BlockTyped, SelfReferenceIsEchoedAndChangesNothing) {
    Session s = session();
    const Handle l = add_line(s, {0, 0}, {1, 1});
    // By default the line is converted, so model space now holds a reference to DOOR.
    ASSERT_TRUE(s.execute("block", Json::parse(fmt::format(R"({{"name":"DOOR","handles":["{}"]}})", l.hex()))));
    const auto before = *s.doc();
    // "all" picks up that reference, so the redefinition would put DOOR inside itself. This is
    // found after the last answer, when the objects are known.
    type(s, {"-block", "DOOR", "y", "0,0", "all", ""});
    EXPECT_EQ(s.output().back(), "invalid parameters for `block`: Block \"DOOR\" references itself.");
    EXPECT_EQ(*s.doc(), before);
}

// An attached xref keeps its attachment: a local definition of its name would end it without a
// word, the file no longer named and the references showing the new objects.
TEST(BlockJson, AnXrefIsNotRedefined) {
    Session s = session();
    const Handle l = add_line(s, {0, 0}, {1, 1});
    {
        auto plan = std::make_shared<brivok_doc::tables::Block>("PLAN");
        // A path is all that makes this block an xref for the refusal, so no file is needed.
        plan->xrefPath = "plan.dxf";
        (*s.doc_mut())->blocks.insert_or_assign("PLAN", std::move(plan));
    }
    const auto before = *s.doc();
    const std::size_t steps = (**s.state()).undo_depth();
    // The name is quoted as stored, PLAN, although both faces below ask for "plan".
    const std::string refusal = "Block \"PLAN\" is an external reference: it cannot be redefined.";
    for (const char* id : {"block", "-block"}) {
        EXPECT_EQ(outcome(s, id, fmt::format(R"({{"name":"plan","handles":["{}"]}})", l.hex()).c_str()),
                  "invalid parameters for `block`: " + refusal)
            << id;
        EXPECT_EQ(*s.doc(), before) << id;
    }
    // Typed, the name is refused before anything else is asked.
    type(s, {"block", "plan"});
    EXPECT_EQ(s.output().back(), refusal);
    EXPECT_EQ(s.prompt_text(), "Enter block name [?]");
    s.cancel();
    EXPECT_EQ(*s.doc(), before);
    // Neither the two refused calls nor the cancelled prompt leaves an undo step behind.
    EXPECT_EQ((**s.state()).undo_depth(), steps);
}

TEST(BlockList, SkipsAnonymousInByteOrder) {
    Session s = session();
    EXPECT_EQ(outcome(s, "blocks.list", "{}"), R"({"blocks":[]})");
    auto& d = **s.doc_mut();
    // Entered out of order on purpose. Capital letters come before small ones in byte order, so
    // "B" is listed ahead of "a", and "*U3" is skipped.
    for (const char* n : {"a", "*U3", "B"}) d.blocks[n] = std::make_shared<brivok_doc::tables::Block>(n);
    EXPECT_EQ(outcome(s, "blocks.list", "{}"),
              R"({"blocks":[{"base":[0.0,0.0],"description":"","entities":0,"name":"B"},)"
              R"({"base":[0.0,0.0],"description":"","entities":0,"name":"a"}]})");
    const auto undo = (**s.state()).undo_stack().size();
    ASSERT_TRUE(s.execute("blocks.list", Json::object()));
    // Listing changes nothing, so it must not add a step that the user would have to undo.
    EXPECT_EQ((**s.state()).undo_stack().size(), undo);
}

TEST(Base, SetsInsbaseAndUndoes) {
    Session s = session();
    EXPECT_EQ(outcome(s, "base", R"({"at":[10,20]})"), "null");
    EXPECT_EQ((*s.doc())->header.point("INSBASE"), (Vec3{10, 20, 0}));
    // A point with one coordinate, a point that is text and no point at all are refused alike. A
    // point that is out of reach has a message of its own.
    for (const char* bad : {R"({"at":[10]})", R"({"at":"nowhere"})", "{}"}) {
        EXPECT_EQ(outcome(s, "base", bad), "invalid parameters for `base`: `at` ([x, y]) is required");
    }
    EXPECT_EQ(outcome(s, "base", R"({"at":[1e308,0]})"),
              "invalid parameters for `base`: `at` must be at most 1e12 in x and y");
    // One undo takes back the accepted call, which shows that the four refused calls after it
    // added no steps.
    ASSERT_TRUE(s.undo());
    EXPECT_NE((*s.doc())->header.point("INSBASE"), (Vec3{10, 20, 0}));
}

TEST(Attdef, JsonForm) {
    Session s = session();
    const std::string out = outcome(s, "attdef", R"({"tag":"width","at":[1,2]})");
    const auto m = model(s);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(out, fmt::format(R"({{"handle":"{}"}})", m[0].handle.hex()));
    const auto& a = *m[0].kind.get_if<Type::AttDef>();
    // The tag is stored in capitals. With no prompt given, the tag as it was typed, "width",
    // becomes the prompt.
    EXPECT_EQ(a.tag, "WIDTH");
    EXPECT_EQ(a.prompt, "width");
    EXPECT_EQ(a.text.style, "Standard");
    EXPECT_EQ(a.text.insert, (Vec3{1, 2, 0}));
    for (const char* bad : {R"({"tag":"a b","at":[0,0]})", R"({"tag":"","at":[0,0]})"}) {
        EXPECT_EQ(outcome(s, "attdef", bad), "invalid parameters for `attdef`: tag must be non-empty without spaces");
    }
    EXPECT_EQ(outcome(s, "attdef", R"({"at":[0,0]})"), "invalid parameters for `attdef`: `tag` is required");
    EXPECT_EQ(outcome(s, "attdef", R"({"tag":"h","at":[0,0],"height":1e308})"),
              "invalid parameters for `attdef`: `height` must be at most 1e12");
    // A negative height would draw nothing, here and in every attribute the definition gives.
    EXPECT_EQ(outcome(s, "attdef", R"({"tag":"h","at":[0,0],"height":-2})"),
              "invalid parameters for `attdef`: `height` must be zero or positive");
    // Still the one definition from the start of the test: none of the refused calls added an
    // entity.
    EXPECT_EQ(model(s).size(), 1u);
    (*s.doc_mut())->header.set_str("TEXTSIZE", " 2.5 ");
    (*s.doc_mut())->header.set_str("TEXTSTYLE", "Notes");
    // Without `height` the size comes from TEXTSIZE, whose surrounding spaces do not matter: " 2.5
    // " gives 2.5. A height of 0 that was given stays 0. The first row also shows that a tab in a
    // tag is accepted where a space is not.
    const struct {
        const char* params;
        double height;
    } heights[] = {{R"({"tag":"a\tb","at":[0,0]})", 2.5}, {R"({"tag":"h","at":[0,0]})", 2.5},
                   {R"({"tag":"h","at":[0,0],"height":0})", 0.0}};
    // A height that is no number is refused rather than passed over for the default.
    EXPECT_EQ(outcome(s, "attdef", R"({"tag":"h","at":[0,0],"height":"3"})"),
              "invalid parameters for `attdef`: `height` (number) is required");
    for (const auto& c : heights) {
        ASSERT_TRUE(s.execute("attdef", Json::parse(c.params)));
        const auto m2 = model(s);
        // The newest entity is last in model space, so this is the definition just made.
        const auto& made = *m2.back().kind.get_if<Type::AttDef>();
        EXPECT_EQ(made.text.height, c.height) << c.params;
        EXPECT_EQ(made.text.style, "Notes");
    }
}

// An attribute definition made in a slanted, narrow style carries that shape itself, by both
// faces, and so do the attributes its block's references get: it was made upright at width 1,
// so tags in an isometric style stood upright beside their slanted notes.
TEST(Attdef, TakesTheShapeOfItsStyle) {
    Session s = session();
    // The style is made current, so neither form of the command below has to name it. Its slant is
    // given in degrees and held in radians: 30 becomes pi / 6.
    ASSERT_TRUE(s.execute("style", Json::parse(R"({"name":"Iso","widthFactor":0.8,"oblique":30,"current":true})")));
    ASSERT_TRUE(s.execute("attdef", Json::parse(R"({"tag":"TAG","at":[0,5],"height":2})")));
    // The empty answers are the prompt and the default value; the last answer is the start point.
    type(s, {"attdef", "SIZE", "", "", "0,-5"});
    const auto m = model(s);
    ASSERT_EQ(m.size(), 2u);
    std::vector<std::string> handles;
    for (const auto& e : m) {
        const auto& a = *e.kind.get_if<Type::AttDef>();
        SCOPED_TRACE(a.tag);
        EXPECT_EQ(a.text.style, "Iso");
        EXPECT_DOUBLE_EQ(a.text.widthFactor, 0.8);
        EXPECT_NEAR(a.text.oblique, brivok_geom::kPi / 6, 1e-12);
        handles.push_back(e.handle.hex());
    }
    // The definitions are deleted from model space, so the reference inserted next is the only
    // entity there.
    ASSERT_TRUE(s.execute("block", Json{{"name", "VALVE"}, {"base", {0, 0}}, {"handles", handles}, {"keep", "delete"}}));
    // The reference is turned by 30 degrees, the same angle as the slant. The slant checked below
    // has to stay pi / 6: the rotation must not be added to it.
    ASSERT_TRUE(s.execute("insert", Json::parse(R"({"name":"VALVE","at":[10,10],"rotation":30})")));
    const auto refs = model(s);
    ASSERT_EQ(refs.size(), 1u);
    const auto& ref = as_insert(refs[0]);
    ASSERT_EQ(ref.attribs.size(), 2u);
    for (const auto& a : ref.attribs) {
        SCOPED_TRACE(a.tag);
        EXPECT_DOUBLE_EQ(a.text.widthFactor, 0.8);
        EXPECT_NEAR(a.text.oblique, brivok_geom::kPi / 6, 1e-12);
    }
}

TEST(Attdef, Typed) {
    Session s = session();
    // A tag is required, so an empty answer brings the same prompt back.
    type(s, {"attdef", ""});
    EXPECT_EQ(s.prompt_text(), "Enter attribute tag name");
    // The second answer leaves the prompt empty. It stays empty in the definition, unlike in the
    // JSON form, where a missing prompt is filled from the tag.
    type(s, {"width", ""});
    EXPECT_EQ(s.prompt_text(), "Enter default attribute value");
    type(s, {"900"});
    EXPECT_EQ(s.prompt_text(), "Specify start point of text");
    type(s, {"3,4"});
    const auto m = model(s);
    ASSERT_EQ(m.size(), 1u);
    const auto& a = *m.back().kind.get_if<Type::AttDef>();
    EXPECT_EQ(a.tag, "WIDTH");
    EXPECT_EQ(a.prompt, "");
    EXPECT_EQ(a.text.value, "900");
    // The typed form asks for no height, so the definition takes the default of a new session.
    EXPECT_EQ(a.text.height, 0.2);
    EXPECT_FALSE(a.invisible);
}

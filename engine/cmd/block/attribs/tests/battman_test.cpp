// BATTMAN in both faces: listing, editing, removing and reordering a block's attribute
// definitions, and the references that follow.
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "doc/entity/insert.hpp"
#include "engine/cmd/block/attribs/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::attribs;

namespace {

// The tags of the block's store in order, "-" for other entities.
std::string store_tags(const Session& s, const char* block) {
    std::string out;
    for (const auto& e : (*s.doc())->block(block)->entities) {
        const auto* a = e->kind.get_if<Type::AttDef>();
        // The separator depends on what is already in the string, so a leading dash counts as an
        // item: DOOR reads "- WIDTH DEPTH MAKER".
        out += (out.empty() ? "" : " ") + (a != nullptr ? a->tag : std::string("-"));
    }
    return out;
}

// Joins tag and value in the reference's own order, so one comparison such as "WIDTH=900 DEPTH=40"
// checks order, tags and values together.
std::string ref_tags(const Session& s, Handle h) {
    std::string out;
    for (const auto& a : reference_of(s, h).attribs) out += (out.empty() ? "" : " ") + a.tag + "=" + a.text.value;
    return out;
}

// ABC: definitions A, a line, B, C.
Session abc_session() {
    Session s = door_session();
    auto& d = **s.doc_mut();
    auto b = std::make_shared<brivok_doc::tables::Block>("ABC");
    push(d, b->entities, ent::EntityKind::of<Type::AttDef>(attdef("A", "a", {0, 0, 0})));
    // The line stands between two definitions so that the moves can show that other entities keep
    // their slot in the store.
    push(d, b->entities, ent::Line{{0, 0, 0}, {1, 0, 0}});
    push(d, b->entities, ent::EntityKind::of<Type::AttDef>(attdef("B", "b", {0, 1, 0})));
    push(d, b->entities, ent::EntityKind::of<Type::AttDef>(attdef("C", "c", {0, 2, 0})));
    d.blocks["ABC"] = b;
    return s;
}

}  // namespace

// Covers the plain listing first and then one refusal after another, with a check that a refused
// call leaves the document alone.
TEST(Battman, ListingAndParameters) {
    Session s = door_session();
    place(s, {0, 0});
    (*s.doc_mut())->ensure_layer("PLAN|Tags");
    EXPECT_EQ(outcome(s, "battman", R"({"name":"door","action":7})"),
              "invalid parameters for `battman`: `action` (text) is required");
    // Without an action the call lists. The constant MAKER appears here although references get no
    // attribute for it, and no "synced" count is given because nothing was edited.
    EXPECT_EQ(outcome(s, "battman", R"({"name":"door"})"),
              R"({"attributes":[)"
              R"({"constant":false,"default":"800","height":0.5,"invisible":false,"layer":"0","prompt":"WIDTH?","tag":"WIDTH"},)"
              R"({"constant":false,"default":"40","height":0.5,"invisible":true,"layer":"0","prompt":"DEPTH?","tag":"DEPTH"},)"
              R"({"constant":true,"default":"ACME","height":0.5,"invisible":false,"layer":"0","prompt":"MAKER?","tag":"MAKER"}],)"
              R"("block":"DOOR","references":1})");
    struct Case {
        const char* params;
        const char* want;
    };
    // The expected texts also pin how input is read: "UP" is understood in any case, " nope " is
    // trimmed, a no-break space counts as a space in a tag, and tags and layers are reported in
    // their stored spelling. An order must name the constant MAKER too, hence 3 tags.
    const Case cases[] = {
        {"{}", "invalid parameters for `battman`: `name` is required"},
        {R"({"name":"nope"})", "Block \"nope\" not found."},
        {R"({"name":"DOOR","action":"spin"})",
         "invalid parameters for `battman`: unknown action \"spin\" (list, edit, remove, up, down, order or sync)"},
        {R"({"name":"DOOR","action":"UP"})", "invalid parameters for `battman`: `tag` is required for \"up\""},
        {R"({"name":"DOOR","action":"edit","height":"2"})", "invalid parameters for `battman`: `height` must be a number"},
        {R"({"name":"DOOR","action":"edit","tag":"width","height":0})", "The text height must be a positive number."},
        {R"({"name":"DOOR","action":"edit","tag":" nope ","height":1})", "Block \"DOOR\" has no attribute tagged \"nope\"."},
        {R"({"name":"DOOR","action":"edit","tag":"width","newTag":"a b"})", "A tag must be non-empty and without spaces."},
        {R"({"name":"DOOR","action":"edit","tag":"width","newTag":"a\u00a0b"})",
         "A tag must be non-empty and without spaces."},
        {R"({"name":"DOOR","action":"edit","tag":"width","newTag":"depth"})",
         "Block \"DOOR\" already has an attribute tagged \"DEPTH\"."},
        {R"({"name":"DOOR","action":"edit","tag":"width","layer":"nope"})", "Layer \"nope\" not found."},
        {R"({"name":"DOOR","action":"edit","tag":"width","layer":"plan|tags"})", "`PLAN|Tags` is an xref-dependent layer"},
        {R"({"name":"DOOR","action":"order","order":"x"})",
         "invalid parameters for `battman`: `order` (an array of tags) is required"},
        {R"({"name":"DOOR","action":"order","order":["width",1]})",
         "invalid parameters for `battman`: `order` must hold tags (strings)"},
        {R"({"name":"DOOR","action":"order","order":["maker","width","MAKER"]})", "\"MAKER\" is listed twice."},
        {R"({"name":"DOOR","action":"order","order":["maker","width"]})",
         "The order must list each of the 3 attribute tags once."},
    };
    // Taken once before the loop, so a change slipped in by one case would also fail the cases
    // after it.
    const auto before = *s.doc();
    for (const auto& c : cases) {
        EXPECT_EQ(outcome(s, "battman", c.params), c.want) << c.params;
        EXPECT_EQ(*s.doc(), before) << c.params << ": a failure changes nothing";
    }
}

TEST(Battman, EditRenamesAndSyncs) {
    Session s = door_session();
    (*s.doc_mut())->ensure_layer("Walls");
    // WIDTH gets a value different from its default of 800, so a value that was kept can be told
    // from one that was filled in again. DEPTH stays at its default.
    const Handle a = place(s, {0, 0}, R"({"WIDTH":"900"})");
    EXPECT_EQ(outcome(s, "battman", R"({"name":"DOOR","action":"edit","tag":" width ","constant":"x"})"),
              "invalid parameters for `battman`: `constant` (true/false) is required");
    const auto r = Json::parse(outcome(s, "battman",
                                       R"({"name":"DOOR","action":"edit","tag":" width ","newTag":"depth2","prompt":" p ",)"
                                       R"("default":"1","height":2,"layer":"walls","invisible":true})"));
    ASSERT_TRUE(r.contains("synced")) << r.dump();
    EXPECT_EQ(r["synced"], 1);
    // The tag is stored in upper case and the layer in the spelling of the layer table, while the
    // prompt keeps its blanks.
    EXPECT_EQ(r["attributes"][0], Json::parse(R"({"constant":false,"default":"1","height":2.0,"invisible":true,)"
                                              R"("layer":"Walls","prompt":" p ","tag":"DEPTH2"})"));
    EXPECT_EQ(ref_tags(s, a), "DEPTH2=900 DEPTH=40") << "the reference keeps its value under the new tag";

    // Without the sync the references keep the old tag.
    outcome(s, "battman", R"({"name":"DOOR","action":"edit","tag":"depth2","newTag":"w","sync":false})");
    // The definition is now tagged W but the reference still says DEPTH2, which sets up the lost
    // value checked below.
    EXPECT_EQ(ref_tags(s, a), "DEPTH2=900 DEPTH=40");
    // The definition may take its own tag in another case; no rename runs.
    const Json edited = Json::parse(outcome(s, "battman", R"({"name":"DOOR","action":"edit","tag":"W","newTag":"w"})"));
    EXPECT_EQ(edited["attributes"][0]["tag"], "W");
    // No rename runs from W to W, so the sync finds no W on the reference and takes the default
    // "1" set earlier; the 900 under DEPTH2 goes.
    EXPECT_EQ(ref_tags(s, a), "W=1 DEPTH=40") << "the sync keeps values by tag only";
}

TEST(Battman, MovesAndOrder) {
    struct Case {
        const char* params;
        const char* store;
    };
    // Definitions trade places among the slots that definitions hold: moving A down in "A - B C"
    // swaps it with B across the line and gives "B - A C". Moving the first up or the last down
    // succeeds without a change.
    const Case cases[] = {
        {R"({"name":"ABC","action":"down","tag":"a"})", "B - A C"},
        {R"({"name":"ABC","action":"up","tag":"c"})", "A - C B"},
        {R"({"name":"ABC","action":"up","tag":"a"})", "A - B C"},
        {R"({"name":"ABC","action":"down","tag":"C"})", "A - B C"},
        {R"({"name":"ABC","action":"order","order":["c","a","b"]})", "C - A B"},
        {R"({"name":"ABC","action":"remove","tag":"b"})", "A - C"},
    };
    for (const auto& c : cases) {
        // A new session for each case, since the moves would otherwise build on one another.
        Session s = abc_session();
        const Handle r = *cmd::blocks::insert_with(s, "ABC", {0, 0}, 1, 1, 0, std::nullopt, Json::object());
        const auto out = Json::parse(outcome(s, "battman", c.params));
        EXPECT_EQ(store_tags(s, "ABC"), c.store) << c.params;
        // The sync runs and counts the reference even in the two cases where the order stays the
        // same.
        EXPECT_EQ(out["synced"], 1) << c.params;
        std::string want;
        // Derives the reference's expected attributes from the expected store: "C - A B" becomes
        // "C=c A=a B=b", the dash being skipped because a line gives no attribute.
        for (char t : std::string(c.store)) {
            if (t == ' ' || t == '-') continue;
            if (!want.empty()) want += ' ';
            want += t;
            want += '=';
            // Adding 32 turns an ASCII capital into its small letter, which is the default
            // abc_session gives that tag.
            want += static_cast<char>(t + 32);
        }
        EXPECT_EQ(ref_tags(s, r), want) << c.params << ": the reference follows the definitions";
    }
    // Removing the only definition leaves an empty listing; the references lose their attributes.
    Session s = door_session();
    const Handle r = place(s, {0, 0});
    outcome(s, "battman", R"({"name":"DOOR","action":"remove","tag":"width"})");
    outcome(s, "battman", R"({"name":"DOOR","action":"remove","tag":"depth"})");
    const auto out = Json::parse(outcome(s, "battman", R"({"name":"DOOR","action":"remove","tag":"maker"})"));
    EXPECT_EQ(out["attributes"], Json::array());
    EXPECT_TRUE(reference_of(s, r).attribs.empty());
    // The explicit sync action runs in spite of "sync":false, and a reference left without
    // attributes is still counted.
    EXPECT_EQ(outcome(s, "battman", R"({"name":"DOOR","action":"sync","sync":false})"),
              R"({"attributes":[],"block":"DOOR","references":1,"synced":1})");
}

// JSON has no number for infinity, so the listing must show null and still be text that parses.
TEST(Battman, NonFiniteHeightListsNull) {
    Session s = door_session();
    {
        auto& d = **s.doc_mut();
        auto* b = d.block_mut("DOOR");
        for (Handle h : b->entities.handles()) {
            // The walk goes over the whole store; entities that are not attribute definitions pass
            // through unchanged.
            b->entities.modify(h, [](ent::Entity& e) {
                if (auto* a = e.kind.get_if<Type::AttDef>()) a->text.height = std::numeric_limits<double>::infinity();
            });
        }
    }
    EXPECT_EQ(Json::parse(outcome(s, "battman", R"({"name":"DOOR"})"))["attributes"][0]["height"], Json());
}

// Walks the typed dialogue from a preselected reference through refused and accepted answers to a
// single undo, then checks a refusal that depends on where a reference stands.
TEST(BattmanTyped, Dialogue) {
    Session s = door_session();
    (*s.doc_mut())->ensure_layer("Walls");
    const Handle a = place(s, {0, 0}, R"({"WIDTH":"900"})");
    place(s, {5, 0});
    // A reference selected before the command names the block as it writes it.
    ASSERT_TRUE((*s.doc_mut())->modify_entity(a, [](ent::Entity& e) { e.kind.get_if<Type::Insert>()->block = "Door"; }));
    s.set_selection({a});
    type(s, {"battman"});
    // The selection answered the block question, so the command starts at its listing and leaves
    // nothing selected.
    EXPECT_TRUE(s.selection().empty());
    const auto& out = s.output();
    // The size is unsigned, so indexing back from the end of a shorter list would wrap around; the
    // assertion stops the test first.
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[out.size() - 4], "Block DOOR: 2 references in the drawing.");
    EXPECT_EQ(out[out.size() - 3], "  WIDTH  prompt \"WIDTH?\"  default \"800\"");
    EXPECT_EQ(out[out.size() - 2], "  DEPTH  prompt \"DEPTH?\"  default \"40\" (invisible)");
    EXPECT_EQ(out.back(), "  MAKER  prompt \"MAKER?\"  default \"ACME\" (constant)");
    // The prompt repeats the spelling taken from the reference, while the listing above uses the
    // definition's own name.
    EXPECT_EQ(s.prompt_text(), "Block Door: enter an option [Edit/Remove/moveUp/moveDown/Sync/List/eXit] <eXit>");
    type(s, {"word"});
    EXPECT_EQ(s.output().back(), "Invalid option keyword.");

    type(s, {"e", "width"});
    EXPECT_EQ(s.prompt_text(),
              "Attribute WIDTH: enter property to change [Tag/Prompt/Default/Invisible/Constant/Height/Layer/eXit] "
              "<eXit>");
    type(s, {"h"});
    EXPECT_EQ(s.prompt_text(), "Specify text height <0.5>");
    type(s, {"tall"});
    EXPECT_EQ(s.output().back(), "Requires a positive number.");
    // Zero is a number and so gets past the check that stopped "tall"; it is refused by the range
    // rule instead. Both refusals leave the height question open.
    type(s, {"0"});
    EXPECT_EQ(s.output().back(), "The text height must be a positive number.");
    type(s, {"2.5", "i"});
    EXPECT_EQ(s.prompt_text(), "Invisible? [Yes/No] <No>");
    type(s, {"maybe"});
    EXPECT_EQ(s.output().back(), "Enter Yes or No.");
    // Words after "yes" do not spoil the answer. The duplicate tag is refused next, and the tag
    // question stays open with the old tag as its default.
    type(s, {"yes please", "t", "depth"});
    EXPECT_EQ(s.output().back(), "Block \"DOOR\" already has an attribute tagged \"DEPTH\".");
    EXPECT_EQ(s.prompt_text(), "Enter new tag <WIDTH>");
    type(s, {"size"});
    EXPECT_EQ(s.prompt_text(),
              "Attribute SIZE: enter property to change [Tag/Prompt/Default/Invisible/Constant/Height/Layer/eXit] "
              "<eXit>");
    type(s, {"l"});
    EXPECT_EQ(s.prompt_text(), "Enter layer name <0>");
    // The answers belong to three levels: "walls" is the layer, Enter takes eXit from the property
    // menu, "u" and "depth" move that attribute up, and "x" ends the command.
    type(s, {"walls", "", "u", "depth", "x"});
    EXPECT_FALSE(s.running_command());

    EXPECT_EQ(ref_tags(s, a), "DEPTH=40 SIZE=900") << "renamed with its value kept, then moved up";
    const auto listing = Json::parse(outcome(s, "battman", R"({"name":"DOOR"})"));
    // The renamed attribute sits at index 1 because DEPTH was moved ahead of it.
    EXPECT_EQ(listing["attributes"][1], Json::parse(R"({"constant":false,"default":"800","height":2.5,)"
                                                    R"("invisible":true,"layer":"Walls","prompt":"WIDTH?","tag":"SIZE"})"));

    // One undo step takes the whole dialogue back.
    ASSERT_TRUE(s.undo());
    // The old tag and the old order are both back on the reference, so its edits belong to the
    // same undo step as those of the definition.
    EXPECT_EQ(ref_tags(s, a), "WIDTH=900 DEPTH=40");

    // A height that takes a reference beyond the drawing's range is refused when it is given and
    // asked again; the changes before it stay.
    Session f = door_session();
    place(f, {999999999990, 0});
    // The new prompt is given before the height that fails, so the listing at the end can show
    // that an earlier answer survives the refusal.
    type(f, {"battman", "door", "e", "width", "p", "new", "h", "1e9"});
    EXPECT_NE(f.output().back().find("the result lies beyond"), std::string::npos);
    EXPECT_EQ(f.prompt_text(), "Specify text height <0.5>");
    // After the accepted height, the first "x" leaves the attribute's menu and the second leaves
    // the block's.
    type(f, {"1", "x", "x"});
    EXPECT_FALSE(f.running_command());
    const auto kept = Json::parse(outcome(f, "battman", R"({"name":"DOOR"})"))["attributes"][0];
    EXPECT_EQ(kept["prompt"], "new");
    EXPECT_EQ(kept["height"], 1);
}

// Sets up the three kinds of block the name question tells apart: DOOR with variable definitions,
// FIXED with a constant one and PLAIN with none.
TEST(BattmanTyped, ChoosingABlock) {
    Session s = door_session();
    {
        auto& d = **s.doc_mut();
        auto b = std::make_shared<brivok_doc::tables::Block>("FIXED");
        push(d, b->entities, ent::EntityKind::of<Type::AttDef>(attdef("T", "v", {0, 0, 0}, false, true)));
        d.blocks["FIXED"] = b;
        d.blocks["PLAIN"] = std::make_shared<brivok_doc::tables::Block>("PLAIN");
    }
    type(s, {"battman"});
    EXPECT_EQ(s.prompt_text(), "Enter name of block to manage [?]");
    type(s, {"?"});
    // FIXED is missing from this list although its name is accepted further down: the list asks
    // for a definition that is not constant.
    EXPECT_EQ(s.output().back(), "Blocks with attributes: DOOR");
    type(s, {"nope"});
    EXPECT_EQ(s.output().back(), "Block \"nope\" not found.");
    type(s, {"plain"});
    EXPECT_EQ(s.output().back(), "Block \"PLAIN\" has no attribute definitions.");
    type(s, {"fixed"});
    // The header is the last line but one because the single definition of FIXED is listed after
    // it.
    EXPECT_EQ(s.output()[s.output().size() - 2], "Block FIXED: 0 references in the drawing.")
        << "all-constant blocks are accepted";
    type(s, {"r", "nope"});
    EXPECT_EQ(s.output().back(), "Block \"FIXED\" has no attribute tagged \"nope\".");
    // The first Enter leaves the tag question still open after the refusal; the second takes the
    // menu's default, eXit.
    type(s, {"", ""});
    EXPECT_FALSE(s.running_command());
}

// The blocks of an attached drawing come from its file: the saved drawing leaves them out and the
// next load reads them again, so an edit of their attributes was reported done and then lost.
// Both faces refuse it and change nothing; the host's own blocks are managed as before.
TEST(Battman, ExternalReferenceBlocksAreRefused) {
    Session s = door_session();
    {
        auto& d = **s.doc_mut();
        // A copy, so that renaming it leaves the host's own DOOR as it was for the last check of
        // this test.
        auto door = std::make_shared<brivok_doc::tables::Block>(*d.block("DOOR"));
        door->name = "PLAN|DOOR";
        d.blocks["PLAN|DOOR"] = door;
        auto plan = std::make_shared<brivok_doc::tables::Block>("PLAN");
        // The path is set on PLAN alone. PLAN|DOOR has just its prefixed name to show where it
        // comes from, so the two blocks test separate grounds for refusal.
        plan->xrefPath = "plan.dxf";
        ent::Insert ref;
        ref.block = "PLAN|DOOR";
        // This nested reference holds WIDTH=700 and no DEPTH, so a sync that got through would
        // have something to rewrite inside PLAN.
        ent::Attrib a = attdef("WIDTH", "700", {0, 0, 0});
        ref.attribs.push_back(a);
        push(d, plan->entities, ent::EntityKind(std::move(ref)));
        push(d, plan->entities, ent::EntityKind::of<Type::AttDef>(attdef("SHEET", "A1", {0, 0, 0})));
        d.blocks["PLAN"] = plan;
    }
    const auto before = *s.doc();
    const std::string nested = "Block \"PLAN|DOOR\" comes from an external reference: its attributes cannot be changed.";
    const std::string own = "Block \"PLAN\" comes from an external reference: its attributes cannot be changed.";
    // One call for each way of changing the definitions or their references, with names in both
    // cases, since the refusal must not depend on how the name is typed.
    const std::pair<const char*, const char*> calls[] = {
        {"battman", R"({"name":"plan|door","action":"edit","tag":"width","default":"1"})"},
        {"battman", R"({"name":"PLAN|DOOR","action":"remove","tag":"depth"})"},
        {"battman", R"({"name":"PLAN|DOOR","action":"down","tag":"width"})"},
        {"battman", R"({"name":"PLAN|DOOR","action":"order","order":["maker","depth","width"]})"},
        {"battman", R"({"name":"PLAN|DOOR","action":"sync"})"},
        {"attsync", R"({"name":"PLAN|DOOR"})"},
    };
    for (const auto& [id, params] : calls) {
        EXPECT_EQ(outcome(s, id, params), nested) << params;
        EXPECT_EQ(*s.doc(), before) << params;
    }
    EXPECT_EQ(outcome(s, "battman", R"({"name":"plan","action":"edit","tag":"sheet","prompt":"x"})"), own);
    EXPECT_EQ(*s.doc(), before);
    // Listing reads them as they are.
    EXPECT_NE(outcome(s, "battman", R"({"name":"PLAN|DOOR"})").find(R"("block":"PLAN|DOOR")"), std::string::npos);

    type(s, {"battman", "plan|door", "r", "width"});
    EXPECT_EQ(s.output().back(), nested);
    // A refused removal leaves its tag question open, so Enter is needed to return to the menu
    // before "s" asks for the sync.
    type(s, {"", "s"});
    EXPECT_EQ(s.output().back(), nested);
    type(s, {""});
    type(s, {"attsync", "n", "PLAN|DOOR"});
    EXPECT_EQ(s.output().back(), nested);
    type(s, {""});
    EXPECT_EQ(*s.doc(), before);

    place(s, {0, 0});
    // The count is 1 because the reference inside PLAN names PLAN|DOOR, which is a different block
    // from DOOR.
    EXPECT_EQ(outcome(s, "attsync", R"({"name":"door"})"), R"({"block":"DOOR","references":1})");
}

// A drawing read from a file may hold blocks whose names differ only in case. Managing one of
// them wrote its copy over the other (the first key matching in any case), and its references
// and the other's were rewritten from the one's definitions, which emptied the other's values.
TEST(Battman, BlocksDifferingOnlyInCaseStayApart) {
    Session s = door_session();
    {
        auto& d = **s.doc_mut();
        auto other = std::make_shared<brivok_doc::tables::Block>("Door");
        push(d, other->entities, ent::EntityKind::of<Type::AttDef>(attdef("KIND", "k", {0, 0, 0})));
        d.blocks["Door"] = other;
    }
    const Handle big = place(s, {0, 0}, R"({"WIDTH":"900"})");
    const Handle small = *cmd::blocks::insert_with(s, "Door", {5, 0}, 1, 1, 0, std::nullopt, Json::object());
    // "kept" differs from the old default "k" and from the "z" set below, so a value refilled from
    // either version of the definition would be noticed.
    ASSERT_TRUE((*s.doc_mut())->modify_entity(small, [](ent::Entity& e) {
        e.kind.get_if<Type::Insert>()->attribs[0].text.value = "kept";
    }));

    // Both counts are 1 because a reference now belongs to the block its name finds; comparing
    // names without case would count the DOOR reference as well.
    EXPECT_NE(outcome(s, "battman", R"({"name":"Door","action":"edit","tag":"kind","default":"z"})")
                  .find(R"("block":"Door","references":1,"synced":1)"),
              std::string::npos);
    // The edit of Door must be written back under its own key; landing on DOOR would replace these
    // definitions with KIND.
    EXPECT_EQ(store_tags(s, "DOOR"), "- WIDTH DEPTH MAKER");
    EXPECT_EQ((*s.doc())->block("Door")->entities.begin()->get()->kind.get_if<Type::AttDef>()->text.value, "z");
    EXPECT_EQ(ref_tags(s, big), "WIDTH=900 DEPTH=40");
    EXPECT_EQ(ref_tags(s, small), "KIND=kept");

    // The same check from the other side: a sync of DOOR that reached the Door reference would
    // swap KIND for WIDTH and DEPTH and lose "kept".
    EXPECT_EQ(outcome(s, "attsync", R"({"name":"DOOR"})"), R"({"block":"DOOR","references":1})");
    EXPECT_EQ(ref_tags(s, small), "KIND=kept");
    EXPECT_EQ(ref_tags(s, big), "WIDTH=900 DEPTH=40");
}

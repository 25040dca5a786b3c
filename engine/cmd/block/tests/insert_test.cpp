// Reference placement and INSERT in both faces.
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "doc/entity/dimension.hpp"
#include "doc/entity/insert.hpp"
#include "engine/cmd/block/tests/support.hpp"
#include "engine/sysvar.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::blocks;
namespace blocks = brivok_engine::cmd::blocks;

namespace {

// DOOR: a line, a variable WIDTH definition (height 0.5, default "800"), a constant one; base (1, 1).
Session door_session() {
    Session s = session();
    auto& d = **s.doc_mut();
    auto b = std::make_shared<brivok_doc::tables::Block>("DOOR");
    b->base = {1, 1, 0};
    (void)b->entities.push(ent::Entity{*d.next_handle.take(), {}, ent::EntityKind(ent::Line{{0, 0, 0}, {2, 0, 0}})});
    ent::Attrib width;
    width.tag = "WIDTH";
    width.prompt = "Door width";
    width.text.value = "800";
    width.text.height = 0.5;
    width.text.insert = {1, 1, 0};
    (void)b->entities.push(ent::Entity{*d.next_handle.take(), {}, ent::EntityKind::of<Type::AttDef>(width)});
    ent::Attrib fixed = width;
    fixed.tag = "MAKER";
    fixed.constant = true;
    (void)b->entities.push(ent::Entity{*d.next_handle.take(), {}, ent::EntityKind::of<Type::AttDef>(fixed)});
    d.blocks["DOOR"] = b;
    return s;
}

}  // namespace

TEST(Placement, ReferenceAndAttributes) {
    Session s = door_session();
    auto h = blocks::insert_with(s, "door", {5, 5}, 2, 8, 0, std::nullopt, Json::parse(R"({"width":"900"})"));
    ASSERT_TRUE(h);
    const auto ins = reference_of(s, *h);
    EXPECT_EQ(ins.block, "DOOR");
    EXPECT_EQ(ins.scale, (Vec3{2, 8, 2}));
    ASSERT_EQ(ins.attribs.size(), 1u) << "constant definitions give no attribute";
    EXPECT_EQ(ins.attribs[0].text.value, "900");
    EXPECT_DOUBLE_EQ(ins.attribs[0].text.height, 2.0);
    EXPECT_EQ(ins.attribs[0].text.insert, (Vec3{5, 5, 0})) << "the definition sat on the base point";
    EXPECT_EQ(blocks::insert_with(s, "NOPE", {0, 0}, 1, 1, 0, std::nullopt, Json::object()).error().text(),
              "Block \"NOPE\" not found.");

    // A base point equal to the block's own gives the same reference; another one lands on `at`.
    auto same = blocks::insert_with(s, "DOOR", {5, 5}, 2, 8, 0.5, Vec2{1, 1}, Json::object());
    auto plain = blocks::insert_with(s, "DOOR", {5, 5}, 2, 8, 0.5, std::nullopt, Json::object());
    EXPECT_EQ(reference_of(s, *same).insert, reference_of(s, *plain).insert);
    auto moved = blocks::insert_with(s, "DOOR", {5, 5}, 2, 3, 0.5, Vec2{3, 1}, Json::object());
    const auto m = reference_of(s, *moved).transform({1, 1});
    const Vec2 lands = m.apply(Vec2{3, 1});
    EXPECT_NEAR(lands.x, 5, 1e-12);
    EXPECT_NEAR(lands.y, 5, 1e-12);

    // Mirroring in one axis keeps the attribute's rotation; in both it adds a half turn.
    auto mx = blocks::insert_with(s, "DOOR", {0, 0}, -1, 1, 0, std::nullopt, Json::object());
    EXPECT_EQ(reference_of(s, *mx).attribs[0].text.rotation, 0.0);
    auto mxy = blocks::insert_with(s, "DOOR", {0, 0}, -1, -1, 0, std::nullopt, Json::object());
    EXPECT_NEAR(reference_of(s, *mxy).attribs[0].text.rotation, std::numbers::pi, 1e-12);
}

TEST(Placement, TagValues) {
    namespace attedit = brivok_engine::cmd::attedit;
    const Json tags = Json::parse(R"({"Width":"b","WIDTH":null,"wIDTH":"c","n":2.5,"i":-3,"t":true,"o":{}})");
    EXPECT_EQ(attedit::value_for(tags, "WIDTH"), std::nullopt) << "an exact member decides, even null";
    EXPECT_EQ(attedit::value_for(Json::parse(R"({"wIDTH":"c","Width":"b"})"), "width"), "b")
        << "first case-blind match in byte order";
    EXPECT_EQ(attedit::value_for(tags, "N"), "2.5");
    EXPECT_EQ(attedit::value_for(tags, "I"), "-3");
    EXPECT_EQ(attedit::value_for(tags, "T"), "true");
    EXPECT_EQ(attedit::value_for(tags, "O"), std::nullopt);
    EXPECT_EQ(attedit::value_for(tags, "missing"), std::nullopt);
}

TEST(InsertJson, PlacesAndReports) {
    Session s = door_session();
    const std::string r =
        outcome(s, "insert", R"({"name":"door","at":[5,5],"scale":[2,8],"attribs":{"WIDTH":"900","NOPE":"1"}})");
    const auto m = model(s);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(r, fmt::format(R"({{"handle":"{}","unknownTags":["NOPE"]}})", m[0].handle.hex()));
    EXPECT_EQ(as_insert(m[0]).attribs[0].text.value, "900");
    EXPECT_EQ(outcome(s, "insert", R"({"name":"DOOR","at":[0,0],"rotation":90})").find("unknownTags"),
              std::string::npos);
    const auto r90 = as_insert(model(s).back());
    EXPECT_NEAR(r90.rotation, std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(r90.scale.x, 1.0);

    const std::pair<const char*, const char*> refusals[] = {
        {R"({"name":"DOOR","at":[0,0],"scale":0})", "invalid parameters for `insert`: scale cannot be 0"},
        {R"({"name":"DOOR","at":[0,0],"scale":[2,0]})", "invalid parameters for `insert`: scale cannot be 0"},
        {R"({"name":"DOOR","at":[0,0],"scale":[2]})",
         "invalid parameters for `insert`: `scale` must be a number or [x, y]"},
        // Optional values of the wrong kind are refused, not taken as absent.
        {R"({"name":"DOOR","at":[0,0],"scale":"2"})",
         "invalid parameters for `insert`: `scale` must be a number or [x, y]"},
        {R"({"name":"DOOR","at":[0,0],"rotation":"90"})",
         "invalid parameters for `insert`: `rotation` (degrees) is required"},
        {R"({"name":"DOOR","at":[0,0],"basePoint":"here"})",
         "invalid parameters for `insert`: `basePoint` ([x, y]) is required"},
        {R"({"name":"DOOR","at":[0,0],"attribs":["900"]})",
         "invalid parameters for `insert`: `attribs` ({TAG: value}) is required"},
        {R"({"name":"DOOR","at":[0,0],"explode":"yes"})",
         "invalid parameters for `insert`: `explode` (true/false) is required"},
        {R"({"name":"DOOR","file":7,"at":[0,0]})", "invalid parameters for `insert`: `file` (text) is required"},
        {R"({"name":"NOPE","at":[0,0]})", "Block \"NOPE\" not found."},
        {R"({"name":"*","at":[0,0]})", "Block \"\" not found."},
        {R"({"at":[0,0]})", "invalid parameters for `insert`: `name` is required"},
        {R"({"name":"DOOR"})", "invalid parameters for `insert`: `at` ([x, y]) is required"},
        // Values that make no drawing are refused, the drawing kept.
        {R"({"name":"DOOR","at":[0,0],"scale":1e308})", "invalid parameters for `insert`: `scale` must be at most 1e12"},
        {R"({"name":"DOOR","at":[1e308,0]})", "invalid parameters for `insert`: `at` must be at most 1e12 in x and y"},
        {R"({"name":"DOOR","at":[0,0],"basePoint":[0,1e13]})",
         "invalid parameters for `insert`: `basePoint` must be at most 1e12 in x and y"},
    };
    for (const auto& [params, text] : refusals) {
        const auto before = *s.doc();
        EXPECT_EQ(outcome(s, "insert", params), text) << params;
        EXPECT_EQ(*s.doc(), before) << params;
    }
}

TEST(InsertJson, StarExplodes) {
    Session s = door_session();
    const std::string r = outcome(s, "insert", R"({"name":" * DOOR","at":[0,0],"attribs":{"NOPE":1}})");
    EXPECT_EQ(r.rfind(R"({"handles":[)", 0), 0u) << r;
    for (const auto& e : model(s)) EXPECT_FALSE(e.kind.get_if<Type::Insert>());
    EXPECT_FALSE(model(s).empty());
}

// EXPLODE leaves an xref whole, so a starred INSERT of one is refused before anything is placed;
// it was placed whole while the answer listed no pieces (the typed face: NamesStarsAndSharedTags).
TEST(InsertJson, StarredXrefIsRefused) {
    Session s = door_session();
    (*s.doc_mut())->block_mut("DOOR")->xrefPath = "door.dxf";
    const auto before = *s.doc();
    const std::string refusal = "Block \"DOOR\" is an external reference: it cannot be exploded.";
    EXPECT_EQ(outcome(s, "insert", R"({"name":"*door","at":[0,0]})"), "invalid parameters for `insert`: " + refusal);
    EXPECT_EQ(outcome(s, "insert", R"({"name":"DOOR","at":[0,0],"explode":true})"),
              "invalid parameters for `insert`: " + refusal);
    EXPECT_EQ(*s.doc(), before);
    ASSERT_TRUE(s.execute("insert", Json::parse(R"({"name":"DOOR","at":[0,0]})"))) << "unexploded it is placed";
}

// A starred INSERT, typed or by JSON, leaves the pieces EXPLODE gives: a dimension of the block
// tied to its line is tied to that line's piece, also with the current layer locked.
TEST(InsertJson, StarredPiecesKeepTheirTiesOnALockedLayer) {
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "JSON");
        Session s = session();
        {
            auto& d = **s.doc_mut();
            auto b = std::make_shared<brivok_doc::tables::Block>("DIM");
            const Handle line = *d.next_handle.take();
            (void)b->entities.push(ent::Entity{line, {}, ent::EntityKind(ent::Line{{0, 0, 0}, {10, 0, 0}})});
            ent::Dimension dim;
            dim.assoc.push_back(ent::DimAssoc{"p13", line, ent::AssocSnap::of(ent::AssocSnap::Tag::Start)});
            (void)b->entities.push(ent::Entity{*d.next_handle.take(), {}, ent::EntityKind(dim)});
            d.blocks["DIM"] = b;
            d.layer("0")->locked = true;
        }
        if (typed) {
            type(s, {"insert", "*DIM", "20,0", "", ""});
            ASSERT_FALSE(s.running_command());
        } else {
            ASSERT_EQ(outcome(s, "insert", R"({"name":"*DIM","at":[20,0]})").rfind(R"({"handles":[)", 0), 0u);
        }
        const auto m = model(s);
        ASSERT_EQ(m.size(), 2u);
        ASSERT_TRUE(m[0].kind.get_if<Type::Line>());
        const auto* dim = m[1].kind.get_if<Type::Dimension>();
        ASSERT_TRUE(dim);
        ASSERT_EQ(dim->assoc.size(), 1u);
        EXPECT_EQ(dim->assoc[0].handle, m[0].handle);
    }
}

TEST(InsertTyped, ScaleRotationAndAttributes) {
    Session s = door_session();
    type(s, {"insert"});
    EXPECT_EQ(s.prompt_text(), "Enter block name [?]");
    type(s, {"door"});
    EXPECT_EQ(s.prompt_text(), "Specify insertion point [Basepoint/Scale/Rotate]");
    EXPECT_EQ((*s.doc())->header.str("INSNAME", ""), "DOOR");
    type(s, {"s", "0"});
    EXPECT_EQ(s.output().back(), "Requires a non-zero number.");
    type(s, {"1e308"});
    EXPECT_EQ(s.output().back(), "The scale factor must be at most 1e12.");
    EXPECT_EQ(s.prompt_text(), "Specify scale factor for XYZ axes <1>");
    type(s, {"2", "1e308,0"});
    EXPECT_EQ(s.output().back(), "The point must be at most 1e12 in x and y.");
    type(s, {"0,0"});
    EXPECT_EQ(s.prompt_text(), "Specify rotation angle <0>");
    type(s, {"90"});
    EXPECT_EQ(s.prompt_text(), "Door width <800>");
    type(s, {""});
    ASSERT_FALSE(s.running_command());
    auto ins = as_insert(model(s).back());
    EXPECT_EQ(ins.scale, (Vec3{2, 2, 2}));
    EXPECT_NEAR(ins.rotation, std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(ins.attribs[0].text.value, "800");

    // Enter at the name takes INSNAME; Enter at the Y scale repeats X; a level corner is refused.
    type(s, {"insert"});
    EXPECT_EQ(s.prompt_text(), "Enter block name [?] <DOOR>");
    type(s, {"", "1,1"});
    EXPECT_EQ(s.prompt_text(), "Enter X scale factor, specify opposite corner [Corner] <1>");
    type(s, {"3,1"});
    EXPECT_EQ(s.output().back(), "The corner must not be level with the insertion point.");
    type(s, {"3"});
    EXPECT_EQ(s.prompt_text(), "Enter Y scale factor <use X scale factor>");
    type(s, {"", "", "wide"});
    ins = as_insert(model(s).back());
    EXPECT_EQ(ins.scale, (Vec3{3, 3, 3}));
    EXPECT_EQ(ins.attribs[0].text.value, "wide");
}

TEST(InsertTyped, DefaultNameThroughSetvar) {
    // A new drawing holds no INSNAME; SETVAR still sets the name the prompt offers.
    Session s = door_session();
    EXPECT_EQ(sysvars::get(s, "insname"), Json(""));
    ASSERT_TRUE(sysvars::set(s, "INSNAME", Json("DOOR")));
    EXPECT_EQ(sysvars::set(s, "INSNAME", Json(3)).error().text(), "invalid parameters for `setvar`: invalid value for INSNAME");
    type(s, {"insert"});
    EXPECT_EQ(s.prompt_text(), "Enter block name [?] <DOOR>");
    s.cancel();
}

// Choosing a block remembers it for the next INSERT, but an INSERT cancelled then made no edit:
// no undo step, and U undoes the command before it.
TEST(InsertTyped, CancelledAfterChoosingRecordsNoStep) {
    Session s = door_session();
    const std::size_t steps = (**s.state()).undo_depth();
    type(s, {"insert", "door"});
    s.cancel();
    EXPECT_EQ((**s.state()).undo_depth(), steps);
    EXPECT_EQ((*s.doc())->header.str("INSNAME", ""), "DOOR");
    type(s, {"insert"});
    EXPECT_EQ(s.prompt_text(), "Enter block name [?] <DOOR>");
    type(s, {"", "1,1", "", "", "", ""});
    ASSERT_FALSE(s.running_command());
    EXPECT_EQ((**s.state()).undo_depth(), steps + 1) << "a placed reference is one step";
}

TEST(InsertTyped, NamesStarsAndSharedTags) {
    Session s = session();
    type(s, {"insert", "?"});
    EXPECT_EQ(s.output().back(), "Defined blocks: ");
    type(s, {"nope"});
    EXPECT_EQ(s.output().back(), "Block \"nope\" not found.");
    EXPECT_EQ(s.prompt_text(), "Enter block name [?]");
    s.cancel();

    // Two variable definitions of one tag: asked twice, each answer kept by position.
    s = door_session();
    {
        auto* b = (*s.doc_mut())->block_mut("DOOR");
        ent::Attrib again;
        again.tag = "WIDTH";
        (void)b->entities.push(ent::Entity{*(*s.doc_mut())->next_handle.take(), {}, ent::EntityKind::of<Type::AttDef>(again)});
    }
    type(s, {"insert", "DOOR", "0,0", "", "", "0", "a"});
    EXPECT_EQ(s.prompt_text(), "Enter attribute value <>");
    type(s, {"b"});
    ASSERT_FALSE(s.running_command());
    const auto ins = as_insert(model(s).back());
    ASSERT_EQ(ins.attribs.size(), 2u);
    EXPECT_EQ(ins.attribs[0].text.value, "a");
    EXPECT_EQ(ins.attribs[1].text.value, "b");

    // A star asks the uniform scale, no attributes, and leaves the pieces.
    const auto count = model(s).size();
    type(s, {"insert", "*DOOR", "0,0"});
    EXPECT_EQ(s.prompt_text(), "Specify scale factor for XYZ axes <1>");
    type(s, {"", ""});
    ASSERT_FALSE(s.running_command());
    EXPECT_GT(model(s).size(), count);
    EXPECT_FALSE(model(s).back().kind.get_if<Type::Insert>());

    // An xref does not come apart: its starred INSERT is refused at the name, nothing placed.
    {
        auto plan = std::make_shared<brivok_doc::tables::Block>("PLAN");
        plan->xrefPath = "plan.dxf";
        (void)plan->entities.push(ent::Entity{*(*s.doc_mut())->next_handle.take(), {}, ent::Line{{0, 0, 0}, {1, 0, 0}}});
        (*s.doc_mut())->blocks.insert_or_assign("PLAN", std::move(plan));
    }
    const auto placed = model(s).size();
    type(s, {"insert", "*PLAN"});
    ASSERT_FALSE(s.output().empty());
    EXPECT_EQ(s.output().back(), "Block \"PLAN\" is an external reference: it cannot be exploded.");
    EXPECT_EQ(s.prompt_text(), "Enter block name [?] <DOOR>");
    s.cancel();
    EXPECT_EQ(model(s).size(), placed);
}

TEST(InsertTyped, StartsAtThePointWithAChosenBlock) {
    Session s = door_session();
    auto m = blocks::InsertM::at_point("DOOR");
    EXPECT_EQ(m->prompt(s).display(), "Specify insertion point [Basepoint/Scale/Rotate]");
    std::vector<ent::EntityKind> preview;
    m->preview(s, {4, 4}, preview);
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_EQ(preview[0].get_if<Type::Insert>()->insert, (Vec3{4, 4, 0}));
    ASSERT_TRUE(m->input(s, Input::point({2, 2})));
    ASSERT_TRUE(m->input(s, Input::enter()));
    ASSERT_TRUE(m->input(s, Input::enter()));
    EXPECT_EQ(*m->input(s, Input::enter()), Step::Done) << "no attribute questions";
    EXPECT_EQ(as_insert(model(s).back()).attribs[0].text.value, "800");
}

// A block that keeps leading or trailing spaces in its name (BLOCK's JSON face, a file) is
// inserted by that name on both faces; other names are still trimmed.
TEST(InsertJson, ANameWithItsSpacesFindsTheBlockThatKeepsThem) {
    Session s = session();
    const Handle line = add_line(s, {0, 0}, {1, 0});
    EXPECT_EQ(outcome(s, "block", fmt::format(R"({{"name":" lead","base":[0,0],"handles":["{}"],"keep":"delete"}})",
                                              line.hex()).c_str()),
              R"({"block":" lead","insert":null})");
    struct Case {
        const char* params;
        bool exploded;
    };
    for (const Case& c : {Case{R"({"name":" lead","at":[1,1]})", false}, Case{R"({"name":" LEAD","at":[1,1]})", false},
                          Case{R"({"name":"* lead","at":[1,1]})", true}}) {
        SCOPED_TRACE(c.params);
        const std::size_t before = model(s).size();
        const std::string r = outcome(s, "insert", c.params);
        ASSERT_EQ(model(s).size(), before + 1) << r;
        if (c.exploded) {
            EXPECT_FALSE(model(s).back().kind.get_if<Type::Insert>());
        } else {
            EXPECT_EQ(as_insert(model(s).back()).block, " lead");
        }
    }
    EXPECT_EQ(outcome(s, "insert", R"({"name":"lead","at":[1,1]})"), "Block \"lead\" not found.");
    type(s, {"insert", " lead", "2,2", "", "", "0"});
    EXPECT_FALSE(s.running_command());
    EXPECT_EQ(as_insert(model(s).back()).block, " lead");

    // Blocks without spaces are still named through trimmed text.
    Session t = door_session();
    EXPECT_EQ(outcome(t, "insert", R"({"name":"  DOOR ","at":[0,0]})").rfind(R"({"handle")", 0), 0u);
}

/*
 * Checks the JSON summary that drawing.inspect gives of a drawing: its counts, extents, entity
 * list, layers, blocks, selection, undo labels and view. Most tests build a session, change its
 * document through the session or directly in its state, and read the summary again through one
 * helper that runs the command by name. The record for a single entity, and the failure when no
 * document is open, are also tested by calling the functions themselves. Counts and the list
 * follow the current space, while the entity total covers the whole drawing.
 */
#include <gtest/gtest.h>

#include "doc/tables/block.hpp"
#include "engine/tests/view_support.hpp"

namespace brivok_engine::test {
namespace {

using brivok_doc::Space;

// A failing command fails the test with its error text, but the helper still returns, with a null
// value. Tests that expect a refusal use fails() instead.
Json inspect(Session& s, std::string_view params = "{}") {
    auto r = run(s, "drawing.inspect", params);
    EXPECT_TRUE(r) << r.error().text();
    return r ? *r : Json();
}

TEST(DrawingInspect, NewDrawing) {
    Session s = view_session();
    // This copy is taken before the path is set below, so the later checks on it still describe
    // the untouched drawing.
    const Json info = inspect(s);
    EXPECT_EQ(info["counts"], Json::object());
    EXPECT_TRUE(info["extents"].is_null());
    EXPECT_EQ(info["entities"], Json::array());
    EXPECT_EQ(info["dirty"], false);
    EXPECT_TRUE(info["path"].is_null());
    // A path given on a command line may be any bytes: shown as UTF-8, U+FFFD for the others.
    (**s.state()).path = "x\xff.dxf";
    // The three bytes EF BF BD are U+FFFD in UTF-8 and replace the single byte FF; the rest of the
    // name is kept.
    EXPECT_EQ(inspect(s)["path"], "x\xef\xbf\xbd.dxf");
    (**s.state()).path.reset();
    EXPECT_EQ(info["space"], "Model");
    EXPECT_EQ(info["undo"], Json::array());
    EXPECT_EQ(info["selection"], Json::array());
    EXPECT_EQ(info["entityCount"], 0);
    EXPECT_EQ(info["title"], "Drawing1");
    EXPECT_EQ(info["currentLayer"], "0");
    EXPECT_EQ(info["layouts"], (Json{"Layout1", "Layout2"}));
    EXPECT_EQ(info["view"], (Json{{"center", {6.0, 4.5}}, {"height", 10.0}}));
    EXPECT_EQ(info["layers"][0],
              (Json{{"color", "White"}, {"frozen", false}, {"linetype", "Continuous"}, {"locked", false}, {"name", "0"}, {"on", true}}));
    for (const char* key : {"dimStyles", "linetypes", "textStyles", "blocks"}) EXPECT_TRUE(info[key].is_array()) << key;

    // What the console's info mode prints: no entity list, keys in ascending byte order.
    const Json brief = inspect(s, R"({"entities":false})");
    EXPECT_FALSE(brief.contains("entities"));
    const std::string text = brivok_doc::json::dump(brief);
    EXPECT_TRUE(text.starts_with(R"({"blocks":[],"counts":{},"currentLayer":"0","dimStyles":[)")) << text;
    // The names part at their fourth letter, where e sorts before o.
    EXPECT_LT(text.find(R"("layers")"), text.find(R"("layouts")"));
    // The match runs unbroken from "dirty" to "extents", so it also proves that no "entities" key
    // stands between them.
    EXPECT_NE(text.find(R"("dirty":false,"entityCount":0,"extents":null,)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("space":"Model",)"), std::string::npos);
    EXPECT_TRUE(text.ends_with(R"("undo":[],"view":{"center":[6.0,4.5],"height":10.0}})")) << text;
    const std::string full = brivok_doc::json::dump(inspect(s));
    // In the full form the list sorts just before the total: the two keys part at the sixth
    // letter, i before y.
    EXPECT_LT(full.find(R"("entities")"), full.find(R"("entityCount")"));
}

TEST(DrawingInspect, CountsExtentsAndTheEntityList) {
    Session s = view_session();
    add_line(s, 0, 0, 3, 4);
    ASSERT_TRUE(s.add_entity(ent::Circle{{10, 0, 0}, 1}));
    {
        auto d = s.doc_mut().value();
        ent::Text text;
        text.height = 1;
        text.value = "A";
        ASSERT_TRUE(d->add(Space::paper("Layout1"), {}, text));
        // A line on a layer that is off counts, but adds nothing to the extents.
        brivok_doc::tables::Layer off("Off");
        off.on = false;
        d->layers.push_back(off);
        ent::Common c;
        c.layer = "Off";
        ASSERT_TRUE(d->add(Space::model(), c, line(100, 100, 200, 200)));
    }
    const Json info = inspect(s);
    EXPECT_EQ(info["counts"], (Json{{"Circle", 1}, {"Line", 2}}));
    // The total takes in the text on Layout1, whereas the counts above cover model space alone and
    // add up to 3.
    EXPECT_EQ(info["entityCount"], 4);
    // The line spans 0 to 3 by 0 to 4 and the circle 9 to 11 by -1 to 1, which together give this
    // box. The line on the layer that is off would have stretched it to 200.
    EXPECT_EQ(info["extents"], (Json{{0.0, -1.0}, {11.0, 4.0}}));
    // The list, like the counts, includes the line on the layer that is off.
    ASSERT_EQ(info["entities"].size(), 3u);
    EXPECT_EQ(info["entities"][1]["type"], "Circle");
    EXPECT_EQ(info["entities"][1]["geometry"]["type"], "circle");
    EXPECT_EQ(info["dirty"], true);

    // The counts and the list follow the current layout.
    doc_of(s).layout = "Layout1";
    const Json paper = inspect(s);
    EXPECT_EQ(paper["counts"], (Json{{"Text", 1}}));
    EXPECT_EQ(paper["space"], "Layout1");
    EXPECT_EQ(paper["entities"].size(), 1u);
    // A current layout that no longer exists: nothing counted, no list.
    doc_of(s).layout = "Gone";
    const Json gone = inspect(s);
    EXPECT_EQ(gone["counts"], Json::object());
    EXPECT_TRUE(gone["extents"].is_null());
    EXPECT_FALSE(gone.contains("entities"));
    EXPECT_EQ(gone["space"], "Gone");
    // The total does not depend on the current layout, so it stays at 4 even when that layout does
    // not exist.
    EXPECT_EQ(gone["entityCount"], 4);
}

// The extents and counts measured when a drawing opens serve the summary only while the drawing
// is the one opened: every change after, in place or recorded, is measured and counted again.
// The counts take in what the extents leave out (a text on a layer that is off).
TEST(DrawingInspect, ExtentsOfAnOpenedDrawingFollowEveryChange) {
    Session s = view_session();
    brivok_doc::Drawing d = brivok_doc::Drawing::new_imperial();
    ASSERT_TRUE(d.add(Space::model(), {}, brivok_doc::entity::Line{{0, 0, 0}, {3, 4, 0}}));
    brivok_doc::tables::Layer off("Off");
    off.on = false;
    d.layers.push_back(off);
    ent::Common on_off;
    on_off.layer = "Off";
    ent::Text text;
    text.height = 1;
    text.value = "far";
    text.insert = {50, 50, 0};
    ASSERT_TRUE(d.add(Space::model(), on_off, text));
    // The drawing is moved into the session as a shared constant, so the local d must not be used
    // after this.
    s.open_drawing(std::make_shared<const brivok_doc::Drawing>(std::move(d)), "Opened", std::nullopt);
    const Json box{{0.0, 0.0}, {3.0, 4.0}};
    const Json opened{{"Line", 1}, {"Text", 1}};
    EXPECT_EQ(inspect(s)["extents"], box);
    EXPECT_EQ(inspect(s)["counts"], opened);
    s.doc_mut().value()->layer("0")->on = false;
    // With layer 0 off as well, nothing visible is left to measure and the extents become null,
    // while the counts stay as they were. The layer is changed in place with no recorded edit, so
    // a measure kept from opening would show here as a stale box.
    EXPECT_TRUE(inspect(s)["extents"].is_null());
    EXPECT_EQ(inspect(s)["counts"], opened);
    s.doc_mut().value()->layer("0")->on = true;
    EXPECT_EQ(inspect(s)["extents"], box);
    ASSERT_TRUE(s.add_entity(brivok_doc::entity::Circle{{10, 0, 0}, 1}));
    EXPECT_EQ(inspect(s)["extents"], (Json{{0.0, -1.0}, {11.0, 4.0}}));
    EXPECT_EQ(inspect(s)["counts"], (Json{{"Circle", 1}, {"Line", 1}, {"Text", 1}}));
    // Saved as it is now: measured and counted afresh, then taken from that measure.
    doc_of(s).saved = doc_of(s).current;
    const Json now{{"Circle", 1}, {"Line", 1}, {"Text", 1}};
    EXPECT_EQ(inspect(s)["counts"], now);
    // Asked twice on purpose: the first call after the save measures, and the second must give the
    // same from what was kept.
    EXPECT_EQ(inspect(s)["counts"], now);
}

TEST(DrawingInspect, LimitAndEntitiesParameters) {
    Session s = view_session();
    // Five more than the default limit of 200, so that the default and a limit of 1000 give
    // different lengths.
    for (int i = 0; i < 205; ++i) add_line(s, 0, i, 1, i);
    struct Case {
        const char* params;
        std::optional<std::size_t> listed;  // none: no "entities" member
    };
    // A null parameter counts as one not given, and parameters that are not an object at all, such
    // as an array or a text, count as none given. A limit of 0 still gives the member, as an empty
    // array; only "entities" set to false removes it.
    const Case cases[] = {
        {R"({})", 200},           {R"({"limit":0})", 0},        {R"({"limit":3})", 3},
        {R"({"limit":1000})", 205}, {R"({"limit":null})", 200}, {R"({"entities":false})", std::nullopt},
        {R"({"entities":null})", 200}, {R"({"entities":true,"limit":1})", 1},
        {R"([])", 200},           {R"("x")", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        const Json info = inspect(s, c.params);
        if (!c.listed) {
            EXPECT_FALSE(info.contains("entities"));
        } else {
            ASSERT_TRUE(info.contains("entities"));
            EXPECT_EQ(info["entities"].size(), *c.listed);
        }
    }
    // A value of the wrong form is refused, not taken for the default.
    for (const char* bad : {R"({"limit":-5})", R"({"limit":2.5})", R"({"limit":"10"})"}) {
        EXPECT_EQ(fails(s, "drawing.inspect", bad),
                  "invalid parameters for `drawing.inspect`: `limit` must be a whole number, 0 or more")
            << bad;
    }
    // A number does not stand for a truth value: 0 is refused rather than read as false.
    EXPECT_EQ(fails(s, "drawing.inspect", R"({"entities":0})"),
              "invalid parameters for `drawing.inspect`: `entities` (true/false) is required");
    // Drawing order: the first lines come first.
    EXPECT_EQ(inspect(s, R"({"limit":2})")["entities"][1]["geometry"]["a"], (Json{{"x", 0.0}, {"y", 1.0}, {"z", 0.0}}));
}

TEST(DrawingInspect, BlocksSelectionUndoAndDirty) {
    Session s = view_session();
    {
        auto d = s.doc_mut().value();
        for (const char* name : {"*Model_Space", "*Paper_Space", "*U1", "b", "A", ""}) {
            d->blocks[name] = std::make_shared<const brivok_doc::tables::Block>(name);
        }
    }
    doc_of(s).saved = doc_of(s).current;
    // Handles are listed in hex without leading zeros, 255 as FF and 4096 as 1000, and no entity
    // with these handles is added here.
    s.set_selection(hs({255, 4096}));
    DocState& doc = doc_of(s);
    // Each step records the document without changing it, so the undo list grows while "dirty"
    // stays false.
    for (int i = 1; i <= 25; ++i) doc.record("step " + std::to_string(i), {}, doc.current);

    const Json info = inspect(s, R"({"entities":false})");
    // Names beginning with an asterisk are left out, the empty name is kept, and the rest come
    // sorted, not in the order they were added.
    EXPECT_EQ(info["blocks"], (Json{"", "A", "b"}));
    EXPECT_EQ(info["selection"], (Json{"FF", "1000"}));
    // Newest first and cut at 20: of the 25 steps, 25 down to 6 are listed and the oldest five are
    // dropped.
    ASSERT_EQ(info["undo"].size(), 20u);
    EXPECT_EQ(info["undo"].front(), "step 25");
    EXPECT_EQ(info["undo"].back(), "step 6");
    EXPECT_EQ(info["dirty"], false);

    ASSERT_TRUE(run(s, "t.add"));
    EXPECT_EQ(inspect(s)["dirty"], true);
    EXPECT_EQ(inspect(s)["undo"].front(), "Add");
    // Making the current document the saved one is enough to clear "dirty"; the undo stack plays
    // no part in it.
    doc_of(s).saved = doc_of(s).current;
    EXPECT_EQ(inspect(s)["dirty"], false);
}

TEST(DrawingInspect, EntitySummaryRecord) {
    ent::Insert ins;
    ins.block = "Door";
    ent::Entity e{Handle(0x2A), ent::Common{}, ins};
    e.common.layer = "Doors";
    e.common.color = brivok_color::Color::index(1);
    e.common.transparency = ent::Transparency::percent(40);
    const Json summary = cmd::inquiry::entity_summary(e);
    EXPECT_EQ(summary["color"], "Red");
    EXPECT_EQ(summary["handle"], "2A");
    EXPECT_EQ(summary["layer"], "Doors");
    EXPECT_EQ(summary["transparency"], 40);
    // The outer type is the name shown to users, while the geometry carries the stored kind, here
    // "insert". The same holds for the polyline below.
    EXPECT_EQ(summary["type"], "Block Reference");
    EXPECT_EQ(summary["geometry"], brivok_doc::json::to_value(e.kind));
    EXPECT_EQ(summary["geometry"]["type"], "insert");
    // The size check makes any added key fail the test: colour, geometry, handle, layer,
    // transparency and type are the whole record.
    EXPECT_EQ(summary.size(), 6u);

    e.common = ent::Common{};
    e.common.transparency = ent::Transparency::by_block();
    e.kind = ent::LwPolyline{};
    const Json plain = cmd::inquiry::entity_summary(e);
    EXPECT_EQ(plain["color"], "ByLayer");
    // Transparency is a number only when set as a percentage; inherited values are given by name.
    EXPECT_EQ(plain["transparency"], "ByBlock");
    EXPECT_EQ(plain["type"], "Polyline");
    EXPECT_EQ(plain["geometry"]["type"], "lwPolyline");
    e.common.transparency = ent::Transparency::by_layer();
    EXPECT_EQ(cmd::inquiry::entity_summary(e)["transparency"], "ByLayer");
}

TEST(DrawingInspect, WithoutADocument) {
    Session s = Session::empty();
    s.use_commands(&view_table());
    // The command table is set so that the name is known and the refusal comes from the command
    // not being available. The direct call below skips that check and fails on the missing
    // document itself, with a different text.
    EXPECT_EQ(fails(s, "drawing.inspect"), "command `drawing.inspect` is not available right now: no drawing open");
    EXPECT_EQ(cmd::inquiry::run_inspect(s).error().text(), "no active document");
}

}  // namespace
}  // namespace brivok_engine::test

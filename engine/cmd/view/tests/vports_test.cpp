// Tiled model viewports: splitting, the tile limits, joining, saved configurations, making a tile
// current, the hand-over to MVIEW in a layout, and the typed -VPORTS.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "engine/cmd/view/vports/vports.hpp"
#include "engine/cmd/view/tests/support.hpp"
#include "engine/tests/kit.hpp"
#include "engine/tests/view_support.hpp"

namespace brivok_engine::test {
namespace {

using brivok_doc::tables::VportConfig;
using brivok_doc::tables::VportTile;
namespace vports = cmd::view::vports;

// The tiles of a summary as "x0,y0-x1,y1", the current one marked with "*".
Lines tiles(const Json& summary) {
    Lines out;
    for (const Json& t : summary.at("tiles")) {
        // The {:g} format keeps six significant digits, so rounding noise in a computed edge such
        // as the midpoint 0.45 does not reach the compared text.
        out.push_back(fmt::format("{}{:g},{:g}-{:g},{:g}", t["current"].get<bool>() ? "*" : "", t["min"][0].get<double>(),
                                  t["min"][1].get<double>(), t["max"][0].get<double>(), t["max"][1].get<double>()));
    }
    return out;
}

// Reads the tiling from the session itself, for checks where no command reply is at hand, as after
// typed input or an undo.
Lines live(Session& s) { return tiles(vports::summary(s).value()); }

// Puts a tile list into effect directly, the first tile current.
void tile_with(Session& s, std::vector<vports::Rect> rects) {
    // The rectangles share one view, centre 6,4.5 and height 10, so a test that looks for another
    // view must set it first.
    std::vector<VportTile> list;
    for (const auto& [lo, hi] : rects) list.push_back(VportTile{lo, hi, {6, 4.5}, 10, 1.5});
    // A fatal assertion returns from this helper alone, so the calling test still runs on after a
    // failed apply.
    ASSERT_TRUE(vports::apply(s, list, 0));
}

// The count includes the configuration in effect: a split of the single view leaves 1, and going
// back to single leaves 0.
std::size_t drawing_of_configs(Session& s) { return (*s.doc())->vport_configs.size(); }

// A session on the view commands with the tiled viewports' slots filled.
Session tiled_session() {
    cmd::view::install();
    return view_session();
}

}  // namespace

// The steps share one session, so each expected list builds on the tiling left by the step before
// it.
TEST(Vports, SplitsAndOptionWords) {
    Session s = tiled_session();
    EXPECT_EQ(tiles(draw::run(s, "-vports", R"({"option":2})")), (Lines{"*0,0-0.5,1", "0.5,0-1,1"}));
    EXPECT_EQ(drawing_of_configs(s), 1u);
    // The current (left) tile split again, its right half big.
    EXPECT_EQ(tiles(draw::run(s, "-vports", R"({"option":" 3 ","arrangement":" RIGHT "})")),
              (Lines{"*0.25,0-0.5,1", "0.5,0-1,1", "0,0.5-0.25,1", "0,0-0.25,0.5"}));
    // With four tiles showing, dividing the current one would give 4 - 1 + 4 = 7. Applied to the
    // display, the new tiles replace the old ones and the count is 4. Option 4 has one layout, so
    // an unknown arrangement is not refused here.
    EXPECT_EQ(tiles(draw::run(s, "-vports", R"({"option":"4","arrangement":"whatever","applyTo":"DISPLAY"})")),
              (Lines{"*0,0.5-0.5,1", "0.5,0.5-1,1", "0,0-0.5,0.5", "0.5,0-1,0.5"}));
    EXPECT_EQ(tiles(draw::run(s, "-vports", R"({"option":"SI"})")), Lines{"*0,0-1,1"});
    EXPECT_EQ(drawing_of_configs(s), 0u);
    // A missing option and a null one both give the list instead of an error.
    EXPECT_TRUE(draw::run(s, "-vports", "{}").contains("configurations"));
    EXPECT_TRUE(draw::run(s, "-vports", R"({"option":null})").contains("configurations"));

    // These run on the single tile left above: tile 1 is then the current one and cannot join
    // itself, and 2 is already out of range. The integer 2 and the text "2" are options, but the
    // real number 2.0 is not.
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"option":"2","arrangement":"above"})", "invalid parameters for `-vports`: unknown arrangement `above` for 2 viewports"},
        {R"({"option":2.0})", "invalid parameters for `-vports`: option must be single, 2, 3, 4, join, save, restore, delete or list"},
        {R"({"option":""})", "invalid parameters for `-vports`: option must be single, 2, 3, 4, join, save, restore, delete or list"},
        {R"({"option":"join"})", "invalid parameters for `-vports`: `join` (the viewport to join) is required"},
        {R"({"option":"join","join":1})", "Select a different viewport to join."},
        {R"({"option":"join","join":2})", "invalid parameters for `-vports`: `join` must be a viewport number from 1 to 1"},
        {R"({"option":"save","name":"*x"})", "\"*x\" is not a valid viewport configuration name."},
        {R"({"option":"save","name":"a,b"})", "\"a,b\" is not a valid viewport configuration name."},
        {R"({"option":"restore","name":"*Active"})", "Could not find viewport configuration \"*Active\"."},
        {R"({"option":"delete"})", "invalid parameters for `-vports`: `names` is required"},
        {R"({"option":"delete","names":"zz"})", "No matching viewport configurations found."},
    };
    for (const auto& [params, text] : refusals) EXPECT_EQ(fails(s, "-vports", params), text) << params;
    // The single view has no stored configuration, so even index 1 finds no tile to make current,
    // although the summary shows one.
    EXPECT_EQ(fails(s, "vports.activate", R"({"index":1})"), "No such viewport.");
    EXPECT_EQ(fails(s, "vports.activate"), "invalid parameters for `vports.activate`: `index` is required");
}

TEST(Vports, LimitsAndTheCurrentTile) {
    Session s = tiled_session();
    // Tile 1 is half the area; 61 narrow strips fill the other half.
    std::vector<vports::Rect> rects{{{0, 0}, {0.5, 1}}};
    // Strip i runs from 0.5 + i/122 to 0.5 + (i + 1)/122; the last ends at 0.5 + 61/122 = 1, so
    // the 62 tiles cover the display.
    for (int i = 0; i < 61; ++i) rects.push_back({{0.5 + i / 122.0, 0}, {0.5 + (i + 1) / 122.0, 1}});
    tile_with(s, rects);
    // A split replaces one tile by its parts: 62 - 1 + 4 = 65 is over the limit, while 62 - 1 + 3
    // = 64 just meets it.
    EXPECT_EQ(fails(s, "-vports", R"({"option":4})"), "At most 64 viewports can be shown.");
    EXPECT_EQ(draw::run(s, "-vports", R"({"option":3})").at("tiles").size(), 64u);

    // Side by side, the halves of tile 1 would be 0.01 wide and are refused; one above the other
    // they stay 0.02 wide and 0.5 high. The strips above are narrower still, about 0.008, so apply
    // itself does not hold tiles to this limit.
    tile_with(s, {{{0, 0}, {0.02, 1}}, {{0.02, 0}, {1, 1}}});
    EXPECT_EQ(fails(s, "-vports", R"({"option":2})"), "The current viewport is too small to divide.");
    EXPECT_EQ(draw::run(s, "-vports", R"({"option":2,"arrangement":"h"})").at("tiles").size(), 3u);

    // Three tiles, tile 2 current with its own view: its halves come first and last.
    tile_with(s, {{{0, 0}, {0.3, 1}}, {{0.3, 0}, {0.6, 1}}, {{0.6, 0}, {1, 1}}});
    // The index may also come as text.
    ASSERT_TRUE(run(s, "vports.activate", R"({"index":"2"})"));
    ASSERT_TRUE(run(s, "view.set", R"({"center":[50,50],"height":7})"));
    const Json split = draw::run(s, "-vports", R"({"option":"2"})");
    EXPECT_EQ(tiles(split), (Lines{"*0.3,0-0.45,1", "0,0-0.3,1", "0.6,0-1,1", "0.45,0-0.6,1"}));
    // Tile 4 is the new half. Its centre shows that a split copies the view set just before, not
    // the 6,4.5 that tile_with stored.
    EXPECT_EQ(split["tiles"][3]["center"], Json::array({50.0, 50.0}));
    EXPECT_EQ(split["tiles"][3]["height"], 7.0);

    // Joining the halves gives the tile back; a corner or a different height does not join.
    EXPECT_EQ(tiles(draw::run(s, "-vports", R"({"option":"j","dominant":4,"join":"1"})")),
              (Lines{"*0.3,0-0.6,1", "0,0-0.3,1", "0.6,0-1,1"}));
    // Tiles 1 and 2 touch at the corner 0.5,0.5 alone. Tiles 4 and 2 share the edge x = 0.5, but
    // one ends at y = 0.9 and the other at 1. Tile 3 starts 5e-7 to the right of tile 1 and has
    // its height.
    tile_with(s, {{{0, 0}, {0.5, 0.5}}, {{0.5, 0.5}, {1, 1}}, {{0.5000005, 0}, {1, 0.5}}, {{0, 0.5}, {0.5, 0.9}}});
    EXPECT_EQ(fails(s, "-vports", R"({"option":"join","join":2})"), "The selected viewports do not form a rectangle.");
    EXPECT_EQ(fails(s, "-vports", R"({"option":"join","dominant":4,"join":2})"),
              "The selected viewports do not form a rectangle.");
    EXPECT_EQ(draw::run(s, "-vports", R"({"option":"join","join":3})").at("tiles").size(), 3u);  // edges 5e-7 apart meet

    // A tile record that does not match the configuration (after undo) shows tile 1 current.
    ASSERT_TRUE(run(s, "vports.activate", R"({"index":2})"));
    EXPECT_EQ(live(s)[1].front(), '*');
    // Clears the session's record while the drawing keeps its three-tile configuration, which
    // gives the mismatch without running an undo.
    doc_of(s).tiles = ModelTiles{};
    EXPECT_EQ(live(s).front().front(), '*');
}

// After an undo the record no longer matches and tile 1 shows current, whatever tile the record
// kept as current: that tile can still be made current.
TEST(Vports, ActivatingAfterUndo) {
    Session s = tiled_session();
    ASSERT_TRUE(run(s, "-vports", R"({"option":2})"));
    ASSERT_TRUE(run(s, "-vports", R"({"option":2})"));
    ASSERT_TRUE(run(s, "vports.activate", R"({"index":2})"));
    // One undo takes back the second split, from three tiles to two, so making a tile current adds
    // no undo step of its own.
    ASSERT_TRUE(doc_of(s).undo());
    ASSERT_EQ(live(s), (Lines{"*0,0-0.5,1", "0.5,0-1,1"}));
    // The record may still name tile 2 as current here, so the request must not be dropped as
    // already done.
    EXPECT_EQ(tiles(draw::run(s, "vports.activate", R"({"index":2})")), (Lines{"0,0-0.5,1", "*0.5,0-1,1"}));
    EXPECT_EQ(tiles(draw::run(s, "vports.activate", R"({"index":1})")), (Lines{"*0,0-0.5,1", "0.5,0-1,1"}));
}

// A tile made current while a layout is shown brings its view to model space; the sheet's view
// stays, and each tile keeps its own view for the return to the Model tab.
TEST(Vports, ActivatingFromALayout) {
    Session s = tiled_session();
    ASSERT_TRUE(run(s, "-vports", R"({"option":2})"));
    ASSERT_TRUE(run(s, "vports.activate", R"({"index":2})"));
    ASSERT_TRUE(run(s, "view.set", R"({"center":[1,1],"height":2})"));
    // Going to tile 1 stores the view 1,1 with height 2 in tile 2. It also makes the later
    // activation from the layout a real change of tile.
    ASSERT_TRUE(run(s, "vports.activate", R"({"index":1})"));
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Layout1"})"));
    const View sheet = doc_of(s).view();
    const Json shown = draw::run(s, "vports.activate", R"({"index":2})");
    EXPECT_EQ(doc_of(s).view(), sheet);
    EXPECT_EQ(shown["tiles"][1]["center"], Json::array({1.0, 1.0}));
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Model"})"));
    // Model space opens on the view of tile 2, which was made current while the sheet was showing.
    expect_view(doc_of(s).view(), {1, 1}, 2);
    const Json back = vports::summary(s).value();
    EXPECT_EQ(back["tiles"][0]["center"], Json::array({6.0, 4.5}));
    EXPECT_EQ(back["tiles"][1]["height"], 2.0);
}

TEST(Vports, SavedConfigurations) {
    Session s = tiled_session();
    ASSERT_TRUE(run(s, "-vports", R"({"option":2})"));
    // Blanks around the name are dropped before it is stored.
    EXPECT_EQ(draw::run(s, "-vports", R"({"option":"save","name":" PlanA "})"),
              (Json{{"message", "Viewport configuration \"PlanA\" saved."}, {"name", "PlanA"}}));
    ASSERT_TRUE(run(s, "-vports", R"({"option":"save","name":"Two"})"));
    ASSERT_TRUE(run(s, "-vports", R"({"option":"save","name":"plana"})"));  // replaces, at the end
    ASSERT_TRUE(run(s, "-vports", R"({"option":"single"})"));
    const Json listed = draw::run(s, "-vports", R"({"option":"?"})");
    EXPECT_EQ(listed["message"], "Current configuration:\n  1*  0.0000,0.0000  1.0000,1.0000\nSaved configurations:\n"
                                 "  Two: 2 viewport(s)\n  plana: 2 viewport(s)");
    EXPECT_EQ(tiles(draw::run(s, "-vports", R"({"option":"r","name":"PLANA"})")), (Lines{"*0,0-0.5,1", "0.5,0-1,1"}));
    // The names are split at commas and trimmed, and match in any case. The blank entry and the
    // unmatched x are passed over because "two" finds a configuration; the reply gives the stored
    // spelling.
    auto deleted = draw::run(s, "-vports", R"({"option":"d","names":" two , ,x"})");
    EXPECT_EQ(deleted, (Json{{"deleted", Json::array({"Two"})}, {"message", "1 viewport configuration(s) deleted."}}));
    EXPECT_EQ(draw::run(s, "-vports", R"({"option":"list","name":"none*"})")["message"].get<std::string>().ends_with("  (none)"),
              true);
    // The configuration in effect is never deleted or listed.
    EXPECT_EQ(draw::run(s, "-vports", R"({"option":"delete","names":"*"})")["deleted"], Json::array({"plana"}));
    // The restored tiles stay in effect after their saved configuration is deleted, so one entry
    // remains.
    ASSERT_EQ(drawing_of_configs(s), 1u);
    EXPECT_TRUE((*s.doc())->vport_configs.front().is_active());
}

TEST(Vports, LayoutsHandOverToMview) {
    Session s = Session::create();
    cmd::view::install();
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Layout1"})"));
    // The reply holds "viewports" instead of "tiles", which shows that MVIEW's side did the work.
    EXPECT_EQ(draw::run(s, "-vports", R"({"option":"2","arrangement":"h","p1":[0,0],"p2":[10,10]})")["viewports"].size(), 2u);
    EXPECT_EQ(fails(s, "-vports", R"({"option":"save","name":"A"})"),
              "Tiled viewports are for the Model tab; use MVIEW in a layout.");
    // Listing still works in a layout, unlike saving.
    EXPECT_TRUE(run(s, "-vports", R"({"option":"list"})"));
    typed(s, {"-VPORTS"});
    EXPECT_EQ(prompt(s), "Specify corner of viewport or [ON/OFF/Fit/Lock/Object/Polygonal/Restore/2/3/4] <Fit>:");
    typed(s, {"Fit"});

    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Model"})"));
    // Naming a layout sends the call there even while the Model tab is current.
    EXPECT_EQ(draw::run(s, "-vports", R"({"option":"1","layout":"Layout2"})")["viewports"].size(), 1u);
    // The layout commands tile the Model tab.
    EXPECT_EQ(draw::run(s, "vports.2", "{}")["tiles"].size(), 2u);
    typed(s, {"vports.3"});
    EXPECT_EQ(prompt(s), "Enter a configuration option [Horizontal/Vertical/Above/Below/Left/Right] <Right>");
    typed(s, {""});
    // The current one of two tiles is divided in three: 2 - 1 + 3 = 4.
    EXPECT_EQ(vports::summary(s)->at("tiles").size(), 4u);
    typed(s, {"vports.1"});
    EXPECT_EQ(vports::summary(s)->at("tiles").size(), 1u);
}

TEST(Vports, TypedVports) {
    Session s = tiled_session();
    typed(s, {"-VPORTS"});
    EXPECT_EQ(prompt(s), "Enter an option [Save/Restore/Delete/Join/SIngle/?/2/3/4] <3>");
    // A refused keyword leaves the prompt open, so the Enter that follows takes its default, 3.
    EXPECT_EQ(typed(s, {"1"}), Lines{"Invalid option keyword."});
    typed(s, {""});
    EXPECT_EQ(prompt(s), "Enter a configuration option [Horizontal/Vertical/Above/Below/Left/Right] <Right>");
    typed(s, {""});
    EXPECT_FALSE(s.running_command());
    EXPECT_EQ(live(s), (Lines{"*0.5,0-1,1", "0,0.5-0.5,1", "0,0-0.5,0.5"}));

    typed(s, {"-VPORTS", "2"});
    EXPECT_EQ(typed(s, {"diagonal"}), Lines{"invalid parameters for `-vports`: unknown arrangement `diagonal` for 2 viewports"});
    // Enter takes the default arrangement after the refusal. The current one of three tiles is
    // halved, giving the 4 tiles that the join below counts on.
    typed(s, {""});

    typed(s, {"-VPORTS", "s"});
    EXPECT_EQ(prompt(s), "Enter name for new viewport configuration [?]");
    // At the name prompt "?" prints the list and keeps asking, so the name can still be typed.
    EXPECT_EQ(typed(s, {"?"}).front(), "Current configuration:");
    EXPECT_TRUE(s.running_command());
    EXPECT_EQ(typed(s, {"PlanA"}), Lines{"Viewport configuration \"PlanA\" saved."});
    EXPECT_EQ(typed(s, {"-VPORTS", "D", ""}), Lines{});
    // An empty name ends the delete with nothing removed: PlanA and the configuration in effect
    // remain.
    EXPECT_EQ((*s.doc())->vport_configs.size(), 2u);

    // Join: Enter takes the current tile, a number another; 0 is no tile.
    typed(s, {"-VPORTS", "J"});
    EXPECT_EQ(prompt(s), "Select dominant viewport <current viewport>");
    EXPECT_EQ(typed(s, {"0"}), Lines{"invalid parameters for `-vports`: `tile` must be a viewport number from 1 to 4"});
    // Enter picks tile 1, and tile 4 is its other half from the earlier split, so the join
    // restores the right half of the display.
    typed(s, {"", "4"});
    EXPECT_EQ(live(s).size(), 3u);
    EXPECT_EQ(live(s).front(), "*0.5,0-1,1");

    typed(s, {"-VPORTS", "SI"});
    typed(s, {"-VPORTS", "J", ""});
    // With one tile, Enter at the second prompt picks the dominant tile again. The refusal keeps
    // the command running for another choice.
    EXPECT_EQ(typed(s, {""}), Lines{"Select a different viewport to join."});
    EXPECT_TRUE(s.running_command());
}

}  // namespace brivok_engine::test

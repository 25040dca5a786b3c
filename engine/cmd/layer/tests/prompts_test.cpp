// The typed -LAYER option machine and the helpers it shares: lineweight snapping, the
// current-layer filters and name-list matching.
#include "engine/cmd/layer/prompts/prompts.hpp"
#include "engine/cmd/layer/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::layer;
namespace prompts = brivok_engine::cmd::layer::prompts;
using brivok_color::Color;
using brivok_doc::entity::Lineweight;


// The filters receive names already matched from the table and drop the current layer by a
// case-insensitive comparison.
TEST(LayerPrompts, SnapAndFilters) {
    // Inputs are hundredths of a millimetre. None is rounded up, and a tie goes to the lower
    // weight: 7 lies halfway between 5 and 9 and gives 5, 22.5 gives 20. The last pair repeats the
    // product a typed 0.07 mm leads to, which in doubles comes out slightly above 7 and must still
    // give 5.
    const std::pair<double, std::uint16_t> snaps[] = {{0, 0},     {7, 5},    {103, 100}, {27, 25}, {22.5, 20},
                                                      {211, 211}, {55, 53},  {11, 9},    {30, 30}, {0.07 * 100, 5}};
    for (const auto& [in, out] : snaps) EXPECT_EQ(prompts::snap_lineweight(in), out) << in;
    const std::vector<std::string> names{"0", "Walls", "WALLS", "Doors"};
    // Both spellings go, since "walls" equals "Walls" and "WALLS" once case is ignored.
    EXPECT_EQ(prompts::filter_freeze(names, "walls"), (std::vector<std::string>{"0", "Doors"}));
    // The flag is the user's consent to turn the current layer off: with true the list passes
    // unchanged, with false the current layer is left out as in freezing.
    EXPECT_EQ(prompts::filter_off(names, "walls", true), names);
    EXPECT_EQ(prompts::filter_off(names, "walls", false), (std::vector<std::string>{"0", "Doors"}));
}

TEST(LayerPrompts, ListingAndMatching) {
    Session s = with_layers({"A1", "a2", "Bee"});
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"Bee","on":false,"plot":false,"locked":true,"color":1})"));
    // The repeated 0 yields one row, a* finds A1 and a2 whatever their case, and the miss for Q*
    // is echoed ahead of the table. The current layer is echoed once on starting the command and
    // again after the listing.
    EXPECT_EQ(typed(s, {"-layer", "?", "0,0,Q*,a*"}),
              (Lines{"Current layer:  \"0\"",
                     "Cannot find layer \"Q*\".",
                     "Layer name               State                      Color      Linetype       Lineweight",
                     "0                        On Thawed Unlocked         White      Continuous     Default",
                     "A1                       On Thawed Unlocked         White      Continuous     Default",
                     "a2                       On Thawed Unlocked         White      Continuous     Default",
                     "Current layer:  \"0\""}));
    // The command is still at its options, so no opening line precedes the table: index 0 is the
    // heading and 1 the row.
    EXPECT_EQ(typed(s, {"?", "B*"})[1], "Bee                      Off Thawed Locked No plot  Red        Continuous     Default");
    // A pattern whose layers an earlier pattern already listed is no miss.
    EXPECT_EQ(typed(s, {"?", "A*,a1"}).size(), 4u);
    // A listing returns to the options instead of ending the command.
    EXPECT_EQ(s.prompt_text(), "Enter an option [?/Make/Set/New/Rename/ON/OFF/Color/Ltype/LWeight/TRansparency/MATerial/Plot/"
                               "Freeze/Thaw/LOck/Unlock/stAte/Description/rEconcile]");
}

// "#" may be part of a layer's name, where as a pattern it matches a digit: the name typed whole
// names that layer, and only it; as a pattern it still matches digits.
TEST(LayerPrompts, ANameHoldingAHashNamesItsLayer) {
    Session s = with_layers({"A#1", "A01", "B01"});
    // No layer is called B#1, so that entry falls back to a pattern and reaches B01; a#1 is found
    // as a name first, which is why A01 keeps colour 7. The final Enter ends the command.
    typed(s, {"-layer", "c", "1", "a#1", "c", "2", "B#1", ""});
    EXPECT_EQ(layer(s, "A#1")->color, Color::index(1));
    EXPECT_EQ(layer(s, "A01")->color, Color::index(7));
    EXPECT_EQ(layer(s, "B01")->color, Color::index(2));
}

// Layer and linetype names read from a file may hold control bytes: the listings, the loaded
// linetypes, the isolation message and the defaults prompts offer show them made safe to print.
TEST(LayerPrompts, NamesFromFilesAreShownSafely) {
    Session s = with_layers({});
    brivok_doc::Drawing& d = writable(s);
    // The rows go straight into the tables, as a file would supply them, without passing through a
    // command.
    d.linetypes.push_back(brivok_doc::tables::Linetype::simple("LT\x1b[2J", "", {1.0, -1.0}));
    brivok_doc::tables::Layer bad("Bad\x1b[31m");
    bad.linetype = "LT\x1b[2J";
    d.layers.push_back(bad);
    const Handle h = line_on(s, "Bad\x1b[31m");
    // Columns are padded by the printable form: the name takes 11 characters once escaped,
    // followed by 14 spaces to fill the 25 of the heading.
    EXPECT_EQ(typed(s, {"-layer", "?", "B*"})[2],
              "Bad\\x1B[31m              On Thawed Unlocked         White      LT\\x1B[2J      Default");
    EXPECT_EQ(typed(s, {"Ltype", "?"}), Lines{"Loaded linetypes: ByBlock, ByLayer, Continuous, LT\\x1B[2J"});
    // Input is matched against the raw name, ignoring case; only what is displayed gets escaped.
    EXPECT_EQ(typed(s, {"lt\x1b[2j"}), Lines{});
    EXPECT_EQ(s.prompt_text(), "Enter name list of layer(s) for linetype \"LT\\x1B[2J\" <0>");
    typed(s, {""});
    // So does a prompt offering the current layer as its default.
    writable(s).header.set_str("CLAYER", "Bad\x1b[31m");
    typed(s, {"Color", "1"});
    EXPECT_EQ(s.prompt_text(), "Enter name list of layer(s) for color 1 <Bad\\x1B[31m>");
    // The first Enter accepts the offered layer, the second leaves -LAYER so that the next command
    // can run.
    typed(s, {"", ""});
    // The doubled backslash is JSON's own escaping of the single one in the message.
    EXPECT_EQ(answer(s, "layiso", R"({"handles":[")" + h.hex() + R"("]})"),
              R"({"message":"Layer(s) Bad\\x1B[31m have been isolated."})");
}

TEST(LayerPrompts, TableChanges) {
    Session s = with_layers({"Walls"});
    // Blank entries are skipped, and the refused x<y does not take back a, b and c. The command
    // stays open from here on, so each later call continues where the previous one stopped.
    EXPECT_EQ(typed(s, {"-LAYER", "New", "a, ,b,,c,x<y"}),
              (Lines{"Current layer:  \"0\"", "invalid layer name"}));
    EXPECT_EQ(layer_names(s), (std::vector<std::string>{"0", "Defpoints", "Walls", "a", "b", "c"}));
    EXPECT_EQ(typed(s, {"LWeight", "0.07", ""}), Lines{});
    EXPECT_EQ(layer(s, "0")->lineweight, Lineweight::mm100(5));
    EXPECT_EQ(typed(s, {"MATerial", "stAte", "rEconcile"}),
              (Lines{"-LAYER MATerial is not available yet.", "-LAYER stAte is not available yet.",
                     "-LAYER rEconcile is not available yet."}));
    EXPECT_EQ(typed(s, {"bogus"}), Lines{"Invalid option keyword."});
    // Make on an existing layer adds none and stores the table's spelling in CLAYER. A failed Set
    // goes back to the options, or the Make that follows would be read as a layer name.
    EXPECT_EQ(typed(s, {"Make", "walls", "Set", "nope"}), Lines{"Cannot find layer \"nope\"."});
    EXPECT_EQ(drawing(s).header.str("CLAYER", ""), "Walls");
    EXPECT_EQ(typed(s, {"Make", "Fresh"}), Lines{});
    EXPECT_EQ(drawing(s).header.str("CLAYER", ""), "Fresh");
    // Enter in place of the new name abandons the rename, so the next line still finds "fresh".
    EXPECT_EQ(typed(s, {"Rename", "fresh", ""}), Lines{});
    EXPECT_EQ(typed(s, {"Rename", "fresh", "Newer", "Rename", "0", "z"}), Lines{"cannot rename layer 0 or Defpoints"});
    EXPECT_NE(layer(s, "Newer"), nullptr);

    const struct {
        std::vector<const char*> lines;
        Color colour;
    } colours[] = {{{"Color", "red", "a"}, Color::index(1)},
                   {{"Color", "#FF8000", "a"}, Color::true_color({255, 128, 0})},
                   {{"Color", "t", "255,128,1", "a"}, Color::true_color({255, 128, 1})}};
    for (const auto& c : colours) {
        for (const char* l : c.lines) ASSERT_TRUE(s.cmdline(l)) << l;
        EXPECT_EQ(layer(s, "a")->color, c.colour);
    }
    // A refused colour is asked for again, hence the Enter that backs out before the next round.
    for (const char* refused : {"bylayer", "0", "256"}) {
        EXPECT_EQ(typed(s, {"Color", refused}), Lines{"Enter a color name or a number from 1 to 255."}) << refused;
        ASSERT_TRUE(s.cmdline(""));  // no text: back to the options
    }
    EXPECT_EQ(typed(s, {"Color", "Truecolor", "5"}), Lines{"Enter three values from 0 to 255, separated by commas."});
    EXPECT_EQ(typed(s, {"", "Color", "co"}), Lines{"Color books are not available yet."});
    // The unit suffix is case-sensitive: 1MM is refused, while the repeated lowercase m's of
    // 0.25mmmm below are accepted.
    for (const char* refused : {"2.12", "-1", "1MM", "abc"}) {
        EXPECT_EQ(typed(s, {"LWeight", refused, ""}), Lines{"Enter a lineweight from 0.0mm to 2.11mm."}) << refused;
    }
    EXPECT_EQ(typed(s, {"LWeight", "0.25mmmm", "b"}), Lines{});
    EXPECT_EQ(layer(s, "b")->lineweight, Lineweight::mm100(25));
    // Here Enter at the value prompt accepts the default instead of backing out, so a second Enter
    // is needed to answer the layer list. Only whole numbers pass; a leading plus is allowed, but
    // not alone.
    for (const char* refused : {"91", "-5", "4.5", "+"}) {
        EXPECT_EQ(typed(s, {"TRansparency", refused, "", ""}), Lines{"Enter a transparency value from 0 to 90."}) << refused;
    }
    EXPECT_EQ(typed(s, {"TRansparency", "+45", "b", "TRansparency", "", "c"}), Lines{});
    EXPECT_EQ(layer(s, "b")->transparency, 45);
    // ByLayer is listed yet cannot be given to a layer. After "?" the linetype is asked for again,
    // Enter takes the default, and the call ends at the name list, which the "b" opening the next
    // call answers.
    EXPECT_EQ(typed(s, {"Ltype", "bylayer", "Ltype", "?", ""}),
              (Lines{"Linetype \"bylayer\" is not loaded. Load it with the LINETYPE command.",
                     "Loaded linetypes: ByBlock, ByLayer, Continuous"}));
    EXPECT_EQ(typed(s, {"b", "Plot", "No", "b*", "Description", "", "c"}), Lines{});
    EXPECT_FALSE(layer(s, "b")->plot);
    EXPECT_EQ(typed(s, {"Plot", "maybe"}), Lines{"Enter Plot or No."});
}

TEST(LayerPrompts, StateChangesSpareTheCurrentLayer) {
    Session s = with_layers({"Walls", "Doors"});
    EXPECT_EQ(typed(s, {"-layer", "ON", ""}), Lines{"Current layer:  \"0\""});
    // The pattern also matches the current layer; that one is reported and skipped while the rest
    // are frozen.
    EXPECT_EQ(typed(s, {"Freeze", "*"}), Lines{"Cannot freeze layer \"0\". It is the CURRENT layer."});
    EXPECT_FALSE(layer(s, "0")->frozen);
    EXPECT_TRUE(layer(s, "Walls")->frozen && layer(s, "Doors")->frozen && layer(s, "Defpoints")->frozen);
    // The question appears as the prompt, not as echoed output, so the lines are empty. Enter
    // means No and spares only layer 0; Walls still goes off.
    EXPECT_EQ(typed(s, {"OFF", "0,walls"}), Lines{});
    EXPECT_EQ(s.prompt_text(), "Really want layer \"0\" (the CURRENT layer) off? [Yes/No] <N>");
    EXPECT_EQ(typed(s, {""}), Lines{});
    EXPECT_TRUE(layer(s, "0")->on);
    EXPECT_FALSE(layer(s, "Walls")->on);
    EXPECT_EQ(typed(s, {"OFF", "0", "y"}), Lines{});
    EXPECT_FALSE(layer(s, "0")->on);
    // Every change so far is one undo step; Escape keeps what was done.
    ASSERT_TRUE(s.cmdline("Color"));
    s.cancel();
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_FALSE(layer(s, "0")->on);
    // A single undo reverts both the last change, layer 0 off, and the earlier freeze. Walls
    // itself survives because with_layers made it in a separate command.
    ASSERT_TRUE(s.undo());
    EXPECT_TRUE(layer(s, "0")->on);
    EXPECT_FALSE(layer(s, "Walls")->frozen);
}

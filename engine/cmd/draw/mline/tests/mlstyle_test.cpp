// MLSTYLE: listing, creating and editing styles with their parameter checks, and the protection
// of STANDARD, the current style and styles that multilines use.
#include <string>

#include "doc/tables/block.hpp"
#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using ent::mline::MLineStyle;

namespace {

// Looks the name up without regard to case and dereferences the result unchecked, so the style
// must exist by then. The reference points into the document's own table, so read it before the
// next change to the styles.
const MLineStyle& style(const Session& s, std::string_view name) { return *(*s.doc())->mline_style(name); }

// Keeps the order of the answer, so comparing the result with a list also checks the order of the
// styles and not just which ones exist.
std::vector<std::string> names(const Json& answer) {
    std::vector<std::string> out;
    for (const Json& st : answer.at("styles")) out.push_back(st.at("name").get<std::string>());
    return out;
}

// Reads the header variable itself, with (none) standing for one that was never set. The command's
// answer differs there: in a new session it gives STANDARD as current.
std::string current(const Session& s) { return (*s.doc())->header.str("CMLSTYLE", "(none)"); }

}  // namespace

// One session runs through all the steps, so each expectation builds on the styles and the current
// style left by the calls before it.
TEST(MlstyleCommand, ListsAndCreates) {
    Session s = session();
    // No parameters, a blank name and an empty array all name no style, so each only lists. The
    // session is shared by the three rounds, so a round that created something would show up in
    // the next one's names.
    for (const char* params : {"{}", R"({"name":"  "})", "[]"}) {
        const Json list = run(s, "mlstyle", params);
        EXPECT_EQ(list.at("current"), "STANDARD");
        EXPECT_EQ(names(list), std::vector<std::string>{"STANDARD"});
        EXPECT_EQ(list.at("styles")[0].at("elements").size(), 2u);
    }

    // The name is trimmed, and with no `current` given the new style becomes current. The second
    // element leaves out its linetype and gets ByLayer. The answer to a creation has the same form
    // as a listing.
    const Json made = run(s, "mlstyle", R"({"name":" WALL ","elements":[{"offset":0.5,"color":1},{"offset":-0.5}]})");
    EXPECT_EQ(made.at("current"), "WALL");
    EXPECT_EQ(names(made), (std::vector<std::string>{"STANDARD", "WALL"}));
    EXPECT_EQ(style(s, "wall").elements[0].color, brivok_color::Color::index(1));
    EXPECT_EQ(style(s, "wall").elements[1].linetype, "ByLayer");

    // Sorted largest first; colours as numbers and texts; a loaded linetype in the table's
    // spelling; caps in degrees; not made current.
    run(s, "linetype", R"({"load":"HIDDEN"})");
    // The offsets come in as -1, 2, 0 and must be stored as 2, 0, -1, each keeping its own colour
    // and linetype. Colour 256 stands for ByLayer, "red" for index 1, and the null arc flag leaves
    // that arc off.
    run(s, "mlstyle", R"({"name":"Sorted","current":false,"elements":[{"offset":-1,"color":256},{"offset":2,"color":"red",
        "linetype":" hidden "},{"offset":0}],"startCaps":{"angle":45,"line":true,"outerArc":null},"fill":true,
        "joints":true,"description":"d"})");
    const MLineStyle& sorted = style(s, "SORTED");
    ASSERT_EQ(sorted.elements.size(), 3u);
    EXPECT_EQ(sorted.elements[0].offset, 2.0);
    EXPECT_EQ(sorted.elements[0].color, brivok_color::Color::index(1));
    EXPECT_EQ(sorted.elements[0].linetype, "HIDDEN");
    EXPECT_EQ(sorted.elements[1].offset, 0.0);
    EXPECT_EQ(sorted.elements[2].offset, -1.0);
    EXPECT_EQ(sorted.elements[2].color, brivok_color::Color::by_layer());
    // 45 degrees is stored in radians: 45 * pi / 180 = 0.7853981633974483.
    EXPECT_EQ(sorted.startCaps.angle, 0.7853981633974483);
    EXPECT_TRUE(sorted.startCaps.line);
    EXPECT_FALSE(sorted.startCaps.outerArc);
    // A fill of true is stored as the ByLayer colour; the edit below with false leaves the style
    // with no fill at all.
    EXPECT_EQ(sorted.fill, brivok_color::Color::by_layer());
    EXPECT_TRUE(sorted.joints);
    EXPECT_EQ(current(s), "WALL");

    // An edit starts from the stored record; a copy starts from its source.
    run(s, "mlstyle", R"({"name":"sorted","fill":false,"current":false})");
    EXPECT_FALSE(style(s, "Sorted").fill);
    // The edit addressed the style as "sorted", but the stored spelling stays. The joints flag,
    // which the edit did not mention, stays as well.
    EXPECT_EQ(style(s, "Sorted").name, "Sorted");
    EXPECT_TRUE(style(s, "Sorted").joints);
    run(s, "mlstyle", R"({"name":"Copy","copyFrom":" sorted "})");
    // The source name is trimmed and matched without regard to case. The copy takes over the
    // elements but keeps the name it was asked for.
    EXPECT_EQ(style(s, "Copy").elements, style(s, "Sorted").elements);
    EXPECT_EQ(style(s, "Copy").name, "Copy");
}

TEST(MlstyleCommand, RefusesBadParameters) {
    const std::string bad = "invalid parameters for `mlstyle`: ";
    const std::string linetype = bad + "an element's `linetype` must be a linetype name";
    // Each case breaks one rule. The long name has 26 letters and 6 digits, 32 characters, one
    // over the limit. An offset of 1e12 is refused although it is a finite number, so the size is
    // bounded too.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"name":"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"})",
         bad + "style names have up to 31 characters and none of <>/\\\":;?*|,=`"},
        {R"({"name":"a:b"})", bad + "style names have up to 31 characters and none of <>/\\\":;?*|,=`"},
        {R"({"name":"W","elements":{}})", bad + "`elements` must be an array"},
        {R"({"name":"W","elements":[]})", bad + "a style has 1 to 16 elements"},
        {R"({"name":"W","elements":[{"color":1}]})", bad + "each element needs a finite `offset`"},
        {R"({"name":"W","elements":[{"offset":1e12}]})", bad + "each element needs a finite `offset`"},
        {R"({"name":"W","elements":[{"offset":1,"color":"purple"}]})", bad + "unknown colour \"purple\""},
        {R"({"name":"W","elements":[{"offset":1,"color":300}]})", bad + "unknown colour 300"},
        {R"({"name":"W","elements":[{"offset":1,"color":-1}]})", bad + "unknown colour -1"},
        {R"({"name":"W","fill":"nope"})", bad + "unknown fill colour \"nope\""},
        {R"({"name":"W","startCaps":{"angle":5}})", bad + "cap angles must be 10..170 degrees"},
        {R"({"name":"W","endCaps":true})", bad + "`endCaps` must be an object"},
        {R"({"name":"W","copyFrom":"Nothing"})", "Cannot find multiline style \"Nothing\"."},
        {R"({"delete":" Nothing "})", "Cannot find multiline style \"Nothing\"."},
        // Plain values of the wrong kind are refused, not taken as absent.
        {R"({"name":7})", bad + "`name` (text) is required"},
        {R"({"name":"W","current":"yes"})", bad + "`current` (true/false) is required"},
        {R"({"name":"W","joints":1})", bad + "`joints` (true/false) is required"},
        {R"({"name":"W","description":["x"]})", bad + "`description` (text) is required"},
        {R"({"name":"W","rename":false})", bad + "`rename` (text) is required"},
        // So are nested ones: cap flags and angles, and element linetypes.
        {R"({"name":"W","startCaps":{"outerArc":"yes"}})", bad + "`startCaps.outerArc` must be true or false"},
        {R"({"name":"W","endCaps":{"line":1}})", bad + "`endCaps.line` must be true or false"},
        {R"({"name":"W","endCaps":{"innerArcs":[]}})", bad + "`endCaps.innerArcs` must be true or false"},
        {R"({"name":"W","startCaps":{"angle":"90"}})", bad + "cap angles must be 10..170 degrees"},
        {R"({"name":"W","elements":[{"offset":1,"linetype":7}]})", linetype},
        {R"({"name":"W","elements":[{"offset":1,"linetype":"  "}]})", linetype},
        {R"({"name":"W","elements":[{"offset":1,"linetype":"A|B"}]})", linetype},
        // A linetype the drawing does not hold could not be kept by a saved file.
        {R"({"name":"W","elements":[{"offset":1,"linetype":"DASHED"}]})",
         bad + "linetype `DASHED` is not loaded (load it with LINETYPE)"},
    };
    // All cases share one session, so anything a refused call left behind would still be there for
    // the two checks after the loop: STANDARD is the only style, and CMLSTYLE was never set.
    Session s = session();
    for (const auto& [params, text] : cases) EXPECT_EQ(refusal(s, "mlstyle", params), text) << params;
    EXPECT_EQ((*s.doc())->mline_styles.size(), 1u);
    EXPECT_EQ(current(s), "(none)");

    // No more styles than a file read keeps; the ones there can still be edited.
    auto& table = (*s.doc_mut())->mline_styles;
    // Filled directly, not through the command. Counting starts at 1 because STANDARD already
    // takes one place: 1 + 9999 = 10000, with S9999 as the last.
    for (int i = 1; i < 10000; ++i) {
        table.emplace_back();
        table.back().name = "S" + std::to_string(i);
    }
    EXPECT_EQ(refusal(s, "mlstyle", R"({"name":"One more"})"), "A drawing holds at most 10000 multiline styles.");
    EXPECT_EQ((*s.doc())->mline_styles.size(), 10000u);
    // An edit adds no entry, so it passes even with the table full.
    run(s, "mlstyle", R"({"name":"s9999","joints":true,"current":false})");
    EXPECT_TRUE(style(s, "S9999").joints);
}

TEST(MlstyleCommand, ProtectsStylesInUse) {
    Session s = session();
    // Wall becomes current and Spare does not, so deleting Wall is refused for being current,
    // while Spare is left to show the refusal for being in use.
    run(s, "mlstyle", R"({"name":"Wall","description":"old"})");
    run(s, "mlstyle", R"({"name":"Spare","current":false})");
    // The delete messages give the stored spelling (Wall for WALL), while the rename clash repeats
    // the name as typed (spare).
    const std::pair<std::string, std::string> refused[] = {
        {R"({"delete":"standard"})", "The STANDARD and the current multiline style can't be deleted (STANDARD)."},
        {R"({"delete":"WALL"})", "The STANDARD and the current multiline style can't be deleted (Wall)."},
        {R"({"name":"Standard","rename":"Other"})", "The STANDARD multiline style can't be renamed."},
        {R"({"name":"Wall","rename":"spare"})", "A multiline style named spare already exists."},
        {R"({"name":"Wall","rename":"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"})",
         "invalid parameters for `mlstyle`: `rename` needs a name of up to 31 characters"},
        // A new name passes the same test as a created one.
        {R"({"name":"Wall","rename":"a:b"})",
         "invalid parameters for `mlstyle`: style names have up to 31 characters and none of <>/\\\":;?*|,=`"},
    };
    for (const auto& [params, text] : refused) EXPECT_EQ(refusal(s, "mlstyle", params), text) << params;

    // A rename that only changes letter case is allowed, and CMLSTYLE follows the current style.
    run(s, "mlstyle", R"({"name":"wall","rename":" WALL "})");
    EXPECT_EQ(current(s), "WALL");
    // The renamed style keeps its place in the table, ahead of Spare.
    EXPECT_EQ(names(run(s, "mlstyle", "{}")), (std::vector<std::string>{"STANDARD", "WALL", "Spare"}));

    // In use from a multiline in a block definition, and one in model space.
    ASSERT_TRUE(s.execute("mline", Json::parse(R"({"points":[[0,0],[1,0]],"style":"spare"})")));
    // A copy, because the entity is removed from model space next and then lives on only in the
    // block. That leaves the block as the sole user of Spare.
    ent::Entity used = model(s)[0];
    auto d = s.doc_mut();
    (*d)->remove_entity(used.handle);
    auto block = std::make_shared<brivok_doc::tables::Block>("B");
    used.handle = Handle(0x900);
    ASSERT_TRUE(block->entities.push(std::move(used)));
    (*d)->blocks["B"] = block;
    // Names no style, so it takes the current one, and WALL is now in use from model space.
    ASSERT_TRUE(s.execute("mline", Json::parse(R"({"points":[[0,0],[1,0]]})")));
    const std::pair<std::string, std::string> in_use[] = {
        {R"({"delete":"Spare"})", "Multiline style Spare is in use and can't be deleted."},
        {R"({"name":"Spare","rename":"Other"})", "Multiline style Spare is in use and can't be renamed."},
        {R"({"name":"WALL","joints":true})",
         "Multiline style WALL is in use: its elements and properties can't be changed."},
    };
    for (const auto& [params, text] : in_use) EXPECT_EQ(refusal(s, "mlstyle", params), text) << params;
    // The description alone may change.
    run(s, "mlstyle", R"({"name":"WALL","description":"new"})");
    EXPECT_EQ(style(s, "WALL").description, "new");

    // Must not become current, or the delete that follows would be refused.
    run(s, "mlstyle", R"({"name":"Gone","current":false})");
    EXPECT_EQ(names(run(s, "mlstyle", R"({"delete":"gone"})")), (std::vector<std::string>{"STANDARD", "WALL", "Spare"}));
}

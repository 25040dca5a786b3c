// `plottermanager` on a settings folder of its own: the JSON actions, device editing and the
// typed machine.
#include <gtest/gtest.h>

#include "doc/json.hpp"
#include "engine/cmd/plotters/tests/plotters_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::layout;
using brivok_engine::test::plotters::detail;
using brivok_engine::test::plotters::Plotters;
using brivok_doc::plotter::Orientation;
using brivok_doc::plotter::PlotterConfig;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kId = "plottermanager";

// A session without any drawing: the manager needs none.
Session bare_session() {
    // The session is emptied before it is returned, so a test using it shows that the manager's
    // actions don't rely on an open drawing.
    Session s = session();
    s.close_all();
    return s;
}

// Runs the manager and expects success. A refusal is recorded as a test failure along with the
// parameters and the error text, but the test goes on with an empty Json, so later checks may fail
// as a consequence of the first one.
Json ok(Session& s, std::string_view params) {
    auto r = run(s, kId, params);
    EXPECT_TRUE(r) << params << ": " << (r ? "" : r.error().text());
    return r ? *r : Json();
}

// Follows the JSON actions from the bare listing to devices on disk. A call without an action
// lists, and action and name are matched without regard to case, the action also without its outer
// blanks.
TEST_F(Plotters, ManagerListsGetsAndCreatesWithoutADrawing) {
    Session s = bare_session();
    ASSERT_FALSE(s.has_document());
    // An action of the wrong type is refused, not taken as the default.
    EXPECT_EQ(detail(s, kId, R"({"action":[1]})"), "`action` (text) is required");
    const Json listed = ok(s, R"({})");
    ASSERT_EQ(listed["devices"].size(), 3u);
    // The text is compared whole, so this also pins the set of keys. In a listing `papers` is a
    // count, while get and set return the papers themselves as an array.
    EXPECT_EQ(listed["devices"][2].dump(),
              R"j({"builtin":true,"defaultPaper":"ISO A4 (210.00 x 297.00 MM)","description":"Vector SVG image",)j"
              R"j("name":"Brivok SVG","output":"svg","papers":25})j");
    const Json pdf = ok(s, R"({"action":" GET ","name":"brivok pdf"})");
    EXPECT_EQ(pdf["resolution"], 300);
    EXPECT_EQ(pdf["orientation"], "landscape");
    EXPECT_EQ(pdf["builtin"], true);

    // Without `from`, the new device starts as a copy of the built-in one for the output, here
    // with its 25 papers and default paper. The description is left empty.
    const Json made = ok(s, R"({"action":"new","name":"My PNG","output":"png"})");
    EXPECT_EQ(made.dump(), R"j({"builtin":false,"defaultPaper":"ISO A4 (210.00 x 297.00 MM)","description":"",)j"
                           R"j("name":"My PNG","output":"png","papers":25})j");
    // The file is named after the device, with the ending added to the name as given.
    EXPECT_TRUE(fs::exists(dir() / "My PNG.plotter.json"));
    // Three built-in devices and the one just made.
    EXPECT_EQ(ok(s, "{}")["devices"].size(), 4u);

    // A copy takes the papers of its source but not its description.
    const Json copy = ok(s, R"({"action":"new","name":"Copy","from":"Brivok SVG","resolution":600})");
    EXPECT_EQ(copy["output"], "svg");
    EXPECT_EQ(copy["description"], "");
    // The resolution is read back with get, because the answer to new is the short form seen
    // above, which has no resolution. The value 600 was applied to the copy before it was saved.
    EXPECT_EQ(ok(s, R"({"action":"get","name":"copy"})")["resolution"], 600);
}

// One bad call per row, with the exact message expected. None of them may leave a device behind.
TEST_F(Plotters, ManagerRefusals) {
    // The file name and the device name differ on purpose. `TAKEN` is then free as a device name
    // but its file is not, which reaches the refusal about the file rather than the one about the
    // name.
    device("taken.plotter.json", "Other name", Orientation::Landscape, {{"A", 100, 200, {}}});
    Session s = bare_session();
    const char* cases[][2] = {
        {R"({"action":"remove"})", "unknown action `remove` (list, get, new, set, delete, load, save)"},
        {R"({"action":""})", "unknown action `` (list, get, new, set, delete, load, save)"},
        {R"({"action":"get","name":" "})", "`name` (a plotter name) is required"},
        {R"({"action":"new","name":"BRIVOK PDF"})", "plotter `BRIVOK PDF` already exists"},
        {R"({"action":"new","name":"\u0001"})", "`name` is empty"},
        {R"({"action":"new","name":"TAKEN"})", "a plotter file `TAKEN.plotter.json` already exists"},
        {R"({"action":"new","name":"x","output":"jpg"})", "`output` must be pdf, png or svg"},
        {R"({"action":"new","name":"x","from":"nope"})",
         "unknown plotter `nope` (devices: Brivok PDF, Brivok PNG, Brivok SVG, Other name)"},
        {R"({"action":"set","name":"Brivok SVG"})", "`Brivok SVG` is built in: make a copy with action new, from `Brivok SVG`"},
        {R"({"action":"delete","name":"brivok png"})", "`brivok png` is built in and can't be deleted"},
        {R"({"action":"load"})", "`text` (the file's contents) is required"},
        {R"({"action":"load","text":"{}"})", "not a Brivok plotter configuration (no `brivokPlotter`)"},
    };
    for (const auto& [params, message] : cases) EXPECT_EQ(detail(s, kId, params), message) << params;
    // Two rows tried to create `x`, one with a bad output and one with an unknown source. Both
    // must be refused before anything is written.
    EXPECT_FALSE(fs::exists(dir() / "x.plotter.json"));
}

// Edits are made on a copy of the device and saved when every value has been accepted, so a
// refusal halfway through must leave the file as it was.
TEST_F(Plotters, ManagerEditsPapersOnACopyAndStoresOnlyWhatIsValid) {
    device("Mine.plotter.json", "Mine", Orientation::Landscape, {{"A", 100, 200, {}}, {"B", 300, 400, {1, 1, 1, 1}}});
    Session s = bare_session();
    // Save without a path returns the file's text, taken here as the state to compare with after
    // the refusals.
    const std::string before = ok(s, R"({"action":"save","name":"mine"})")["text"];
    // Several rows fail after an earlier step has worked. Removing A succeeds before paper C is
    // refused for its missing height, and in the last row A is gone by the time it is asked for as
    // default. Margins of 50 left and 50 right use up the whole 100 mm width of A. `300.0` is
    // refused because the resolution is read as an integer. A bad resolution is reported first
    // even when it stands last in the call, since it comes before the papers in the order of
    // edits.
    const char* refused[][2] = {
        {R"({"resolution":300.0})", "`resolution` must be 50-2400 dpi"},
        {R"({"resolution":2401})", "`resolution` must be 50-2400 dpi"},
        {R"({"orientation":"up"})", "`orientation` must be portrait or landscape"},
        {R"({"removePaper":"C"})", "`Mine` has no paper `C`"},
        {R"({"removePaper":"A","paper":{"name":"C","width":1}})", "`paper.width` and `paper.height` (mm) are both required"},
        {R"({"paper":{"name":"A","width":50}})", "`paper.width` and `paper.height` (mm) are both required"},
        {R"({"paper":{"name":" "}})", "`paper.name` is required"},
        {R"({"paper":{"name":"C","width":5081,"height":10}})", "`width` must be a size in mm, up to 5080"},
        {R"({"paper":{"name":"A","margins":[1000.5,0,0,0]}})",
         "`paper.margins` must be [left, bottom, right, top] in mm, leaving a printable area"},
        {R"({"paper":{"name":"A","margins":[50,0,50,0]}})",
         "`paper.margins` must be [left, bottom, right, top] in mm, leaving a printable area"},
        {R"({"removePaper":"a","defaultPaper":"B","paper":{"name":"C","width":1,"height":1},"removePaper ":0,)"
         R"("resolution":"high"})",
         "`resolution` must be 50-2400 dpi"},
        {R"({"removePaper":"A ","paper":{"name":"B","margins":[0,0,0,0]},"defaultPaper":"A"})", "`Mine` has no paper `A`"},
    };
    // The rows hold just the edit; action and name are added here, so each one runs against the
    // same stored device.
    for (const auto& [edit, message] : refused) {
        Json params = parse(edit);
        params["action"] = "set";
        params["name"] = "Mine";
        EXPECT_EQ(detail(s, kId, params.dump()), message) << edit;
    }
    // Equal text after all the refusals shows that no partial edit was saved, such as the removal
    // of A.
    EXPECT_EQ(ok(s, R"({"action":"save","name":"mine"})")["text"], before);

    // Removal first, then the new paper (margins: numbers only, checked against its size), then the default.
    const Json edited = ok(s, R"({"action":"set","name":"mine","removePaper":"a","resolution":2400,)"
                              R"("paper":{"name":" Roll ","width":300,"height":900,"margins":[5,"x",5,5,5]},)"
                              R"("defaultPaper":"roll"})");
    // 2400 is the upper end of the range and still accepted; 2401 was refused above.
    EXPECT_EQ(edited["resolution"], 2400);
    // A was removed, matched as `a`, and Roll was added after B, so B is now at index 0 and Roll
    // at index 1.
    ASSERT_EQ(edited["papers"].size(), 2u);
    EXPECT_EQ(edited["papers"][1]["name"], "Roll");
    // `roll` can be found because the paper is added before the default is chosen, and the default
    // takes the spelling of the paper rather than that of the call.
    EXPECT_EQ(edited["defaultPaper"], "Roll");
    // Only margins for an existing paper: its size stays.
    const Json margins = ok(s, R"({"action":"set","name":"mine","paper":{"name":"B","margins":[2,2,2,2]}})");
    // Sides may be left out for a paper that exists: B keeps its 300 x 400 and gets the new
    // margins. For a new paper both sides are required.
    EXPECT_EQ(margins["papers"][0].dump(), R"({"height":400.0,"margins":[2.0,2.0,2.0,2.0],"name":"B","width":300.0})");

    // Roll is the default paper at this point, and that doesn't protect it from removal. B then
    // remains as the last paper, and its removal is refused.
    ASSERT_TRUE(run(s, kId, R"({"action":"set","name":"mine","removePaper":"roll"})"));
    EXPECT_EQ(detail(s, kId, R"({"action":"set","name":"mine","removePaper":"B"})"), "a plotter needs at least one paper");
    EXPECT_EQ(ok(s, R"({"action":"get","name":"mine"})")["papers"].size(), 1u);
}

// Takes one device through its text form: saved as text, loaded under another name, written to a
// path and deleted.
TEST_F(Plotters, ManagerSavesLoadsAndDeletes) {
    device("Mine.plotter.json", "Mine", Orientation::Portrait, {{"A", 100, 200, {}}});
    Session s = bare_session();
    const std::string text = ok(s, R"({"action":"save","name":"MINE"})")["text"];
    // The text holds the name Mine, but the `name` of the call wins over it. It is therefore the
    // one checked against the built-in names, ignoring case.
    EXPECT_EQ(detail(s, kId, Json{{"action", "load"}, {"text", text}, {"name", "brivok svg"}}.dump()),
              "`brivok svg` is a built-in plotter's name: pass another `name`");
    EXPECT_EQ(ok(s, Json{{"action", "load"}, {"text", text}, {"name", " Twin "}}.dump())["name"], "Twin");
    EXPECT_TRUE(fs::exists(dir() / "Twin.plotter.json"));
    // A device whose papers all went is refused.
    PlotterConfig bare;
    // A configuration with a name and no papers can be written as text, but load doesn't accept
    // it.
    bare.name = "Bare";
    EXPECT_EQ(detail(s, kId, Json{{"action", "load"}, {"text", *bare.to_file_text()}}.dump()),
              "the plotter configuration has no papers");

    // The export goes beside the device folder, not into it, so it doesn't show up as a device in
    // the listing at the end of this test.
    const std::string path = (root_ / "export.plotter.json").string();
    // With a path, the answer repeats the name and path of the call instead of returning the text.
    EXPECT_EQ(ok(s, Json{{"action", "save"}, {"name", "twin"}, {"path", path}}.dump()),
              (Json{{"name", "twin"}, {"path", path}}));
    EXPECT_TRUE(fs::exists(path));
    // The folder `no` doesn't exist, so writing fails. Only the start of the message is compared,
    // as the reason after the path comes from the system.
    EXPECT_EQ(detail(s, kId, Json{{"action", "save"}, {"name", "twin"}, {"path", (root_ / "no" / "x").string()}}.dump())
                  .rfind((root_ / "no" / "x").string() + ": ", 0),
              0u);

    // The answer gives the name as stored, `Twin`, not the `twin` of the call.
    EXPECT_EQ(ok(s, R"({"action":" Delete ","name":"twin"})"), parse(R"({"deleted":"Twin"})"));
    EXPECT_FALSE(fs::exists(dir() / "Twin.plotter.json"));
    EXPECT_EQ(detail(s, kId, R"({"action":"delete","name":"twin"})"),
              "unknown plotter `twin` (devices: Brivok PDF, Brivok PNG, Brivok SVG, Mine)");
}

// Drives the prompts line by line. After a refusal the machine stays at the same question, so the
// following answer needs no new command.
TEST_F(Plotters, TypedManagerAsksAgainAfterARefusal) {
    Session s = bare_session();
    // The empty answer takes the default `?` of the prompt, which lists the devices.
    EXPECT_EQ(typed(s, {"-PLOTTERMANAGER", ""}),
              (std::vector<std::string>{"Brivok PDF (built-in, PDF, 25 paper sizes)",
                                        "Brivok PNG (built-in, PNG, 25 paper sizes)",
                                        "Brivok SVG (built-in, SVG, 25 paper sizes)"}));

    type(s, {"PLOTTERMANAGER"});
    EXPECT_EQ(prompt(s), "Enter a plotter option or [?/New/Delete/Paper] <?>:");
    // Each row is an answer, the last line it echoes (empty for none) and the start of the prompt
    // that follows. The rows depend on one another, because each continues from the state left by
    // the one before. `n` is enough for New and `pn` for png, and the prompt `Command` shows that
    // the machine has ended.
    for (const auto& [line, echoed, next] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
             {"Plan", "Invalid option keyword.", "Enter a plotter option"},
             {"n", "", "Enter a name for the new plotter"},
             {"brivok pdf", "Plotter \"brivok pdf\" already exists.", "Enter a name for the new plotter"},
             {"Plan", "", "Enter the output"},
             {"jpg", "`output` must be pdf, png or svg", "Enter the output"},
             {"pn", "Plotter \"Plan\" created.", "Command"}}) {
        auto lines = typed(s, {line});
        EXPECT_EQ(lines.empty() ? "" : lines.back(), echoed) << line;
        EXPECT_EQ(prompt(s).rfind(next, 0), 0u) << line << ": " << prompt(s);
    }
    // Looks the device up again to show that the shortened `pn` was stored as PNG output.
    EXPECT_EQ(cmd::plotters::find_device("Plan")->output, brivok_doc::plotter::PlotOutput::Png);

    type(s, {"PLOTTERMANAGER", "Paper"});
    // The device must exist and be a user's own before a paper name is asked for. The size needs
    // exactly two numbers: one or three are refused, and a blank after the comma is accepted.
    for (const auto& [line, echoed] : std::initializer_list<std::pair<const char*, const char*>>{
             {"brivok svg", "\"Brivok SVG\" is built in; create a new plotter first."},
             {"nope", "Plotter \"nope\" not found."},
             {"plan", ""},
             {"Roll", ""},
             {"210", "Enter width,height in mm."},
             {"1,2,3", "Enter width,height in mm."},
             {"210, 297", "Paper \"Roll\" added to \"Plan\"."}}) {
        auto lines = typed(s, {line});
        EXPECT_EQ(lines.empty() ? "" : lines.back(), echoed) << line;
    }

    type(s, {"PLOTTERMANAGER", "d"});
    // The refusal leaves the machine asking for a name, which is why the next line can answer
    // `plan` directly.
    EXPECT_EQ(typed(s, {"Brivok PDF"}).back(), "`Brivok PDF` is built in and can't be deleted");
    EXPECT_EQ(typed(s, {"plan"}).back(), "Plotter \"Plan\" deleted.");
}

}  // namespace

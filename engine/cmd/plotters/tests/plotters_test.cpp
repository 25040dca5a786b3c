// The plotter store on a settings folder of its own, and `pagesetup` on top of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "doc/json.hpp"
#include "doc/tables/layout.hpp"
#include "engine/cmd/layout/tests/layout_support.hpp"
#include "engine/cmd/plotters/tests/plotters_support.hpp"
#include "engine/cmd/plotters/plotters.hpp"
#include "engine/os/settings_folder.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::layout;
namespace plotters = brivok_engine::cmd::plotters;
namespace folder = brivok_engine::os::settings_folder;
namespace fs = std::filesystem;
using brivok_doc::plotter::Orientation;
using brivok_doc::plotter::PlotOutput;
using brivok_doc::plotter::PlotterConfig;

namespace {

using brivok_engine::test::plotters::Plotters;
using brivok_engine::test::plotters::detail;

// The built-in devices in listing order; user devices come after them.
const std::vector<std::string> kBuiltinNames = {"Brivok PDF", "Brivok PNG", "Brivok SVG"};

// Covers where the folder comes from and which file names are accepted in it. The fixture's
// variable is changed along the way and has to be set again before the file name checks.
TEST_F(Plotters, SettingsFolderAndFileNames) {
    EXPECT_EQ(folder::dir().value(), (root_ / "plotters").string());
    ::setenv("APPDATA", "/data/app", 1);
    ::setenv("BRIVOK_CONFIG_DIR", "", 1);
    // An empty BRIVOK_CONFIG_DIR means that there is no folder, and APPDATA is not used in its
    // place even though it is set.
    EXPECT_EQ(folder::dir().error(), "there is no settings folder for plotter configurations");
    EXPECT_EQ(plotters::store().save("a.plotter.json", "x").error(),
              "there is no settings folder for plotter configurations");
    // Without a folder saving fails, but listing still works and gives the built-in devices.
    EXPECT_EQ(names(), kBuiltinNames);
    ::unsetenv("BRIVOK_CONFIG_DIR");
    // APPDATA counts once the other variable is unset, with `Brivok/plotters` added below it.
    EXPECT_EQ(folder::dir().value(), "/data/app/Brivok/plotters");

    ::setenv("BRIVOK_CONFIG_DIR", root_.c_str(), 1);
    // Refused are a name with nothing before the ending, a leading dot, both kinds of slash, a
    // colon, the ending in capitals and another ending. A file name therefore can't lead out of
    // the folder through a separator.
    for (const char* bad : {".plotter.json", ".x.plotter.json", "a/b.plotter.json", "c:x.plotter.json",
                            "a\\b.plotter.json", "x.PLOTTER.JSON", "x.json"})
        EXPECT_EQ(folder::file(bad).error(), fmt::format("`{}` is not a plotter configuration file name", bad)) << bad;
    EXPECT_EQ(folder::file("a.plotter.json").value(), (dir() / "a.plotter.json").string());
}

// Fills the folder with good, clashing and unreadable files, then checks both the listing and the
// lookup by name.
TEST_F(Plotters, UserDevicesAreListedSortedAndUnique) {
    EXPECT_EQ(names(), kBuiltinNames);  // no folder yet: built-ins only
    device("My P.plotter.json", "My P");
    device("b.plotter.json", "beta");
    device("B2.plotter.json", "BETA");                 // same name in other case: the first listed wins
    device("pdf.plotter.json", "brivok pdf");          // reserved name: never listed
    device("caps.PLOTTER.JSON", "Capital ending");     // ending compared with its case
    device("copied by hand.plotter.json", "Alpha");    // found through the listing
    write("broken.plotter.json", "{not json");
    // One byte over the limit, so the file is too large by the smallest possible amount.
    write("big.plotter.json", std::string(plotters::kMaxFileBytes + 1, ' '));
    // A folder with a fitting name must be passed over, not read as a file.
    fs::create_directories(dir() / "folder.plotter.json");

    auto all = names();
    // Three built-in devices, then Alpha, one of the two betas and My P.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 3), kBuiltinNames);
    EXPECT_EQ(all[3], "Alpha");
    // Which of the two files is met first depends on how the folder is listed, so either spelling
    // is accepted.
    EXPECT_TRUE(all[4] == "beta" || all[4] == "BETA");
    EXPECT_EQ(all[5], "My P");

    // The listing passes over this file silently, while loading it by its file name gives the
    // reason.
    EXPECT_EQ(plotters::store().load("big.plotter.json").error(),
              "big.plotter.json: the plotter configuration file is too large");

    struct Case {
        const char* request;
        const char* found;  // "" for none
    };
    // A request is trimmed, matched without regard to case and may carry the file ending. A blank
    // request finds nothing, and neither does the device whose file ends in capitals.
    for (const Case& c : std::initializer_list<Case>{{"  my p.plotter.json ", "My P"},
                                                     {"alpha", "Alpha"},
                                                     {"BRIVOK pdf", "Brivok PDF"},
                                                     {"NoNe", ""},
                                                     {"   ", ""},
                                                     {"Capital ending", ""}}) {
        auto found = plotters::find_device(c.request);
        EXPECT_EQ(found ? found->name : "", c.found) << c.request;
    }
    auto pdf = plotters::find_device("brivok pdf");
    ASSERT_TRUE(pdf);
    // The papers run A0 to A6, then B0 to B5, which makes 13, so index 4 is A4 and index 13 is
    // ANSI A.
    EXPECT_EQ(pdf->papers.size(), 25u);
    EXPECT_EQ(pdf->defaultPaper, "ISO A4 (210.00 x 297.00 MM)");
    // A quarter of an inch: 0.25 x 25.4 = 6.35 mm. The metric A4 has 5 mm instead.
    EXPECT_EQ(pdf->papers[13].margins[0], 6.35);  // ANSI A, measured in inches
    EXPECT_EQ(pdf->papers[4].margins[0], 5.0);

    // The message lists the devices in the same order as the listing, so it takes whichever beta
    // was found there.
    EXPECT_EQ(plotters::unknown_device("pagesetup", "nope").detail(),
              "unknown plotter `nope` (devices: Brivok PDF, Brivok PNG, Brivok SVG, Alpha, " + all[4] + ", My P)");
}

// The same file is written, rewritten and removed with no call to refresh in between. A result
// kept from an earlier lookup without checking the folder again would fail here.
TEST_F(Plotters, LookupsSeeFilesChangedSinceTheLastOne) {
    device("x.plotter.json", "First");
    EXPECT_EQ(names().back(), "First");
    device("x.plotter.json", "Second name");  // rewritten in place
    EXPECT_EQ(names().back(), "Second name");
    fs::remove(dir() / "x.plotter.json");
    EXPECT_EQ(names(), kBuiltinNames);
}

// Saves through a device and removes through the store. The file is named after the device, and
// the folder is made on the first save.
TEST_F(Plotters, SaveReplacesAtomicallyAndRemoves) {
    PlotterConfig c = plotters::builtin("Mine", PlotOutput::Png, "d");
    ASSERT_TRUE(plotters::save_device(c));  // creates the folder
    ASSERT_TRUE(plotters::find_device("mine"));
    EXPECT_EQ(plotters::find_device("mine")->output, PlotOutput::Png);
    // The saved file must be the sole entry, so a temporary file left beside it would fail the
    // check.
    for (const auto& e : fs::directory_iterator(dir()))
        EXPECT_EQ(e.path().filename(), "Mine.plotter.json");  // no temporary file left
    // Blanks alone don't count as a name.
    c.name = "  ";
    EXPECT_EQ(plotters::save_device(c).error().detail(), "the plotter has no name");
    // The store works with file names, not device names. Removing the same file twice is an error,
    // and its text starts with the file name.
    ASSERT_TRUE(plotters::store().remove("Mine.plotter.json"));
    EXPECT_TRUE(plotters::store().remove("Mine.plotter.json").error().starts_with("Mine.plotter.json: "));
}

// Goes from the plain query through changes that build on one another to refusals. The order
// matters, as each call starts from the page setup left by the one before.
TEST_F(Plotters, PageSetupQueryAndChanges) {
    // The device has its own A4, with another spelling and margins than the standard one, so the
    // checks below can tell which of the two was used.
    device("My P.plotter.json", "My P", Orientation::Portrait,
           {{"iso a4 (210.00 x 297.00 mm)", 210, 297, {1, 2, 3, 4}}, {"Roll", 300, 900, {0, 0, 0, 0}}});
    Session s = session();
    // Without parameters the command describes what can be chosen: devices, standard papers, plot
    // style tables and layouts.
    const auto listing = run(s, "pagesetup").value();
    EXPECT_EQ(listing["devices"], parse(R"(["Brivok PDF","Brivok PNG","Brivok SVG","My P"])"));
    EXPECT_EQ(listing["papers"].size(), 25u);
    EXPECT_EQ(listing["plotStyleTables"][4], "monochrome.stb");
    EXPECT_EQ(listing["layouts"][0]["name"], "Layout1");
    EXPECT_EQ(detail(s, "pagesetup", R"({"scale":2})"), "pass `layout` (model-space page setups are not stored yet)");
    EXPECT_EQ(detail(s, "pagesetup", R"({"layout":"Model"})"), "no layout `Model`");

    // Gives the resulting page, or the error text in its place, so that a refusal shows up in the
    // comparison that follows.
    auto page = [&](std::string_view params) {
        auto r = run(s, "pagesetup", params);
        return r ? (*r)["page"] : Json(r.error().detail());
    };
    // `letter` is another name for ANSI A, whose width is 8.5 x 25.4 = 215.9 mm. The text among
    // the margins is dropped, which leaves the four numbers needed.
    auto letter = page(R"({"layout":"layout1","paper":"letter","margins":[1,"x",2,3,4]})");
    EXPECT_EQ(letter["paper"], "ANSI A (8.50 x 11.00 Inches)");
    EXPECT_EQ(letter["widthMm"], 215.9);
    EXPECT_EQ(letter["marginsMm"], parse("[1,2,3,4]"));

    // The paper's name keeps the sides in the order given, 420 x 297, but the page stores the
    // shorter one as its width.
    auto custom = page(R"({"layout":"Layout1","width":420,"height":297})");
    EXPECT_EQ(custom["paper"], "User (420.00 x 297.00 MM)");
    EXPECT_EQ(custom["widthMm"], 297.0);
    EXPECT_EQ(custom["heightMm"], 420.0);

    // A portrait device turns landscape off and brings its paper; naming it again leaves landscape.
    auto mine = page(R"({"layout":"Layout1","device":" my p ","paper":"A4"})");
    EXPECT_EQ(mine["device"], "My P");
    // `A4` is looked up among the papers of the device named in the same call, so its own spelling
    // and margins 1, 2, 3, 4 are taken.
    EXPECT_EQ(mine["paper"], "iso a4 (210.00 x 297.00 mm)");
    EXPECT_EQ(mine["marginsMm"], parse("[1,2,3,4]"));
    EXPECT_EQ(mine["landscape"], false);
    EXPECT_EQ(page(R"({"layout":"Layout1","landscape":true})")["landscape"], true);
    // The device is already set, so its portrait orientation is not applied again over the
    // landscape chosen in the call before.
    EXPECT_EQ(page(R"({"layout":"Layout1","device":"MY P"})")["landscape"], true);
    auto none = page(R"({"layout":"Layout1","device":" NONE "})");
    EXPECT_EQ(none["device"], "None");
    // Dropping the device doesn't drop the paper it brought.
    EXPECT_EQ(none["paper"], "iso a4 (210.00 x 297.00 mm)");

    // A plot style table name of 300 characters is cut to 260 rather than refused. `LAYOUT` in
    // capitals is accepted as the plot area.
    EXPECT_EQ(page(R"({"layout":"Layout1","plotArea":"LAYOUT","plotStyleTable":")" + std::string(300, 'x') + "\"}")
                  ["plotStyleTable"],
              std::string(260, 'x'));

    // Copies of the page setup and the change count, compared again after the refused calls.
    const auto before = layout_of(s, "Layout1").pageSetup;
    const auto changes = doc_of(s).changes;
    struct Fail {
        const char* params;
        const char* message;
    };
    // Custom sizes need both sides, above 0 and up to 5080. Margins need an array of four numbers,
    // and 1001 is too large for one. The last row pairs a valid `landscape` with a bad scale, so
    // applying values one at a time would leave a change behind.
    for (const Fail& f : std::initializer_list<Fail>{
             {R"({"device":"nope"})",
              "unknown plotter `nope` (devices: Brivok PDF, Brivok PNG, Brivok SVG, My P)"},
             {R"({"device":3})", "`device` must be a plotter name"},
             {R"({"device":"My P","paper":"A3"})", "plotter `My P` has no paper `A3` (papers: iso a4 (210.00 x 297.00 mm), Roll)"},
             {R"({"paper":"B9"})",
              "unknown paper size `B9` (known: A0, A1, A2, A3, A4, A5, A6, B0, B1, B2, B3, B4, B5, ANSI A, Legal, "
              "ANSI B, ANSI C, ANSI D, ANSI E, ARCH A, ARCH B, ARCH C, ARCH D, ARCH E1, ARCH E)"},
             {R"({"paper":4})", "`paper` must be a paper name"},
             {R"({"width":0,"height":10})", "`width` and `height` (mm, 0-5080) are both required for a custom size"},
             {R"({"width":5081,"height":10})", "`width` and `height` (mm, 0-5080) are both required for a custom size"},
             {R"({"width":10})", "`width` and `height` (mm, 0-5080) are both required for a custom size"},
             {R"({"margins":[1,2,3]})", "`margins` must be [left, bottom, right, top] in mm"},
             {R"({"margins":[1,2,3,1001]})", "`margins` must be [left, bottom, right, top] in mm"},
             {R"({"margins":"1,2,3,4"})", "`margins` must be [left, bottom, right, top] in mm"},
             {R"({"scale":0})", "`scale` must be positive"},
             {R"({"plotArea":"sheet"})", "`plotArea` must be layout, extents, display, window or limits"},
             {R"({"plotArea":"Extents"})", "plot area `extents` is not available yet; layouts plot the whole sheet (`layout`)"},
             {R"({"landscape":false,"scale":"x"})", "`scale` must be positive"}}) {
        // The rows leave out the layout, which is added here, so a row fails for its own value and
        // not for a missing layout.
        Json params = parse(f.params);
        params["layout"] = "Layout1";
        auto r = s.execute("pagesetup", params);
        EXPECT_EQ(r ? r->dump() : r.error().detail(), f.message) << f.params;
    }
    EXPECT_EQ(layout_of(s, "Layout1").pageSetup, before);
    // The count must stay too, as a refused call may not register as a change even if the values
    // end up the same.
    EXPECT_EQ(doc_of(s).changes, changes);

    // A call naming only the layout is a query: it stores nothing.
    ASSERT_TRUE(run(s, "pagesetup", R"({"layout":"LAYOUT1"})"));
    EXPECT_EQ(doc_of(s).changes, changes);
}

// Checks how a plot's options are put together from the call, the device and the layout's page
// setup. The call comes before the device, and a device named in the call before the one in the
// page setup.
TEST_F(Plotters, PlotOptionsFromDeviceAndPageSetup) {
    device("p.plotter.json", "Tall", Orientation::Portrait, {{"Roll", 300, 900, {1, 2, 3, 4}}});
    Session s = session();
    // Like `page` above, returns the options or the error text. The id is the command the options
    // are for, which can affect the output, as with `exportpdf` below.
    auto options = [&](std::string_view params, std::string_view id = "plot") {
        auto r = plotters::plot_options(s, parse(params), id);
        return r ? *r : Json(r.error().detail());
    };
    // Model space through a device: its default paper and orientation, unless landscape is given.
    EXPECT_EQ(options(R"({"layout":"model","device":"tall","fit":true})"),
              parse(R"({"layout":"model","fit":true,"output":"pdf","resolution":300,"width":300.0,"height":900.0,
                        "margins":[1.0,2.0,3.0,4.0],"landscape":false})"));
    // The device is a PNG one, yet `exportpdf` gets pdf as its output. The paper named in the call
    // replaces the device's default, and the sides come out in mm: 8.5 x 25.4 = 215.9 and 11 x
    // 25.4 = 279.4.
    EXPECT_EQ(options(R"({"layout":"model","device":"Brivok PNG","paper":"letter","landscape":true})", "exportpdf"),
              parse(R"({"layout":"model","landscape":true,"output":"pdf","resolution":300,"width":215.9,"height":279.4,
                        "margins":[6.35,6.35,6.35,6.35]})"));
    // A standard size is no substitute when the device itself lacks the paper.
    EXPECT_EQ(options(R"({"device":"Tall","paper":"A4"})"), "plotter `Tall` has no paper `A4` (papers: Roll)");

    // A layout's page setup names the device; "none" in the call wins over it, and a layout plot
    // keeps the page's own paper and orientation.
    ASSERT_TRUE(run(s, "pagesetup", R"({"layout":"Layout1","device":"Brivok SVG"})"));
    // For a layout the device adds just output and resolution, with no size, margins or landscape.
    EXPECT_EQ(options(R"({"layout":"layout1"})"), parse(R"({"layout":"layout1","output":"svg","resolution":300})"));
    // The parameters come back as given, even with the blank before NONE, and nothing is added
    // from the device stored on the layout.
    EXPECT_EQ(options(R"({"layout":"layout1","device":" NONE"})"), parse(R"({"layout":"layout1","device":" NONE"})"));
}

}  // namespace

// `stylesmanager` (plot style tables kept in the drawing beside the built-in ones) and the
// editing of one style.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/plot_style.hpp"
#include "engine/cmd/layout/plotstyle/plotstyle.hpp"
#include "engine/cmd/layout/tests/layout_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::layout;
namespace ps = brivok_doc::plotstyle;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kId = "stylesmanager";
const std::string kBad = "invalid parameters for `stylesmanager`: ";

std::vector<std::string> listed(Session& s) {
    std::vector<std::string> out;
    const Json r = *run(s, kId);
    for (const auto& t : r["tables"])
        out.push_back(t["name"].get<std::string>() + (t["inDrawing"].get<bool>() ? "*" : "") +
                      (t["builtin"].get<bool>() ? "" : "!"));
    return out;
}

std::size_t kept(const Session& s) { return drawing(s).plot_style_tables.size(); }

TEST(StylesManager, ListsBuiltinsAndReadsTheActionWord) {
    Session s = session();
    const std::vector<std::string> builtins = {"default.ctb", "monochrome.ctb", "grayscale.ctb", "default.stb",
                                               "monochrome.stb"};
    EXPECT_EQ(listed(s), builtins);
    EXPECT_EQ((*run(s, kId))["tables"][0]["styles"], 255);
    for (const char* params : {R"({"action":"LIST"})", R"({"action":null})", "[]"})
        EXPECT_EQ((*run(s, kId, params))["tables"].size(), 5u) << params;
    // An action that is no text is refused, not taken as the default.
    EXPECT_EQ(fails(s, kId, R"({"action":7})"), kBad + "`action` (text) is required");
    EXPECT_EQ(fails(s, kId, R"({"action":""})"), kBad + "unknown action `` (list, get, new, set, delete, load, save)");
    EXPECT_EQ(fails(s, kId, R"({"action":" List"})"),
              kBad + "unknown action ` list` (list, get, new, set, delete, load, save)");
    EXPECT_EQ(fails(s, kId, R"({"action":"get"})"), kBad + "`name` (the table) is required");
    EXPECT_EQ((*run(s, kId, R"({"action":"get","name":"monochrome"})"))["name"], "monochrome.ctb");
    EXPECT_EQ(fails(s, kId, R"({"action":"get","name":"nope.ctb"})"), kBad + "no plot style table `nope.ctb`");
}

TEST(StylesManager, NewNamesTheTableAfterItsKind) {
    struct Case {
        const char* params;
        const char* name;   // empty: fails with `error`
        std::size_t styles;
        const char* error;
    };
    const Case cases[] = {
        {R"({"name":"Plan"})", "Plan.ctb", 255, ""},
        {R"({"name":"Plan","kind":"named"})", "Plan.stb", 1, ""},
        {R"({"name":"Plan.STB","kind":"STB"})", "Plan.STB", 1, ""},
        {R"({"name":"x.stb"})", "x.stb", 1, ""},
        {R"({"name":"ab"})", "ab.ctb", 255, ""},
        {R"({"name":"Mono","from":" monochrome ","kind":"named"})", "Mono.ctb", 255, ""},
        {R"({"name":"Plan.ctb","kind":"named"})", "", 0, "a named table's name ends in .stb"},
        {R"({"name":"Plan.stb","kind":"ctb"})", "", 0, "a colour-dependent table's name ends in .ctb"},
        {R"({"name":"Plan","kind":"solid"})", "", 0, "`kind` must be colorDependent or named"},
        {R"({"name":"Plan","from":"nope"})", "", 0, "no plot style table `nope`"},
        {R"({"name":"  "})", "", 0, "`name` (the table) is required"},
    };
    for (const auto& c : cases) {
        Session s = session();
        Json params = parse(c.params);
        params["action"] = "new";
        auto r = run(s, kId, params.dump());
        if (*c.name == 0) {
            EXPECT_EQ(r ? r->dump() : r.error().text(), kBad + c.error) << c.params;
            EXPECT_EQ(kept(s), 0u);
            continue;
        }
        ASSERT_TRUE(r) << c.params << ": " << r.error().text();
        EXPECT_EQ((*r)["name"], c.name) << c.params;
        EXPECT_EQ((*r)["styles"], c.styles) << c.params;
        ASSERT_EQ(kept(s), 1u);
        const auto& t = *drawing(s).plot_style_tables[0];
        EXPECT_EQ(t.styles.front().name, c.styles == 1 ? "Normal" : "Color_1");
        if (c.styles == 255) {
            EXPECT_EQ(t.styles.back().name, "Color_255");
        }
    }
    // A copy keeps the source's description and styles.
    Session s = session();
    ASSERT_TRUE(run(s, kId, R"({"action":"new","name":"Mono","from":"monochrome"})"));
    auto copy = *drawing(s).plot_style_tables[0];
    auto source = *ps::PlotStyleTable::builtin("monochrome.ctb");
    EXPECT_EQ(copy.styles, source.styles);
    EXPECT_EQ(copy.description, source.description);
}

TEST(StylesManager, DrawingTablesShadowBuiltinsUntilDeleted) {
    Session s = session();
    auto made = run(s, kId, R"({"action":"new","name":"default.ctb"})");
    ASSERT_TRUE(made);
    EXPECT_EQ((*made)["builtin"], true);
    EXPECT_EQ((*made)["inDrawing"], false);
    EXPECT_EQ(fails(s, kId, R"({"action":"new","name":"DEFAULT.ctb"})"),
              kBad + "plot style table `DEFAULT.ctb` already exists");
    EXPECT_EQ(listed(s), (std::vector<std::string>{"default.ctb*!", "monochrome.ctb", "grayscale.ctb", "default.stb",
                                                   "monochrome.stb"}));

    // set on a built-in stores a copy under the built-in's spelling, as one undo step.
    const auto steps = doc_of(s).undo_depth();
    ASSERT_TRUE(run(s, kId, R"({"action":"set","name":"GRAYSCALE","description":"mine"})"));
    EXPECT_EQ(doc_of(s).undo_depth(), steps + 1);
    EXPECT_EQ(drawing(s).plot_style_tables.back()->name, "grayscale.ctb");
    EXPECT_EQ((*run(s, kId, R"({"action":"get","name":"grayscale.ctb"})"))["description"], "mine");
    ASSERT_TRUE(run(s, kId, R"({"action":"delete","name":"grayscale.ctb"})"));
    EXPECT_NE((*run(s, kId, R"({"action":"get","name":"grayscale.ctb"})"))["description"], "mine");
    EXPECT_EQ(fails(s, kId, R"({"action":"delete","name":"monochrome"})"),
              kBad + "the drawing keeps no plot style table `monochrome` (built-in tables can't be deleted)");
}

TEST(StylesManager, SetRemovesAndAddsStylesOrChangesNothing) {
    Session s = session();
    struct Case {
        const char* params;
        const char* error;
    };
    const Case refused[] = {
        {R"({"name":"default.stb","removeStyle":" normal "})", "the Normal style can't be removed"},
        {R"({"name":"default.ctb","removeStyle":"Color_1"})", "a colour-dependent table always has 255 styles"},
        {R"({"name":"default.stb","removeStyle":"Wide"})", "`default.stb` has no style `Wide`"},
        {R"({"name":"default.ctb","style":{"name":"Color_300"}})",
         "`default.ctb` has no style `Color_300` (colour-dependent styles are Color_1 to Color_255)"},
        {R"({"name":"default.ctb","style":{"name":" "}})", "`style.name` is required"},
        {R"({"name":"default.ctb","style":"Color_1"})", "`style.name` is required"},
        // The colour comes first and is valid; the failure on screening still stores nothing.
        {R"({"name":"default.ctb","style":{"name":"Color_1","color":"#ff0000","screening":200}})",
         "`screening` must be 0 to 100"},
    };
    for (const auto& c : refused) {
        Json params = parse(c.params);
        params["action"] = "set";
        EXPECT_EQ(fails(s, kId, params.dump()), kBad + c.error) << c.params;
    }
    EXPECT_EQ(kept(s), 0u);

    ASSERT_TRUE(run(s, kId, R"({"action":"set","name":"default.stb","removeStyle":"thick"})"));
    EXPECT_EQ(fails(s, kId, R"({"action":"set","name":"default.stb","removeStyle":"Thick"})"),
              kBad + "`default.stb` has no style `Thick`");
    auto added = run(s, kId, R"({"action":"set","name":"default.stb","style":{"name":" Hidden ","linetype":"HIDDEN2"}})");
    ASSERT_TRUE(added);
    EXPECT_EQ((*added)["styles"].back().dump(), R"({"linetype":"HIDDEN2","name":"Hidden"})");

    auto edited = run(s, kId, R"({"action":"set","name":"default.ctb","style":{"name":"color_7","grayscale":true}})");
    ASSERT_TRUE(edited);
    EXPECT_EQ((*edited)["styles"][6].dump(), R"({"grayscale":true,"name":"Color_7"})");
}

TEST(StylesManager, NamedTableHoldsAtMost1024Styles) {
    Session s = session();
    std::vector<ps::PlotStyle> styles;
    for (int i = 1; i < 1024; ++i) styles.push_back(ps::PlotStyle::object(fmt::format("S{}", i)));
    auto table = ps::PlotStyleTable::named("full.stb", "", std::move(styles));
    ASSERT_EQ(table.styles.size(), 1024u);
    ASSERT_TRUE(run(s, kId, Json{{"action", "load"}, {"text", *table.to_file_text()}}.dump()));
    EXPECT_EQ(fails(s, kId, R"({"action":"set","name":"full.stb","style":{"name":"One more"}})"),
              kBad + "the table has too many styles");
    EXPECT_TRUE(run(s, kId, R"({"action":"set","name":"full.stb","style":{"name":"s1","fill":"solid"}})"));
}

TEST(StyleEdit, ReadsEachPropertyOrRefusesIt) {
    using ps::EndStyle, ps::FillStyle;
    struct Case {
        const char* object;
        const char* error;  // empty: accepted
        std::function<bool(const ps::PlotStyle&)> check;
    };
    const Case cases[] = {
        {R"({"color":"##FF8000"})", "", [](auto& p) { return p.color == brivok_color::Rgb{255, 128, 0}; }},
        {R"({"color":null})", "", [](auto& p) { return !p.color; }},
        {R"({"color":""})", "", [](auto& p) { return !p.color; }},
        {R"({"color":"Object"})", "", [](auto& p) { return !p.color; }},
        {R"({"color":" object "})", "`color` must be \"#rrggbb\" or null", nullptr},
        {R"({"color":5})", "`color` must be a string or null", nullptr},
        {R"({"linetype":" DASHED "})", "", [](auto& p) { return p.linetype == "DASHED"; }},
        {R"({"linetype":"object"})", "", [](auto& p) { return !p.linetype; }},
        {R"({"description":"object"})", "", [](auto& p) { return p.description.empty(); }},
        {R"({"grayscale":null})", "`grayscale` must be true or false", nullptr},
        {R"({"screening":49.5})", "", [](auto& p) { return p.screening == 50; }},
        {R"({"screening":-0.0})", "", [](auto& p) { return p.screening == 0; }},
        {R"({"screening":100.5})", "`screening` must be 0 to 100", nullptr},
        {R"({"screening":-1})", "`screening` must be 0 to 100", nullptr},
        {R"({"screening":"50"})", "`screening` must be 0 to 100", nullptr},
        {R"({"lineweight":0.005})", "", [](auto& p) { return p.lineweight == 1; }},
        {R"({"lineweight":2.11})", "", [](auto& p) { return p.lineweight == 211; }},
        {R"({"lineweight":"OBJECT"})", "", [](auto& p) { return !p.lineweight; }},
        {R"({"lineweight":2.12})", "`lineweight` must be 0 to 2.11 mm or null", nullptr},
        {R"({"lineweight":"0.5"})", "`lineweight` must be 0 to 2.11 mm or null", nullptr},
        {R"({"end":"Round"})", "`end` must be object, butt, square, round or diamond", nullptr},
        {R"({"end":"diamond"})", "", [](auto& p) { return p.end == EndStyle::Diamond; }},
        {R"({"join":null})", "`join` must be object, miter, bevel, round or diamond", nullptr},
        {R"({"fill":"horizontalBars"})", "", [](auto& p) { return p.fill == FillStyle::HorizontalBars; }},
    };
    const ps::PlotStyle set_style{.name = "S",
                                  .description = "d",
                                  .color = brivok_color::Rgb{1, 2, 3},
                                  .linetype = "X",
                                  .lineweight = 50};
    for (const auto& c : cases) {
        ps::PlotStyle style = set_style;
        auto r = cmd::layout::plotstyle::edit_style(style, parse(c.object));
        if (*c.error != 0) {
            EXPECT_EQ(r ? std::string("(accepted)") : r.error().text(), kBad + c.error) << c.object;
        } else {
            ASSERT_TRUE(r) << c.object << ": " << r.error().text();
            EXPECT_TRUE(c.check(style)) << c.object;
        }
    }
}

class StylesFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("brivok-styles-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(StylesFiles, SaveAndLoadRoundTripThroughTextAndFiles) {
    Session s = session();
    auto saved = run(s, kId, R"({"action":"save","name":"monochrome.stb"})");
    ASSERT_TRUE(saved);
    const std::string text = (*saved)["text"];
    EXPECT_EQ(parse(text)["brivokPlotStyleTable"], 1);

    // "text" wins over "path"; a "name" renames the table.
    auto loaded = run(s, kId, Json{{"action", "load"}, {"text", text}, {"path", path("missing")}, {"name", " Mine.stb "}}.dump());
    ASSERT_TRUE(loaded);
    EXPECT_EQ((*loaded)["name"], "Mine.stb");
    EXPECT_EQ((*loaded)["inDrawing"], false);

    const std::string file = path("out.stb");
    auto written = run(s, kId, Json{{"action", "save"}, {"name", "mine.stb"}, {"path", file}}.dump());
    ASSERT_TRUE(written);
    EXPECT_EQ((*written)["bytes"], text.size() - std::string("monochrome.stb").size() + std::string("Mine.stb").size());
    std::stringstream back;
    back << std::ifstream(file).rdbuf();
    EXPECT_EQ((*written)["bytes"], back.str().size());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // no temporary left

    // Loading the file again replaces the table in place.
    auto again = run(s, kId, Json{{"action", "load"}, {"path", file}}.dump());
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)["inDrawing"], true);
    EXPECT_EQ(kept(s), 1u);
}

TEST_F(StylesFiles, LoadRefusesWhatIsNoTable) {
    Session s = session();
    std::ofstream(path("big.ctb")) << std::string((4u << 20) + 1, ' ');
    std::ofstream(path("bad.ctb")) << R"({"brivokPlotStyleTable": 2, "name": "x"})";
    std::ofstream(path("noname.ctb")) << R"({"brivokPlotStyleTable": 1, "kind": "named"})";
    struct Case {
        Json params;
        std::string error;
    };
    const Case cases[] = {
        {Json{{"action", "load"}}, "`path` or `text` is required"},
        {Json{{"action", "load"}, {"path", path("big.ctb")}}, path("big.ctb") + ": the plot style table file is too large"},
        {Json{{"action", "load"}, {"path", "/dev/zero"}}, "/dev/zero: not a regular file"},
        {Json{{"action", "load"}, {"path", dir_.string()}}, dir_.string() + ": not a regular file"},
        {Json{{"action", "load"}, {"path", path("bad.ctb")}},
         "plot style table format version 2 is newer than this Brivok reads"},
        {Json{{"action", "load"}, {"path", path("noname.ctb")}}, "the table has no name: pass `name`"},
    };
    for (const auto& c : cases) EXPECT_EQ(fails(s, kId, c.params.dump()), kBad + c.error) << c.params.dump();
    EXPECT_EQ(kept(s), 0u);

    // A table named none is kept but names no table: only delete reaches it.
    ASSERT_TRUE(run(s, kId, Json{{"action", "load"}, {"path", path("noname.ctb")}, {"name", "none"}}.dump()));
    EXPECT_EQ(listed(s).size(), 5u);
    EXPECT_EQ(fails(s, kId, R"({"action":"get","name":"NONE"})"), kBad + "no plot style table `NONE`");
    EXPECT_TRUE(run(s, kId, R"({"action":"delete","name":"none"})"));
    EXPECT_EQ(kept(s), 0u);
}

}  // namespace

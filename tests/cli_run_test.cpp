// The drawing modes info and run and the sample mode, driven as a user would: arguments, both
// output channels, exit codes and the files written. Every DXF file written is read back by an
// independent reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/cli_expect.hpp"
#include "tests/support.hpp"

using brivok_test::expect_failure;
using brivok_test::info_of;
using brivok_test::read_file;
using brivok_test::run_cli;
using brivok_test::TempDir;
using brivok_test::write_file;
using brivok_test::wrote;
using nlohmann::json;

namespace {

constexpr std::size_t kUsageBytes = 1133;

}  // namespace

// ---- the option check and the usage failure ----

TEST(CliModes, DoubleDashOptionsAreRefusedBeforeAnythingElse) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"info", "--json", "x.dxf"}, "info: unknown option --json"},
        {{"info", "missing.dxf", "--json"}, "info: unknown option --json"},
        {{"sample", "bracket", "x.dxf", "--force"}, "sample: unknown option --force"},
    };
    for (const auto& c : cases) expect_failure(run_cli(c.args), c.message);
}

TEST(CliModes, TooFewArgumentsGiveTheUsageText) {
    for (auto args : std::vector<std::vector<std::string>>{{"info"}, {"sample", "bracket"}, {"sample"}}) {
        auto r = run_cli(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.size(), kUsageBytes + 1) << args[0];
        EXPECT_TRUE(r.err.starts_with("usage:\n"));
    }
}

// ---- framing options ----

TEST(CliModes, FramingOptionsAreCheckedAsTheyAreRead) {
    struct Case {
        std::vector<std::string> framing;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"--window"}, "--window needs x0,y0,x1,y1"},
        {{"--window", "0,0,10"}, "--window needs four numbers x0,y0,x1,y1, got `0,0,10`"},
        {{"--window", "0,0,10,10,"}, "--window needs four numbers x0,y0,x1,y1, got `0,0,10,10,`"},
        {{"--window", "10,0,0,10"}, "--window: need x0 < x1 and y0 < y1 (lower-left corner first), got 10,0,0,10"},
        {{"--window", "0,2.50,1,2.5"}, "--window: need x0 < x1 and y0 < y1 (lower-left corner first), got 0,2.5,1,2.5"},
        {{"--window", "0,0,nan,1"}, "--window: x1 must be a finite number, got `nan`"},
        {{"--window", "0, 1e999 ,1,2"}, "--window: y0 must be a finite number, got `1e999`"},
        {{"--window", "0,0,1,x"}, "--window: y1 must be a finite number, got `x`"},
        {{"--view"}, "--view needs `extents` or `current`"},
        {{"--view", "all"}, "--view needs `extents` or `current`"},
        {{"--view", "extents", "--view", "current"}, "use only one of --window and --view"},
        {{"--window", "0,0,1,1", "--view", "current"}, "use only one of --window and --view"},
        {{"--view", "extents", "--window", "0,0,x,1"}, "--window: x1 must be a finite number, got `x`"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"run", "--export", "out.png"};
        args.insert(args.end(), c.framing.begin(), c.framing.end());
        expect_failure(run_cli(args), c.message);
    }
    // Windows beyond the writer's limits fail with the writer's check.
    for (const std::string window : {"0,0,2e12,1", "1000000000,0,1000000000.5,1"}) {
        auto r = run_cli({"run", "--export", "out.png", "--window", window});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.starts_with("--window: export window: ")) << r.err;
    }
    // Trimmed pieces, an upper-case view value and a repeated kind are accepted: the failure is
    // the opening of the file that follows.
    for (auto framing : std::vector<std::vector<std::string>>{{"--window", " 1 , 2 , 3 , 4 "},
                                                              {"--view", "CURRENT"},
                                                              {"--window", "-1e-400,0,1,1"},
                                                              {"--window", "0,0,1,1", "--window", "+1,-2,3e1,4"}}) {
        std::vector<std::string> args{"run", "--export", "out.svg"};
        args.insert(args.end(), framing.begin(), framing.end());
        args.push_back("/nonexistent/in.dxf");
        auto r = run_cli(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("/nonexistent/in.dxf: "), std::string::npos) << r.err;
    }
}

// ---- info ----

TEST(CliModes, InfoPrintsTheSummaryOrTheOpenFailure) {
    TempDir dir;
    const std::string plan = dir.file("plan.dxf");
    ASSERT_EQ(run_cli({"sample", "floorplan", plan}).code, 0);
    auto r = run_cli({"info", plan, "ignored"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with("{\n  \"")) << r.out.substr(0, 20);
    EXPECT_TRUE(r.out.ends_with("\n}\n"));
    const json summary = json::parse(r.out, nullptr, false);
    EXPECT_EQ(summary["counts"]["Line"], 7);
    EXPECT_EQ(summary["title"], "plan.dxf");
    EXPECT_FALSE(summary.contains("entities"));

    auto missing = run_cli({"info", dir.file("nope.dxf")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find(dir.file("nope.dxf") + ": No such file or directory\n"), std::string::npos)
        << missing.err;
}

TEST(CliModes, EveryRealDxfFileOpens) {
    const std::filesystem::path root = std::filesystem::path(BRIVOK_TESTDATA) / "real";
    if (!std::filesystem::exists(root)) GTEST_SKIP() << "no test data at " << root;
    std::size_t seen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".dxf") continue;
        ++seen;
        auto r = run_cli({"info", entry.path().string()});
        EXPECT_EQ(r.code, 0) << entry.path() << ": " << r.err;
        EXPECT_EQ(r.err, "") << entry.path();  // no warning
        const json summary = json::parse(r.out, nullptr, false);
        EXPECT_TRUE(summary.is_object() && summary.contains("entityCount")) << entry.path();
    }
    EXPECT_GT(seen, 0u);
}

// ---- run ----

TEST(CliModes, RunArgumentFailures) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"--cmd"}, "--cmd needs `id {json}`"},
        {{"--script"}, "--script needs text"},
        {{"--script-file"}, "--script-file needs a path"},
        {{"--save"}, "--save needs a path"},
        {{"--export"}, "--export needs a path"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--window", "0,0,1,1"}, "--window/--view need an image output (--export OUT.png|svg|pdf)"},
        {{"--view", "extents", "--export", "x.dxf"},
         "--window/--view only apply to image output (png, svg, pdf), not `x.dxf`"},
        {{"--script-file", "/nonexistent/s.scr"}, "/nonexistent/s.scr: No such file or directory"},
        {{"--cmd", "nosuchcommand"}, "unknown command `nosuchcommand`"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"run"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        expect_failure(run_cli(args), c.message);
    }
    auto bad_json = run_cli({"run", "--cmd", "line {bad"});
    EXPECT_EQ(bad_json.code, 1);
    EXPECT_EQ(bad_json.out, "");
    EXPECT_TRUE(bad_json.err.starts_with("--cmd line: ")) << bad_json.err;
}

TEST(CliModes, RunPrintsResultsAndSavesTheDrawing) {
    TempDir dir;
    const std::string out = dir.file("out.dxf");
    auto r = run_cli({"run", "--cmd", R"(line {"points":[[0,0],[1,0]]})", "--save", out});
    ASSERT_EQ(r.code, 0) << r.err;
    const json result = json::parse(r.out, nullptr, false);
    ASSERT_TRUE(result.is_object()) << r.out;
    EXPECT_EQ(result["handles"].size(), 1u);
    EXPECT_EQ(r.out, result.dump() + "\n");  // compact, keys in order
    EXPECT_EQ(r.err, wrote(out));
    EXPECT_EQ(info_of(out)["entityCount"], 1);
    EXPECT_INDEPENDENTLY_READABLE(out);
    // No temporary file is left beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(CliModes, RunOperationsKeepTheirOrderAndTheLastSaveWins) {
    TempDir dir;
    const std::string first = dir.file("first.dxf");
    const std::string second = dir.file("second.dxf");
    const std::string script = dir.file("s.scr");
    write_file(script, "; a comment\nundo\n");
    // A null result prints nothing; a script line feed written as backslash-n runs two lines.
    auto r = run_cli({"run", "--metric", "--script", "zoom.extents\\nregen", "--save", first, "--cmd", "view.get",
                      "--script-file", script, "--save", second});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(second));
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;  // view.get's result only
    // The session's messages, then the save.
    EXPECT_TRUE(r.err.starts_with("Regenerating model.\n")) << r.err;
    EXPECT_TRUE(r.err.ends_with(wrote(second))) << r.err;
    // A failing operation ends the mode before the messages and the save.
    auto failed = run_cli({"run", "--script", "regen", "--cmd", "nosuch", "--save", first});
    expect_failure(failed, "unknown command `nosuch`");
    EXPECT_FALSE(std::filesystem::exists(first));
}

// The session's messages reach standard error whole: a LIST of 1200 lines echoes some 7,000
// lines, and none of the first is lost.
TEST(CliModes, RunWritesEveryMessageLine) {
    TempDir dir;
    const std::string drawing = dir.file("lines.dxf");
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 1200; ++i) {
        dxf += "0\nLINE\n8\n0\n10\n0.0\n20\n" + std::to_string(i) + ".0\n11\n1.0\n21\n" + std::to_string(i) + ".0\n";
    }
    write_file(drawing, dxf + "0\nENDSEC\n0\nEOF\n");
    auto r = run_cli({"run", drawing, "--script", "list\\nall\\n\\n"});
    ASSERT_EQ(r.code, 0) << r.err.substr(0, 400);
    EXPECT_TRUE(r.err.starts_with("1200 found, 1200 total\n")) << r.err.substr(0, 400);
    std::size_t listed = 0;
    for (std::size_t at = r.err.find("Handle = "); at != std::string::npos; at = r.err.find("Handle = ", at + 1)) ++listed;
    EXPECT_EQ(listed, 1200u);
}

// A drawing's texts that the messages repeat reach the terminal with their controls escaped: a
// file's text holding a terminal control, listed, does not clear the screen.
TEST(CliModes, MessagesShowTheDrawingsControlsEscaped) {
    TempDir dir;
    const std::string drawing = dir.file("controls.dxf");
    write_file(drawing, "0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n0\n10\n0.0\n20\n0.0\n40\n1.0\n1\nA\x1b[2JB\n"
                        "0\nENDSEC\n0\nEOF\n");
    auto r = run_cli({"run", drawing, "--script", "list\\nall\\n\\n"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_NE(r.err.find("A\\x1B[2JB\n"), std::string::npos) << r.err;
}

// A script file as editors save it runs as the same lines typed: line ends of either kind, and a
// byte order mark before the first command.
TEST(CliModes, ScriptFilesRunAsTheirLinesTyped) {
    TempDir dir;
    const std::string script = dir.file("s.scr");
    for (const std::string text : {"LINE\n0,0\n10,0\n\n", "LINE\r\n0,0\r\n10,0\r\n\r\n", "\xEF\xBB\xBFLINE\n0,0\n10,0\n\n",
                                   "\xEF\xBB\xBF" "LINE\r\n0,0\r\n10,0\r\n\r\n"}) {
        SCOPED_TRACE(text);
        write_file(script, text);
        auto r = run_cli({"run", "--script-file", script, "--cmd", "entities {}"});
        ASSERT_EQ(r.code, 0) << r.err;
        const json found = json::parse(r.out);
        ASSERT_EQ(found["count"], 1);
        EXPECT_EQ(found["entities"][0]["geometry"]["b"]["x"], 10.0);
    }
}

TEST(CliModes, RunOpensFilesAndSamplesInOrder) {
    TempDir dir;
    const std::string plan = dir.file("plan.dxf");
    ASSERT_EQ(run_cli({"sample", "floorplan", plan}).code, 0);
    // The summary of the active document in the session, before any file is written.
    auto summary = [](std::vector<std::string> args) {
        args.insert(args.begin(), "run");
        args.insert(args.end(), {"--cmd", "drawing.inspect {\"entities\":false}"});
        auto r = run_cli(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return json::parse(r.out, nullptr, false);
    };
    // The file opened after the sample is the active document, and the other way round.
    EXPECT_EQ(summary({"--sample", plan})["title"], "plan.dxf");
    const json bracket = summary({plan, "--sample"});
    EXPECT_EQ(bracket["title"], "Bracket");
    EXPECT_EQ(bracket["entityCount"], 46);
    EXPECT_EQ(bracket["currentLayer"], "Outline");
    EXPECT_EQ(summary({"--metric"})["title"], "Drawing1");

    // The saved sample keeps its tables.
    const std::string saved = dir.file("saved.dxf");
    auto r = run_cli({"run", plan, "--sample", "--save", saved});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, wrote(saved));
    const json read_back = info_of(saved);
    EXPECT_EQ(read_back["currentLayer"], "Outline");
    EXPECT_EQ(read_back["entityCount"], 46);
    EXPECT_EQ(read_back["counts"], bracket["counts"]);
    std::vector<std::string> layers;
    for (const auto& l : read_back["layers"]) layers.push_back(l["name"]);
    EXPECT_EQ(layers, (std::vector<std::string>{"0", "Defpoints", "Outline", "Center", "Hidden", "Dimensions", "Hatch",
                                                "Notes", "Title"}));
    EXPECT_INDEPENDENTLY_READABLE(saved);

    auto missing = run_cli({"run", "--sample", dir.file("nope.dxf"), "--save", saved});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find(dir.file("nope.dxf") + ": "), std::string::npos) << missing.err;
}

// A file name holding a line feed or a terminal control is written under that very name, and the
// report of it keeps to one line and shows the controls escaped, as the failure messages do.
TEST(CliModes, WroteReportsShowThePathEscaped) {
    TempDir dir;
    const std::string name = "a\x1b[2Jb\nc.dxf";
    const std::string shown = dir.path() + "/a\\x1B[2Jb\\nc.dxf";
    const std::string target = dir.file(name);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"run", "--save", target}, std::vector<std::string>{"sample", "bracket", target}}) {
        SCOPED_TRACE(args[0]);
        auto r = run_cli(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "wrote " + shown + " (" + std::to_string(std::filesystem::file_size(target)) + " bytes)\n");
    }
}

// ---- sample ----

TEST(CliModes, SampleMode) {
    TempDir dir;
    expect_failure(run_cli({"sample", "Bracket", dir.file("x.dxf")}), "unknown sample `Bracket` (bracket, floorplan)");
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.dxf")));

    const std::string plan = dir.file("plan.dxf");
    auto r = run_cli({"sample", "floor", plan, "ignored"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, wrote(plan));
    EXPECT_TRUE(read_file(plan).starts_with("  0\r\nSECTION\r\n"));
    const json plan_info = info_of(plan);
    EXPECT_EQ(plan_info["entityCount"], 16);
    EXPECT_EQ(plan_info["counts"]["Line"], 7);
    EXPECT_EQ(plan_info["counts"]["Polyline"], 4);
    EXPECT_EQ(plan_info["layers"].size(), 7u);

    const std::string bracket = dir.file("bracket.dxf");
    ASSERT_EQ(run_cli({"sample", "bracket", bracket}).code, 0);
    const json summary = info_of(bracket);
    EXPECT_EQ(summary["entityCount"], 46);
    EXPECT_EQ(summary["counts"]["Circle"], 7);
    EXPECT_EQ(summary["counts"]["Dimension"], 6);
    EXPECT_EQ(summary["counts"]["Hatch"], 4);
    EXPECT_EQ(summary["counts"]["MText"], 1);
    EXPECT_EQ(summary["currentLayer"], "Outline");

    // Writing over an existing file replaces it whole.
    ASSERT_EQ(run_cli({"sample", "floorplan", bracket}).code, 0);
    EXPECT_EQ(read_file(bracket), read_file(plan));

    // A path that cannot be written gives the path and the system's text.
    auto denied = run_cli({"sample", "bracket", dir.file("no/such/dir/b.dxf")});
    EXPECT_EQ(denied.code, 1);
    EXPECT_TRUE(denied.err.starts_with(dir.file("no/such/dir/b.dxf") + ": ")) << denied.err;

    EXPECT_INDEPENDENTLY_READABLE(plan);
    EXPECT_INDEPENDENTLY_READABLE(bracket);
}

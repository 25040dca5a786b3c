// Engine behaviour as a user meets it through `brivok-cli run` and `info`: document commands and
// saving, the drawing summary and views, the first drawing commands, and how damaged DXF input is
// reported.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/tag_reader.hpp"
#include "tests/support.hpp"

using brivok_test::read_file;
using brivok_test::run_cli;
using brivok_test::TempDir;
using brivok_test::write_file;

namespace {

struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string out;  // the whole of standard output, when set
    std::string err;  // a part of standard error, when set
};

void check(const Case& c) {
    SCOPED_TRACE(c.name);
    auto r = run_cli(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    if (!c.out.empty()) {
        EXPECT_EQ(r.out, c.out);
    }
    if (!c.err.empty()) {
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

std::string cmd(const std::string& id, const std::string& json) { return id + " " + json; }

}  // namespace

TEST(EngineAcceptance, CommandParameterFailures) {
    const std::vector<Case> cases = {
        {"saveas unknown version", {"run", "--cmd", cmd("saveas", R"({"path":"o.dxf","version":"2019"})")}, 1, "",
         "invalid parameters for `saveas`: unknown version `2019` (use 2000, 2004, 2007, 2010, 2013, 2018)"},
        {"binary DWG", {"run", "--cmd", cmd("saveas", R"({"path":"o.dwg","binary":true})")}, 1, "",
         "invalid parameters for `saveas`: binary applies to DXF files only"},
        {"open without source", {"run", "--cmd", cmd("open", "{}")}, 1, "",
         "invalid parameters for `open`: `path` or `data` (base64) is required"},
        {"open bad base64", {"run", "--cmd", cmd("open", R"({"data":"YQ*"})")}, 1, "",
         "invalid parameters for `open`: invalid base64"},
        {"new template number", {"run", "--cmd", cmd("new", R"({"template":5})")}, 1, "",
         "invalid parameters for `new`: `template` must be a file path"},
        {"entities negative limit", {"run", "--cmd", cmd("entities", R"({"limit":-1})")}, 1, "",
         "invalid parameters for `entities`: `limit` must be a whole number, 0 or more"},
        {"zoom unknown mode", {"run", "--cmd", cmd("zoom", R"({"mode":"r"})")}, 1, "",
         "invalid parameters for `zoom`: unknown mode"},
        {"unknown layout", {"run", "--cmd", cmd("layout.set", R"({"name":"X"})")}, 1, "",
         "invalid parameters for `layout.set`: no layout `X`"},
        {"line of one point", {"run", "--cmd", cmd("line", R"({"points":[[0,0],[0,0]]})")}, 1, "",
         "invalid parameters for `line`: need at least 2 different points"},
        {"point without places", {"run", "--cmd", cmd("point", "{}")}, 1, "",
         "invalid parameters for `point`: `at` or `points` is required"},
        {"line without drawing", {"run", "--cmd", cmd("close", "{}"), "--cmd", cmd("line", R"({"points":[[0,0],[1,0]]})")},
         1, "", "command `line` is not available right now: no drawing open"},
    };
    for (const auto& c : cases) check(c);
}

TEST(EngineAcceptance, ViewsAndDrawingCommands) {
    const std::vector<Case> cases = {
        {"fresh view", {"run", "--cmd", cmd("view.get", "{}")}, 0,
         "{\"center\":[6.0,4.5],\"height\":10.0,\"viewportPx\":[1200.0,800.0]}\n", ""},
        {"no previous view", {"run", "--cmd", cmd("zoom", R"({"mode":"previous"})")}, 0,
         "{\"message\":\"No previous view saved.\"}\n", ""},
        {"zoom scale of limits",
         {"run", "--cmd", cmd("zoom", R"({"mode":"scale","factor":2,"limits":true})"), "--cmd", cmd("view.get", "{}")},
         0, "{\"center\":[6.0,4.5],\"height\":4.5,\"viewportPx\":[1200.0,800.0]}\n", ""},
        {"closed line", {"run", "--cmd", cmd("line", R"({"points":[[0,0],[1,0],[1,1]],"closed":true})")}, 0,
         "{\"handles\":[\"100\",\"101\",\"102\"]}\n", ""},
        {"closed as text is refused", {"run", "--cmd", cmd("line", R"({"points":[[0,0],[1,0],[1,1]],"closed":"true"})")},
         1, "", "invalid parameters for `line`: `closed` (true/false) is required"},
        {"point at wins", {"run", "--cmd", cmd("point", R"({"at":[1,2],"points":[[5,5]]})")}, 0,
         "{\"handles\":[\"100\"]}\n", ""},
        {"typed regen", {"run", "--script", "regen"}, 0, "", "Regenerating model."},
        {"typed point", {"run", "--script", "point\n1,1\n"}, 0, "", "Current point modes:  PDMODE=0  PDSIZE=0.0000"},
    };
    for (const auto& c : cases) check(c);
}

TEST(EngineAcceptance, TypedLineClosesThreeSegments) {
    auto r = run_cli({"run", "--script", "l\n0,0\n1,0\n1,1\nc", "--cmd", cmd("drawing.inspect", R"({"entities":false})")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"counts\":{\"Line\":3}"), std::string::npos) << r.out;
}

TEST(EngineAcceptance, LayoutSwitchShowsTheSheet) {
    auto r = run_cli({"run", "--cmd", cmd("layout.set", R"({"name":"layout1"})"), "--cmd",
                      cmd("drawing.inspect", R"({"entities":false})")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"space\":\"Layout1\""), std::string::npos) << r.out;
    // The landscape letter sheet, 11 by 8.5 inches, with its height plus 15%.
    const auto at = r.out.find("\"view\":{\"center\":[");
    ASSERT_NE(at, std::string::npos);
    char* end = nullptr;
    const double cx = std::strtod(r.out.c_str() + at + std::string_view("\"view\":{\"center\":[").size(), &end);
    const double cy = std::strtod(end + 1, &end);
    const double h = std::strtod(r.out.c_str() + r.out.find("\"height\":", at) + std::string_view("\"height\":").size(), nullptr);
    EXPECT_NEAR(cx, 5.5, 1e-12);
    EXPECT_NEAR(cy, 4.25, 1e-12);
    EXPECT_NEAR(h, 9.775, 1e-12);
}

TEST(EngineAcceptance, SavingAndReopening) {
    TempDir dir;
    const std::string o = dir.file("o.dxf");
    auto r = run_cli({"run", "--cmd", cmd("line", R"({"points":[[0,0],[3,4]]})"), "--cmd",
                      cmd("saveas", R"({"path":")" + o + R"(","version":"r2004"})")});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string bytes = read_file(o);
    EXPECT_NE(r.out.find("{\"binary\":false,\"bytes\":" + std::to_string(bytes.size()) + ",\"path\":"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"version\":\"2004\"}"), std::string::npos);
    EXPECT_NE(bytes.find("$ACADVER\r\n  1\r\nAC1018\r\n"), std::string::npos);

    // A binary save reads back to the same summary.
    const std::string b = dir.file("b.dxf");
    r = run_cli({"run", o, "--cmd", cmd("saveas", R"({"path":")" + b + R"(","binary":true})")});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto& sentinel = brivok_dxf::binary_sentinel;
    EXPECT_EQ(read_file(b).substr(0, sentinel.size()), std::string(sentinel.begin(), sentinel.end()));
    auto ascii = run_cli({"run", o, "--cmd", cmd("drawing.inspect", R"({"entities":false})")});
    auto binary = run_cli({"run", b, "--cmd", cmd("drawing.inspect", R"({"entities":false})")});
    ASSERT_EQ(ascii.code, 0);
    EXPECT_NE(ascii.out.find("\"counts\":{\"Line\":1}"), std::string::npos) << ascii.out;
    // Everything but the file's name and path.
    auto strip_path = [](std::string s) {
        for (const char* key : {"\"path\":", "\"title\":"}) {
            auto p = s.find(key);
            s.erase(p, s.find(',', p) - p);
        }
        return s;
    };
    EXPECT_EQ(strip_path(ascii.out), strip_path(binary.out));
}

TEST(EngineAcceptance, SavingOverADirectoryLeavesItAlone) {
    TempDir dir;
    const std::string d = dir.file("D");
    std::filesystem::create_directory(d);
    write_file(d + "/keep.txt", "kept");
    auto r = run_cli({"run", "--cmd", cmd("saveas", R"({"path":")" + d + R"("})")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("invalid parameters for `save`: " + d + ": "), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(d));
    EXPECT_EQ(read_file(d + "/keep.txt"), "kept");
}

TEST(EngineAcceptance, DamagedDxfIsReportedNotRead) {
    TempDir dir;
    struct Bad {
        const char* text;
        const char* message;
    };
    const Bad bad[] = {
        {"", "not a DXF file"},
        {"  0\nSECTION\n  2\nHEADER\n  9\n$X\n1O\n1\n", "line 7: bad group code `1O`"},
        {"0\n", "unexpected end of file"},
        {"0\nEOF\n", "no sections found"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.message);
        write_file(dir.file("in.dxf"), b.text);
        auto r = run_cli({"info", dir.file("in.dxf")});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
    }
}

// The bracket sample cut at 11,000 bytes (inside its TABLES section) opens with what it holds,
// and info, convert and open say that the file ends early.
TEST(EngineAcceptance, TruncatedDxfIsReadAndReported) {
    TempDir dir;
    const std::string whole = dir.file("whole.dxf"), cut = dir.file("cut.dxf");
    ASSERT_EQ(run_cli({"sample", "bracket", whole}).code, 0);
    write_file(cut, read_file(whole).substr(0, 11000));
    const std::string warning =
        "cut.dxf: warning: the file ends early, inside the TABLES section: only HEADER, CLASSES and part of TABLES "
        "could be read\n";

    auto info = run_cli({"info", cut});
    EXPECT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(info.err, warning);
    EXPECT_NE(info.out.find("\"entityCount\": 0"), std::string::npos) << info.out;

    const std::string out = dir.file("out.dxf");
    auto convert = run_cli({"convert", cut, out});
    EXPECT_EQ(convert.code, 0) << convert.err;
    EXPECT_TRUE(convert.err.starts_with(warning)) << convert.err;
    EXPECT_NE(convert.err.find("wrote " + out), std::string::npos) << convert.err;

    auto open = run_cli({"run", "--cmd", cmd("open", R"({"path":")" + cut + R"("})")});
    EXPECT_EQ(open.code, 0) << open.err;
    EXPECT_NE(open.out.find(R"("warnings":["the file ends early, inside the TABLES section)"), std::string::npos)
        << open.out;
    EXPECT_NE(open.err.find(warning), std::string::npos) << open.err;

    // The whole sample gives no warning.
    auto clean = run_cli({"info", whole});
    EXPECT_EQ(clean.err, "");
}

TEST(EngineAcceptance, SummaryOfAMinimalFile) {
    TempDir dir;
    write_file(dir.file("min.dxf"), "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n");
    auto r = run_cli({"run", dir.file("min.dxf"), "--cmd", cmd("drawing.inspect", "{}")});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* part : {"\"counts\":{}", "\"dirty\":false", "\"extents\":null", "\"layouts\":[\"Layout1\"]",
                             "\"space\":\"Model\"", "\"undo\":[]", "\"name\":\"0\""}) {
        EXPECT_NE(r.out.find(part), std::string::npos) << part << " in " << r.out;
    }
    // Keys in ascending byte order.
    EXPECT_LT(r.out.find("\"entities\""), r.out.find("\"entityCount\""));
}

TEST(EngineAcceptance, ModifyCommands) {
    const std::string line = cmd("line", R"({"points":[[0,0],[1,0]]})");
    const std::string made = "{\"handles\":[\"100\"]}\n";
    const std::vector<Case> cases = {
        {"rotate", {"run", "--cmd", line, "--cmd", cmd("rotate", R"({"handles":["100"],"base":[0,0],"angle":90})")}, 0,
         made + made, ""},
        {"scale by 0", {"run", "--cmd", line, "--cmd", cmd("scale", R"({"handles":["100"],"base":[0,0],"factor":0})")},
         1, "", "invalid parameters for `scale`: factor must be positive"},
        {"mirror on one point", {"run", "--cmd", line, "--cmd", cmd("mirror", R"({"handles":["100"],"p1":[1,1],"p2":[1,1]})")},
         1, "", "invalid parameters for `mirror`: mirror line points coincide"},
        {"three copies",
         {"run", "--cmd", line, "--cmd", cmd("copy", R"({"handles":["100"],"delta":[10,0],"count":3})"), "--cmd",
          cmd("entities", R"({"window":[[29.5,-1],[31.5,1]],"crossing":false})")},
         0, "", ""},
        {"join two lines",
         {"run", "--cmd", line, "--cmd", cmd("line", R"({"points":[[1,0],[1,1]]})"), "--cmd",
          cmd("join", R"({"handles":["100","101"]})")},
         0, made + "{\"handles\":[\"101\"]}\n{\"handle\":\"102\"}\n", ""},
        {"join ends apart",
         {"run", "--cmd", line, "--cmd", cmd("line", R"({"points":[[1.00001,0],[1,1]]})"), "--cmd",
          cmd("join", R"({"handles":["100","101"]})")},
         1, "", "Objects are not connected."},
        {"explode a line", {"run", "--cmd", line, "--cmd", cmd("explode", R"({"handles":["100"]})")}, 0,
         made + "{\"handles\":[]}\n", ""},
        {"typed erase", {"run", "--cmd", line, "--script", "erase\nall\n\n", "--cmd", cmd("entities", "{}")}, 0,
         made + "{\"count\":0,\"entities\":[],\"offset\":0,\"returned\":0}\n", ""},
        {"stretch one end",
         {"run", "--cmd", cmd("line", R"({"points":[[0,5],[20,5]]})"), "--cmd",
          cmd("stretch", R"({"window":[[25,10],[15,0]],"delta":[5,0]})"), "--cmd",
          cmd("entities", R"({"window":[[22,4],[26,6]],"crossing":true})")},
         0, "", ""},
        {"stretch window of one point",
         {"run", "--cmd", line, "--cmd", cmd("stretch", R"({"window":[[25,10]],"delta":[5,0]})")}, 1, "",
         "invalid parameters for `stretch`: window needs 2 corners"},
    };
    for (const auto& c : cases) check(c);
    // Typed: the line turned a quarter about the origin lies inside the window on the y axis.
    auto turned = run_cli({"run", "--cmd", line, "--script", "rotate\nall\n\n0,0\n90\n", "--cmd",
                           cmd("entities", R"({"window":[[-0.5,-0.5],[0.5,1.5]],"crossing":false})")});
    EXPECT_NE(turned.out.find("\"count\":1,"), std::string::npos) << turned.out << turned.err;
    auto stretched = run_cli(cases[8].args);
    EXPECT_NE(stretched.out.find("{\"stretched\":1}\n"), std::string::npos) << stretched.out;
    EXPECT_NE(stretched.out.find("\"count\":1,"), std::string::npos) << stretched.out;
    auto copies = run_cli(cases[3].args);
    EXPECT_NE(copies.out.find("{\"handles\":[\"101\",\"102\",\"103\"]}"), std::string::npos) << copies.out;
    EXPECT_NE(copies.out.find("\"count\":1,"), std::string::npos) << copies.out;

    // A closed polyline of four vertices whose first segment bulges, read from a file.
    TempDir dir;
    write_file(dir.file("p.dxf"),
               "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n5\nA0\n8\n0\n90\n4\n70\n1\n"
               "10\n0\n20\n0\n42\n0.5\n10\n10\n20\n0\n10\n10\n20\n10\n10\n0\n20\n10\n0\nENDSEC\n0\nEOF\n");
    auto r = run_cli({"run", dir.file("p.dxf"), "--cmd", cmd("explode", R"({"handles":["A0"]})"), "--cmd",
                      cmd("entities", R"({"type":"arc"})")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("{\"handles\":[\"100\",\"101\",\"102\",\"103\"]}"), std::string::npos) << r.out;
    // The arc is the first piece; the closing line from (0, 10) to (0, 0) the last.
    EXPECT_NE(r.out.find("\"handle\":\"100\""), std::string::npos) << r.out;

    // OFFSET of a circle of radius 2 at the origin: inward by 3 it would vanish; outward it has radius 5.
    write_file(dir.file("c.dxf"),
               "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n5\nC\n8\n0\n10\n0\n20\n0\n30\n0\n40\n2\n0\nENDSEC\n0\nEOF\n");
    check({"offset inward too far",
           {"run", dir.file("c.dxf"), "--cmd", cmd("offset", R"({"handle":"C","distance":3,"side":[0,0]})")},
           1,
           "",
           "invalid parameters for `offset`: cannot offset that object"});
    r = run_cli({"run", dir.file("c.dxf"), "--cmd", cmd("offset", R"({"handle":"C","distance":3,"side":[9,0]})"),
                 "--cmd", cmd("entities", R"({"type":"circle"})")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("{\"handle\":\"100\"}"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"radius\":5.0"), std::string::npos) << r.out;
    // Typed: the settings, then 0 refused; three chained copies in Multiple mode, the last undone.
    r = run_cli({"run", "--script", "offset\n"});
    EXPECT_NE(r.err.find("Current settings: Erase source=No  Layer=Source  OFFSETGAPTYPE=0"), std::string::npos)
        << r.err << r.out;
    r = run_cli({"run", "--script", "offset\n0\n"});
    EXPECT_NE((r.err + r.out).find("Requires a positive distance."), std::string::npos) << r.err << r.out;
    r = run_cli({"run", dir.file("c.dxf"), "--script", "offset\n1\n0,2\nm\n0,9\n0,9\n0,9\nu\n\n\n", "--cmd",
                 cmd("entities", R"({"type":"circle"})")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"count\":3,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"radius\":4.0"), std::string::npos) << r.out;
}

TEST(EngineAcceptance, InquiryCommands) {
    const std::string line = cmd("line", R"({"points":[[0,0],[3,4]]})");
    const std::string distance = "Distance = 5.0000,  Angle in XY Plane = 53,  Angle from XY Plane = 0\n"
                                 "Delta X = 3.0000,  Delta Y = 4.0000,   Delta Z = 0.0000";
    const std::string area = "Area = 6.0000, Perimeter = 12.0000";
    const std::vector<Case> cases = {
        {"dist without p2", {"run", "--cmd", cmd("dist", R"({"p1":[0,0]})")}, 1, "",
         "invalid parameters for `dist`: `p2` ([x, y]) is required"},
        {"count in no such layout", {"run", "--cmd", cmd("count", R"({"space":"nowhere"})")}, 1, "",
         "invalid parameters for `count`: no layout named \"nowhere\""},
    };
    for (const auto& c : cases) check(c);

    // The JSON and the typed faces give the same report (the typed conversation is on stderr).
    auto json = run_cli({"run", "--cmd", line, "--cmd", cmd("dist", R"({"p1":[0,0],"p2":[3,4]})"), "--cmd",
                         cmd("area", R"({"points":[[0,0],[4,0],[4,3]]})"), "--cmd", cmd("list", R"({"handles":["100"]})")});
    ASSERT_EQ(json.code, 0) << json.err;
    auto typed = run_cli({"run", "--script", "line\n0,0\n3,4\n\ndist\n0,0\n3,4\narea\n0,0\n4,0\n4,3\n\nlist\nall\n\n"});
    ASSERT_EQ(typed.code, 0) << typed.err;
    for (const auto& want : {distance, area, std::string("Length = 5.0000,  Angle in XY Plane = 53")}) {
        EXPECT_NE(typed.err.find(want), std::string::npos) << typed.err;
    }
    EXPECT_NE(json.out.find("\"distance\":5.0"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"area\":6.0"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("Handle = 100"), std::string::npos) << json.out;

    // Block references read from a file are counted.
    TempDir dir;
    write_file(dir.file("b.dxf"),
               "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n70\n0\n10\n0\n20\n0\n0\nENDBLK\n0\nENDSEC\n"
               "0\nSECTION\n2\nENTITIES\n0\nINSERT\n5\nA0\n8\n0\n2\nB\n10\n0\n20\n0\n"
               "0\nINSERT\n5\nA1\n8\n0\n2\nB\n10\n5\n20\n0\n0\nENDSEC\n0\nEOF\n");
    auto counted = run_cli({"run", dir.file("b.dxf"), "--cmd", cmd("count", "{}"), "--script", "count\n\n"});
    ASSERT_EQ(counted.code, 0) << counted.err;
    EXPECT_NE(counted.out.find("\"blocks\":{\"B\":2}"), std::string::npos) << counted.out;
    EXPECT_NE(counted.err.find("Block references in model space:\n  B: 2\n  Total: 2"), std::string::npos) << counted.err;
}

TEST(EngineAcceptance, FilletAndChamfer) {
    auto r = run_cli({"run", "--cmd", cmd("pline", R"({"points":[[0,0],[10,0],[10,10]]})"), "--cmd",
                      cmd("chamfer", R"({"handle":"100","polyline":true,"d1":2,"d2":3})"), "--cmd", cmd("entities", "{}")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("{\"chamfered\":1}\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"p\":{\"x\":8.0,\"y\":0.0}"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"p\":{\"x\":10.0,\"y\":3.0}"), std::string::npos) << r.out;
    check({"fillet parallel lines",
           {"run", "--cmd", cmd("line", R"({"points":[[0,0],[10,0]]})"), "--cmd",
            cmd("line", R"({"points":[[0,2],[10,2]]})"), "--cmd",
            cmd("fillet", R"({"h1":"100","p1":[2,0],"h2":"101","p2":[2,2],"radius":1})")},
           1,
           "{\"handles\":[\"100\"]}\n{\"handles\":[\"101\"]}\n",
           "Lines are parallel."});
    // Typed: a radius of 2 kept in the drawing, then the two picks round the corner.
    r = run_cli({"run", "--cmd", cmd("line", R"({"points":[[0,0],[10,0]]})"), "--cmd",
                 cmd("line", R"({"points":[[10,0],[10,10]]})"), "--script", "fillet\nr\n2\n2,0\n10,8\nfillet\n\n",
                 "--cmd", cmd("entities", R"({"type":"arc"})")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("Current settings: Mode = TRIM, Radius = 2.0000"), std::string::npos) << r.err << r.out;
    EXPECT_NE(r.out.find("\"radius\":2.0"), std::string::npos) << r.out;
}

TEST(EngineAcceptance, TrimExtendAndBreak) {
    const std::string line = cmd("line", R"({"points":[[0,0],[10,0]]})");
    const std::string made = "{\"handles\":[\"100\"]}\n";
    const std::vector<Case> cases = {
        {"break between two points", {"run", "--cmd", line, "--cmd", cmd("break", R"({"handle":"100","p1":[3,1],"p2":[7,-1]})")},
         0, made + "{\"handles\":[\"101\",\"102\"]}\n", ""},
        {"break a circle at one point",
         {"run", "--cmd", cmd("circle", R"({"center":[0,0],"radius":1})"), "--cmd",
          cmd("breakatpoint", R"({"handle":"100","at":[1,0]})")},
         1, "", "Arc cannot be full 360 degrees."},
        {"trim at a cutting edge",
         {"run", "--cmd", line, "--cmd", cmd("line", R"({"points":[[5,-5],[5,5]]})"), "--cmd",
          cmd("trim", R"({"handle":"100","pick":[2,0]})")},
         0, made + "{\"handles\":[\"101\"]}\n{\"handles\":[\"102\"]}\n", ""},
        {"standard trim of an isolated line",
         {"run", "--cmd", line, "--cmd", cmd("trim", R"({"handle":"100","pick":[2,0],"mode":"standard"})")}, 1, "",
         "Object does not intersect a cutting edge."},
        {"quick trim erases an isolated line",
         {"run", "--cmd", line, "--cmd", cmd("trim", R"({"handle":"100","pick":[2,0],"mode":"quick"})")}, 0,
         made + "{\"handles\":[]}\n", ""},
        {"extend to a boundary answers null",
         {"run", "--cmd", line, "--cmd", cmd("line", R"({"points":[[15,-5],[15,5]]})"), "--cmd",
          cmd("extend", R"({"handle":"100","pick":[9,0]})")},
         0, made + "{\"handles\":[\"101\"]}\n", ""},
        {"edgeMode of a number", {"run", "--cmd", line, "--cmd", cmd("trim", R"({"handle":"100","pick":[2,0],"edgeMode":1})")},
         1, "", "`edgeMode` must be \"extend\" or \"none\""},
    };
    for (const auto& c : cases) check(c);
    // Typed: standard mode chosen in one TRIM is told by the next.
    auto r = run_cli({"run", "--cmd", line, "--script", "trim\no\ns\n\n\ntrim\n"});
    EXPECT_NE(r.err.find("Current settings: Projection=UCS, Edge=None, Mode=Standard\nSelect cutting edges ..."),
              std::string::npos)
        << r.err << r.out;
}

// Export, import and publish as a user meets them through `brivok-cli run`, with the real file
// formats behind the hooks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "base/base64.hpp"
#include "tests/cli_expect.hpp"
#include "tests/support.hpp"

using brivok_test::last_line;
using brivok_test::run_cli;
using brivok_test::TempDir;

TEST(ExchangeCli, ExportThenImport) {
    TempDir dir;
    const std::string other = dir.file("other.dxf");
    auto r = run_cli({"run", "--cmd", R"(line {"points":[[1,0],[3,0]]})", "--cmd", R"(circle {"center":[1,0],"radius":2})",
                      "--cmd", R"(export {"path":")" + other + "\"}", "--cmd", R"(export {"format":"PDF"})"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto pdf = last_line(r.out);
    const auto bytes = brivok_base::base64_decode(pdf["data"].get<std::string>());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), pdf["bytes"].get<std::size_t>());
    EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "%PDF");
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename(), "other.dxf");

    r = run_cli({"run", "--cmd", R"(import {"path":")" + other + R"(","at":[10,0],"scale":-2})", "--cmd",
                 R"(entities {"handles":[]})"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto answer = nlohmann::json::parse(r.out.substr(0, r.out.find('\n')));
    EXPECT_EQ(answer["message"], "2 objects imported from other.dxf");
    EXPECT_EQ(answer["imported"], 2);
    const auto listed = last_line(r.out)["entities"];
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["geometry"]["a"]["x"], 8.0);  // (1, 0) scaled by -2 about the origin, then moved
    EXPECT_EQ(listed[1]["geometry"]["radius"], 4.0);

    // The typed faces run with no parameters.
    r = run_cli({"run", "--script", "EXPORT\n"});
    EXPECT_NE(r.err.find("invalid parameters for `export`: `format` must be dxf, dwg, svg, png or pdf"), std::string::npos)
        << r.err;
    r = run_cli({"run", "--script", "IMP\n"});
    EXPECT_NE(r.err.find("invalid parameters for `import`: `path` or `data` (base64) is required"), std::string::npos)
        << r.err;
}

TEST(ExchangeCli, PublishWritesOnePdfPerSheet) {
    TempDir dir;
    auto r = run_cli({"run", "--cmd", R"(line {"points":[[0,0],[10,5]]})", "--cmd",
                      R"(publish {"path":")" + dir.file("Set.pdf") + "\"}"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto answer = last_line(r.out);
    EXPECT_EQ(answer["message"], "Published 3 sheet(s): " + dir.file("Set-Model.pdf") + ", " + dir.file("Set-Layout1.pdf") +
                                     ", " + dir.file("Set-Layout2.pdf"));
    for (const char* name : {"Set-Model.pdf", "Set-Layout1.pdf", "Set-Layout2.pdf"})
        EXPECT_EQ(brivok_test::read_file(dir.file(name)).substr(0, 4), "%PDF") << name;

    r = run_cli({"run", "--script", "PUBLISH\n"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE((r.out + r.err).find("Published 2 sheet(s)"), std::string::npos) << r.out << r.err;

    // A sheet whose page setup names a PNG or SVG plotter is still published as a PDF page, on
    // that plotter's paper: it was plotted as an image, refused for the ".pdf" name or, without
    // a path, handed back as PNG data.
    for (const char* device : {"Brivok PNG", "Brivok SVG"}) {
        const std::string setup =
            std::string(R"(pagesetup {"layout":"Layout1","device":")") + device + R"(","paper":"A3"})";
        r = run_cli({"run", "--cmd", setup, "--cmd", R"(publish {"path":")" + dir.file("Png.pdf") + "\"}", "--cmd",
                     R"(publish {"layouts":["Layout1"]})"});
        ASSERT_EQ(r.code, 0) << device << ": " << r.err;
        const std::string file = brivok_test::read_file(dir.file("Png-Layout1.pdf"));
        EXPECT_EQ(file.substr(0, 4), "%PDF") << device;
        EXPECT_NE(file.find("/MediaBox [0 0 1190.551 841.89]"), std::string::npos) << device;  // A3 landscape
        const auto data = brivok_base::base64_decode(last_line(r.out)["sheets"][0]["data"].get<std::string>());
        ASSERT_TRUE(data) << device;
        EXPECT_EQ(std::string(data->begin(), data->begin() + 4), "%PDF") << device;
    }
}

TEST(ExchangeCli, PreviewIsAPng) {
    auto r = run_cli({"run", "--cmd", R"(circle {"center":[0,0],"radius":5})", "--cmd", "preview {}"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto answer = last_line(r.out);
    EXPECT_EQ(answer["width"], 1200);
    EXPECT_EQ(answer["height"], 927);
    const auto png = brivok_base::base64_decode(answer["data"].get<std::string>());
    ASSERT_TRUE(png && png->size() > 8);
    EXPECT_EQ(std::string(png->begin() + 1, png->begin() + 4), "PNG");
}

// An annotative dimension's text point is the one it is drawn with at its annotation scale, as the
// DXF holds it, so a save and reopen keep it: it was stored at DIMSCALE 1 and came back elsewhere.
TEST(ExchangeCli, AnnotativeDimensionTextPointSurvivesDxf) {
    TempDir dir;
    const std::string path = dir.file("plan.dxf");
    const auto text_mid = [](const std::string& out) {
        const auto at = out.find("textMid");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('}', at) - at);
    };
    auto r = run_cli({"run", "--cmd", R"(dimstyle {"name":"Plan","annotative":true,"DIMTAD":1})", "--cmd",
                      R"(dimstyle.current {"name":"Plan"})", "--cmd", R"(setvar {"name":"CANNOSCALE","value":"1:50"})",
                      "--cmd", R"(dimlinear {"p1":[0,0],"p2":[1000,0],"at":[500,200]})", "--cmd",
                      R"(rotate {"handles":["100"],"base":[0,0],"angle":30})", "--cmd", R"(list {"handles":["100"]})",
                      "--cmd", R"(saveas {"path":")" + path + "\"}"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string stored = text_mid(r.out);
    ASSERT_FALSE(stored.empty()) << r.out;
    r = run_cli({"run", path, "--cmd", R"(list {"handles":["100"]})"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(text_mid(r.out), stored);
}

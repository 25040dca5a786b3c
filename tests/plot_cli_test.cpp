// Page setup and plotting as a user meets them through `brivok-cli run`: devices from the
// settings folder, base64 and file answers, the sheet list and the plot-area checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "base/base64.hpp"
#include "tests/cli_expect.hpp"
#include "tests/support.hpp"

using brivok_test::last_line;
using brivok_test::run_cli;
using brivok_test::TempDir;

namespace {

class PlotCli : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("BRIVOK_CONFIG_DIR", dir_.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("BRIVOK_CONFIG_DIR"); }
    TempDir dir_;
};

TEST_F(PlotCli, DevicesFromTheSettingsFolder) {
    std::filesystem::create_directories(dir_.file("plotters"));
    brivok_test::write_file(dir_.file("plotters/My P.plotter.json"),
                            R"({"brivokPlotter":1,"name":"My P","output":"png","orientation":"portrait"})");
    auto r = run_cli({"run", "--cmd", "pagesetup {}"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(last_line(r.out)["devices"], nlohmann::json::parse(R"(["Brivok PDF","Brivok PNG","Brivok SVG","My P"])"));

    r = run_cli({"run", "--cmd", R"(pagesetup {"layout":"Layout1","device":"nope"})"});
    EXPECT_NE(r.err.find("invalid parameters for `pagesetup`: unknown plotter `nope` (devices: Brivok PDF, Brivok PNG, "
                         "Brivok SVG, My P)"),
              std::string::npos)
        << r.err;

    // The typed face runs the query; a layout's device then decides what its plot produces.
    r = run_cli({"run", "--script", "PAGESETUP\n", "--cmd", R"(pagesetup {"layout":"Layout1","device":"my p"})", "--cmd",
                 R"(plot {"layout":"Layout1"})"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto data = brivok_base::base64_decode(last_line(r.out)["data"].get<std::string>());
    ASSERT_TRUE(data && data->size() > 8);
    EXPECT_EQ(std::string(data->begin() + 1, data->begin() + 4), "PNG");
}

TEST_F(PlotCli, PlotAndExportPdf) {
    auto r = run_cli({"run", "--cmd", R"(line {"points":[[0,0],[10,5]]})", "--cmd", R"(exportpdf {"layout":"MODEL"})"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto answer = last_line(r.out);
    EXPECT_EQ(answer["layout"], "Model");
    EXPECT_EQ(answer["pages"], 1);
    auto pdf = brivok_base::base64_decode(answer["data"].get<std::string>());
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->size(), answer["bytes"].get<std::size_t>());
    EXPECT_EQ(std::string(pdf->begin(), pdf->begin() + 4), "%PDF");

    const std::string png = dir_.file("o.png");
    r = run_cli({"run", "--cmd", R"(plot {"path":")" + png + R"(","device":"Brivok PNG","layout":"model"})"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(last_line(r.out)["bytes"].get<std::size_t>(), std::filesystem::file_size(png));
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_EQ(e.path().extension().string().find("tmp"), std::string::npos) << e.path();

    r = run_cli({"run", "--cmd", "layout.new {}", "--cmd", R"(plot {"layouts":["layout2","model","LAYOUT1"]})"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(last_line(r.out)["layout"], "Layout2");
    EXPECT_EQ(last_line(r.out)["pages"], 3);

    std::string many = "[";
    for (int i = 0; i < 257; ++i) many += std::string(i ? "," : "") + "\"model\"";
    many += "]";
    const std::pair<std::string, const char*> refusals[] = {
        {R"(plot {"layouts":[]})", "invalid parameters for `plot`: there are no sheets to plot"},
        {R"(plot {"layouts":)" + many + "}", "at most 256 sheets fit in one PDF"},
        {R"(plot {"layouts":[1]})", "`layouts` must be a list of layout names or \"all\""},
        {R"(plot {"layouts":["nope"]})", "no layout `nope`"},
        {R"(plot {"layout":"model","plotArea":"window","window":[[0,0],[0,0]]})", "the plot area is empty"},
        {R"(plot {"layout":"model","plotArea":"window","window":[[0,0]]})",
         "`plotArea` window needs `window`: [[x1, y1], [x2, y2]]"},
        {R"(plot {"layout":"model","plotArea":"layout"})",
         "`plotArea` must be extents, display, limits or window (layouts: layout)"},
        {R"(plot {"layout":"Layout1","plotArea":"extents"})",
         "invalid parameters for `plot`: a layout plots its whole sheet: `plotArea` must be layout"},
        {R"(plot {"scale":0})", "`scale` must be positive: paper units per drawing unit"},
        {R"(exportpdf {"device":"Brivok PNG","paper":"Roll"})",
         "invalid parameters for `exportpdf`: plotter `Brivok PNG` has no paper `Roll` (papers: ISO A0"},
        {R"(plot {"path":")" + dir_.file("missing/o.pdf") + "\"}", "missing/o.pdf: "},
    };
    for (const auto& [cmd, message] : refusals) {
        r = run_cli({"run", "--cmd", cmd});
        EXPECT_NE(r.code, 0) << cmd;
        EXPECT_NE(r.err.find(message), std::string::npos) << cmd << "\n" << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.file("missing")));
}

// A file plot writes the format its path names (without a device choosing one) and refuses a
// path whose extension names another format or none it can write; nothing is left at the path.
TEST_F(PlotCli, ThePathNamesTheFormat) {
    const std::string line = R"(line {"points":[[0,0],[10,5]]})";
    const std::pair<const char*, std::string> written[] = {
        {"o.png", "\x89PNG"}, {"o.SVG", "<svg"}, {"o.pdf", "%PDF"}, {"plain", "%PDF"}};
    for (const auto& [name, head] : written) {
        const std::string path = dir_.file(name);
        auto r = run_cli({"run", "--cmd", line, "--cmd", R"(plot {"layout":"Model","path":")" + path + "\"}"});
        ASSERT_EQ(r.code, 0) << name << r.err;
        EXPECT_EQ(brivok_test::read_file(path).substr(0, head.size()), head) << name;
    }
    auto r = run_cli({"run", "--cmd", line, "--cmd", R"(exportpdf {"layout":"Model","path":")" + dir_.file("e.pdf") + "\"}"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(brivok_test::read_file(dir_.file("e.pdf")).substr(0, 4), "%PDF");

    const std::pair<std::string, std::string> refused[] = {
        {R"(plot {"path":")" + dir_.file("o.jpg") + "\"}",
         "invalid parameters for `plot`: cannot write `" + dir_.file("o.jpg") +
             "`: a plot is written as PDF (.pdf), PNG (.png) or SVG (.svg)"},
        {R"(exportpdf {"path":")" + dir_.file("x.png") + "\"}",
         "invalid parameters for `exportpdf`: cannot write `" + dir_.file("x.png") + "` as PDF: give a path ending in .pdf"},
        {R"(exportpdf {"output":"svg","path":")" + dir_.file("x.svg") + "\"}",
         "cannot write `" + dir_.file("x.svg") + "` as PDF"},
        {R"(plot {"device":"Brivok PNG","path":")" + dir_.file("x.pdf") + "\"}",
         "cannot write `" + dir_.file("x.pdf") + "` as PNG: give a path ending in .png"},
    };
    for (const auto& [cmd, message] : refused) {
        r = run_cli({"run", "--cmd", line, "--cmd", cmd});
        EXPECT_NE(r.code, 0) << cmd;
        EXPECT_NE(r.err.find(message), std::string::npos) << cmd << "\n" << r.err;
    }
    for (const char* name : {"o.jpg", "x.png", "x.svg", "x.pdf"}) EXPECT_FALSE(std::filesystem::exists(dir_.file(name))) << name;
}

// A sheet list makes one PDF; a PNG or SVG holds one picture of one space, so a list given with
// such an output is refused rather than answered with a picture of the current space under the
// listed sheets' name and count.
TEST_F(PlotCli, APictureHoldsOneSheet) {
    const std::string to_layout1 = R"(layout.set {"name":"Layout1"})";
    const std::pair<std::string, std::string> refused[] = {
        {R"(plot {"layouts":["Layout2"],"output":"png"})", "a PNG plot shows one sheet"},
        {R"(plot {"layouts":"all","device":"Brivok SVG"})", "a SVG plot shows one sheet"},
        {R"(plot {"layouts":["model","Layout2"],"path":")" + dir_.file("s.png") + "\"}", "a PNG plot shows one sheet"},
    };
    for (const auto& [cmd, message] : refused) {
        auto r = run_cli({"run", "--cmd", to_layout1, "--cmd", cmd});
        EXPECT_NE(r.code, 0) << cmd;
        EXPECT_NE(r.err.find("invalid parameters for `plot`: " + message), std::string::npos) << cmd << "\n" << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.file("s.png")));

    // One sheet named with `layout` plots that sheet; PDF output still takes the list.
    auto r = run_cli({"run", "--cmd", to_layout1, "--cmd", R"(plot {"layout":"Layout2","output":"png"})", "--cmd",
                      R"(plot {"layouts":["Layout2","model"],"output":"pdf"})"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(last_line(r.out)["pages"], 2);
}

}  // namespace

// The convert mode and the image export of run: framing, formats chosen by the extension, the
// files written and the reports on standard error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/cli_expect.hpp"
#include "tests/support.hpp"

using brivok_test::expect_failure;
using brivok_test::read_file;
using brivok_test::run_cli;
using brivok_test::TempDir;
using brivok_test::write_file;
using brivok_test::wrote;

namespace {

// The width and height of an SVG picture's viewBox, or (0, 0).
std::pair<double, double> view_box(const std::string& svg) {
    static const std::regex box(R"re(viewBox="0 0 ([-0-9.e]+) ([-0-9.e]+)")re");
    std::smatch m;
    if (!std::regex_search(svg, m, box)) return {0, 0};
    return {std::stod(m[1]), std::stod(m[2])};
}

// The pixel size in a PNG file's header, or (0, 0).
std::pair<unsigned, unsigned> png_size(const std::string& png) {
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto be32 = [&png](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

}  // namespace

// Outside the anonymous namespace, as the test classes derived from it are.
class CliConvert : public ::testing::Test {
protected:
    void SetUp() override {
        bracket = dir.file("bracket.dxf");
        ASSERT_EQ(run_cli({"sample", "bracket", bracket}).code, 0);
    }
    TempDir dir;
    std::string bracket;
};

TEST_F(CliConvert, ArgumentsAreCheckedBeforeTheInputIsRead) {
    for (auto args : std::vector<std::vector<std::string>>{
             {"convert", "a.dxf"}, {"convert", "a.dxf", "b.dxf", "c.dxf"}, {"convert", "a.dxf", "--x", "b.dxf"}}) {
        auto r = run_cli(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.starts_with("usage:\n")) << r.err;
    }
    expect_failure(run_cli({"convert", "missing-input.dxf", "out.png", "--window", "10,0,0,10"}),
                   "--window: need x0 < x1 and y0 < y1 (lower-left corner first), got 10,0,0,10");
    expect_failure(run_cli({"convert", "--view", "CURRENT", "missing-input.dxf", "out.dxf"}),
                   "--window/--view only apply to image output (png, svg, pdf), not `out.dxf`");
    auto missing = run_cli({"convert", dir.file("nope.dxf"), dir.file("out.svg")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find(dir.file("nope.dxf") + ": "), std::string::npos) << missing.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.svg")));
}

TEST_F(CliConvert, WritesTheFormatOfTheExtension) {
    const std::string png = dir.file("b.PNG");
    auto r = run_cli({"convert", bracket, png});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, wrote(png));
    EXPECT_EQ(png_size(read_file(png)), (std::pair<unsigned, unsigned>{2400, 1600}));

    const std::string dxf = dir.file("copy.dxf");
    ASSERT_EQ(run_cli({"convert", bracket, dxf}).code, 0);
    EXPECT_EQ(brivok_test::info_of(dxf)["counts"], brivok_test::info_of(bracket)["counts"]);
    EXPECT_INDEPENDENTLY_READABLE(dxf);

    const std::string pdf = dir.file("b.pdf");
    auto pr = run_cli({"convert", bracket, pdf});
    ASSERT_EQ(pr.code, 0) << pr.err;
    EXPECT_EQ(pr.err, wrote(pdf));
    EXPECT_EQ(read_file(pdf).substr(0, 9), "%PDF-1.4\n");
    expect_failure(run_cli({"convert", bracket, dir.file("b.txt")}), "unsupported file type `txt`");
    EXPECT_FALSE(std::filesystem::exists(dir.file("b.txt")));
}

TEST_F(CliConvert, Framing) {
    const std::string svg = dir.file("b.svg");
    ASSERT_EQ(run_cli({"convert", bracket, svg, "--window", "0,0,10,5"}).code, 0);
    EXPECT_EQ(view_box(read_file(svg)), (std::pair<double, double>{10, 5}));

    // Default and --view extents: the extents with a margin.
    ASSERT_EQ(run_cli({"convert", "--view", "extents", bracket, svg}).code, 0);
    const auto extents = view_box(read_file(svg));
    ASSERT_EQ(run_cli({"convert", bracket, svg}).code, 0);
    EXPECT_EQ(view_box(read_file(svg)), extents);
    EXPECT_GT(extents.first, 18.5);
    EXPECT_LT(extents.first, 20);

    // --view current: the view the drawing opens with, shaped like the 1200 x 800 viewport.
    ASSERT_EQ(run_cli({"convert", bracket, svg, "--view", "current"}).code, 0);
    const auto current = view_box(read_file(svg));
    EXPECT_NEAR(current.first / current.second, 1.5, 1e-6);
    EXPECT_GT(current.first, extents.first);

    const std::string png = dir.file("w.png");
    ASSERT_EQ(run_cli({"convert", bracket, png, "--window", "0,0,1,1"}).code, 0);
    EXPECT_EQ(png_size(read_file(png)), (std::pair<unsigned, unsigned>{2400, 1600}));
}

TEST_F(CliConvert, RunExportShowsTheViewOnlyWhenTheOperationsChangedIt) {
    const std::string svg = dir.file("r.svg");
    const std::string dxf = dir.file("r.dxf");
    // A zoom in the script: the export shows the zoomed view.
    auto zoomed = run_cli({"run", bracket, "--script", "regen\\nzoom.in", "--save", dxf, "--export", svg});
    ASSERT_EQ(zoomed.code, 0) << zoomed.err;
    EXPECT_TRUE(zoomed.err.ends_with(wrote(dxf) + wrote(svg))) << zoomed.err;  // save first
    auto view = brivok_test::run_cli({"run", bracket, "--script", "zoom.in", "--cmd", "view.get"});
    const double height = nlohmann::json::parse(view.out, nullptr, false)["height"];
    const auto box = view_box(read_file(svg));
    EXPECT_NEAR(box.second, height, 1e-6);
    EXPECT_NEAR(box.first, height * 1.5, 1e-6);
    // --view extents overrides it.
    ASSERT_EQ(run_cli({"run", bracket, "--cmd", R"(zoom.window {"p1":[0,0],"p2":[3,2]})", "--view", "extents",
                       "--export", svg})
                  .code,
              0);
    const auto extents = view_box(read_file(svg));
    EXPECT_GT(extents.first, 18.5);
    // Without a change of view: the extents, also when the view differs from them.
    ASSERT_EQ(run_cli({"run", bracket, "--script", "regen", "--export", svg}).code, 0);
    EXPECT_EQ(view_box(read_file(svg)), extents);
    // A window given on the command line wins over the zoom.
    ASSERT_EQ(run_cli({"run", bracket, "--script", "zoom.in", "--window", "1,1,5,3", "--export", svg}).code, 0);
    EXPECT_EQ(view_box(read_file(svg)), (std::pair<double, double>{4, 2}));
    // A DXF export ignores the view.
    ASSERT_EQ(run_cli({"run", bracket, "--script", "zoom.in", "--export", dxf}).code, 0);
    EXPECT_INDEPENDENTLY_READABLE(dxf);
}

// A picture after opening is framed by the extents the opening measured; after an edit that
// shrinks them it is the edited drawing's picture (its curves as fine as its own size asks), the
// same bytes as a convert of it once saved.
TEST_F(CliConvert, PngAfterAnEditIsThePictureOfTheEditedDrawing) {
    const std::string big = dir.file("big.dxf");
    auto r = run_cli({"run", bracket, "--cmd", R"(circle {"center":[50000,0],"radius":20000})", "--save", big});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string circle = nlohmann::json::parse(r.out, nullptr, false).value("handle", "");
    ASSERT_FALSE(circle.empty()) << r.out;
    const std::string plain = dir.file("plain.png");
    const std::string direct = dir.file("direct.png");
    ASSERT_EQ(run_cli({"convert", big, plain}).code, 0);
    ASSERT_EQ(run_cli({"run", big, "--export", direct}).code, 0);
    EXPECT_EQ(read_file(direct), read_file(plain));

    const std::string edited = dir.file("edited.png");
    const std::string saved = dir.file("saved.dxf");
    const std::string again = dir.file("again.png");
    r = run_cli({"run", big, "--cmd", "erase {\"handles\":[\"" + circle + "\"]}", "--save", saved, "--export", edited});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(run_cli({"convert", saved, again}).code, 0);
    EXPECT_EQ(read_file(edited), read_file(again));
}

// A DXF or DWG file written after opening takes the extents the opening measured for all but the
// dimensions (a dimension far out holds one bound): the same bytes as the save command's, which
// measures all. After an edit that shrinks the extents it is the edited drawing's file.
TEST_F(CliConvert, FilesAfterOpeningAndAfterAnEditHoldTheirOwnExtents) {
    const std::string big = dir.file("big.dxf");
    auto r = run_cli({"run", bracket, "--cmd", R"(circle {"center":[50000,0],"radius":20000})", "--cmd",
                      R"(dimlinear {"p1":[0,-30000],"p2":[100,-30000],"at":[50,-30100]})", "--save", big});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string circle = nlohmann::json::parse(r.out.substr(0, r.out.find('\n')), nullptr, false).value("handle", "");
    ASSERT_FALSE(circle.empty()) << r.out;
    for (const std::string type : {"dxf", "dwg"}) {
        SCOPED_TRACE(type);
        const std::string converted = dir.file("converted." + type);
        const std::string saved = dir.file("saved." + type);
        ASSERT_EQ(run_cli({"convert", big, converted}).code, 0);
        auto save_as = [](const std::string& path) { return "saveas {\"path\":\"" + path + "\"}"; };
        ASSERT_EQ(run_cli({"run", big, "--cmd", save_as(saved)}).code, 0);
        EXPECT_EQ(read_file(converted), read_file(saved));

        const std::string erase = "erase {\"handles\":[\"" + circle + "\"]}";
        const std::string edited = dir.file("edited." + type);
        const std::string edited_saved = dir.file("edited_saved." + type);
        ASSERT_EQ(run_cli({"run", big, "--cmd", erase, "--export", edited}).code, 0);
        ASSERT_EQ(run_cli({"run", big, "--cmd", erase, "--cmd", save_as(edited_saved)}).code, 0);
        EXPECT_EQ(read_file(edited), read_file(edited_saved));
        EXPECT_NE(read_file(edited), read_file(saved));
    }
    // The circle reaches x = 70000, the dimension's text below y = -30000.
    auto extents = [](const std::string& text) {
        const std::size_t at = text.find("$EXTMIN");
        return at == std::string::npos ? std::string() : text.substr(at, text.find("  9", text.find("$EXTMAX", at)) - at);
    };
    const std::string before = extents(read_file(dir.file("converted.dxf")));
    const std::string after = extents(read_file(dir.file("edited.dxf")));
    EXPECT_NE(before.find("70000.0"), std::string::npos) << before;
    EXPECT_EQ(after.find("70000.0"), std::string::npos) << after;
    EXPECT_NE(after.find("-30100.45"), std::string::npos) << after;
}

TEST_F(CliConvert, DwgTargetsGoToTheDwgWriter) {
    // A DWG target (also a template) goes to the DWG writer; the file opens again with the
    // entities of the drawing.
    auto counts = [this](const std::string& path) {
        auto r = run_cli({"info", path});
        EXPECT_EQ(r.code, 0) << r.err;
        return nlohmann::json::parse(r.out, nullptr, false)["counts"];
    };
    const auto expected = counts(bracket);
    for (const std::string name : {"b.dwg", "b.DWT"}) {
        auto r = run_cli({"convert", bracket, dir.file(name)});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(read_file(dir.file(name)).substr(0, 4), "AC10");
        EXPECT_EQ(counts(dir.file(name)), expected);
    }
}

TEST_F(CliConvert, DwgTargetsReportTheEntitiesTheyCannotHoldAfterTheFileIsWritten) {
    // A first entity without a type name: a DWG file can't hold it, a DXF file keeps it.
    const std::string in = dir.file("unnamed.dxf");
    write_file(in,
               "  0\nSECTION\n  2\nENTITIES\n  0\n \n  8\n0\n  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n"
               "  0\nENDSEC\n  0\nEOF\n");
    const std::string warning =
        "Not saved in the DWG file (its writer can't write these object types yet; DXF keeps them): 1 (no type name)\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;  // the file written, "" for none
        bool warned;
    };
    for (const Case& c : std::vector<Case>{
             {{"convert", in, dir.file("a.dwg")}, dir.file("a.dwg"), true},
             {{"run", in, "--save", dir.file("b.dwg")}, dir.file("b.dwg"), true},
             {{"convert", in, dir.file("c.dxf")}, dir.file("c.dxf"), false},
         }) {
        const auto r = run_cli(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, wrote(c.out) + (c.warned ? warning : "")) << c.out;
    }
    // A save that fails reports its failure alone and leaves no file.
    const std::string lost = dir.file("none/d.dwg");
    expect_failure(run_cli({"convert", in, lost}), lost + ": No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(lost));
}

// Release 2007 files open with the entities of their twin DXF files, and a 2007 drawing saved as
// DWG without a release named stays a 2007 file.
TEST_F(CliConvert, Release2007DrawingsOpenAndKeepTheirRelease) {
    const std::filesystem::path root = std::filesystem::path(BRIVOK_TESTDATA) / "real" / "2007";
    if (!std::filesystem::exists(root)) GTEST_SKIP() << "no test data at " << root;
    auto counts = [](const std::string& path) {
        auto r = run_cli({"info", path});
        EXPECT_EQ(r.code, 0) << path << ": " << r.err;
        return nlohmann::json::parse(r.out, nullptr, false)["counts"];
    };
    int twins = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (entry.path().extension() != ".dxf") continue;
        std::filesystem::path dwg = entry.path();
        dwg.replace_extension(".dwg");
        if (!std::filesystem::exists(dwg)) continue;
        SCOPED_TRACE(dwg.string());
        auto expected = counts(entry.path().string());
        const auto opened = counts(dwg.string());
        // The DWG reader leaves out multileaders while it has no program for them.
        if (!opened.contains("Multileader")) expected.erase("Multileader");
        EXPECT_EQ(opened, expected);
        ++twins;
        if (twins > 3) continue;
        const std::string saved = dir.file(entry.path().stem().string() + ".dwg");
        auto r = run_cli({"run", entry.path().string(), "--cmd", "saveas {\"path\": \"" + saved + "\"}"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("\"version\":\"2007\""), std::string::npos) << r.out;
        EXPECT_EQ(read_file(saved).substr(0, 6), "AC1021");
        EXPECT_EQ(counts(saved), expected);
    }
    EXPECT_GE(twins, 10);
}

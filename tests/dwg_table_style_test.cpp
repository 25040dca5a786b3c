// Table styles through DWG and DXF: both give a style's rows data, title, header. Saving as DWG
// and opening again keeps the title and header rows apart, and a real drawing's title row opens
// as the Title cell style, from its DXF as from its DWG.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support.hpp"

using brivok_test::read_file;
using brivok_test::run_cli;
using brivok_test::TempDir;
using brivok_test::write_file;

namespace {

struct Group {
    std::string code, value;
};

std::vector<Group> groups(const std::string& dxf) {
    std::vector<Group> out;
    std::size_t at = 0;
    auto line = [&] {
        std::size_t end = dxf.find('\n', at);
        if (end == std::string::npos) end = dxf.size();
        std::string s = dxf.substr(at, end - at);
        at = end + 1;
        while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
        while (!s.empty() && s.front() == ' ') s.erase(s.begin());
        return s;
    };
    while (at < dxf.size()) {
        std::string code = line();
        out.push_back({code, line()});
    }
    return out;
}

// The text heights and alignments of the first table style's rows, in the order written.
struct Rows {
    std::vector<std::string> heights, alignments;
    std::optional<std::string> description;  // the style's first group 3
};

Rows table_style_rows(const std::string& dxf) {
    Rows r;
    bool in = false;
    for (const Group& g : groups(dxf)) {
        if (g.code == "0") {
            if (in) break;
            in = g.value == "TABLESTYLE";
        }
        if (!in) continue;
        if (g.code == "140") r.heights.push_back(g.value);
        if (g.code == "170") r.alignments.push_back(g.value);
        if (g.code == "3" && !r.description) r.description = g.value;
    }
    return r;
}

// The DXF text with the value of a header variable replaced.
std::string with_header(std::string dxf, const std::string& var, const std::string& value) {
    std::size_t at = dxf.find(var + "\r\n");
    if (at == std::string::npos) at = dxf.find(var + "\n");
    if (at == std::string::npos) return dxf;
    std::size_t code_end = dxf.find('\n', dxf.find('\n', at) + 1);  // past the group code line
    std::size_t value_end = dxf.find_first_of("\r\n", code_end + 1);
    dxf.replace(code_end + 1, value_end - code_end - 1, value);
    return dxf;
}

}  // namespace

TEST(DwgTableStyle, SavedDrawingsKeepTitleAndHeaderApart) {
    TempDir dir;
    const std::string sample = dir.file("sample.dxf");
    ASSERT_EQ(run_cli({"sample", "bracket", sample}).code, 0);
    // The built-in title is taller than the header (1.4 times the style's text height).
    const Rows before = table_style_rows(read_file(sample));
    ASSERT_EQ(before.heights.size(), 3u);
    ASSERT_NE(before.heights[1], before.heights[2]);
    for (const std::string release : {"AC1018", "AC1032"}) {
        SCOPED_TRACE(release);
        const std::string in = dir.file(release + ".dxf"), dwg = dir.file(release + ".dwg"),
                          back = dir.file(release + "-back.dxf");
        write_file(in, with_header(read_file(sample), "$ACADVER", release));
        auto saved = run_cli({"convert", in, dwg});
        ASSERT_EQ(saved.code, 0) << saved.err;
        EXPECT_EQ(read_file(dwg).substr(0, 6), release);
        auto opened = run_cli({"convert", dwg, back});
        ASSERT_EQ(opened.code, 0) << opened.err;
        const Rows after = table_style_rows(read_file(back));
        EXPECT_EQ(after.heights, before.heights);
        EXPECT_EQ(after.alignments, before.alignments);
    }
}

// A real drawing's table style has a title row 0.25 high and header and data rows 0.18 high.
TEST(DwgTableStyle, RealDwgTitleRowOpensAsTheTitle) {
    int opened = 0;
    for (const char* name : {"2000/Constraints.dwg", "2018/Constraints.dwg"}) {
        const std::filesystem::path f = std::filesystem::path(BRIVOK_TESTDATA) / "real" / name;
        if (!std::filesystem::exists(f)) continue;
        SCOPED_TRACE(name);
        TempDir dir;
        auto r = run_cli({"convert", f.string(), dir.file("out.dxf")});
        ASSERT_EQ(r.code, 0) << r.err;
        // Data, title, header.
        EXPECT_EQ(table_style_rows(read_file(dir.file("out.dxf"))).heights,
                  (std::vector<std::string>{"0.18", "0.25", "0.18"}));
        ++opened;
    }
    if (opened == 0) GTEST_SKIP() << "no corpus under " << BRIVOK_TESTDATA;
}

// A real drawing's table style keeps its description through a DXF save and a DWG save, each
// opened again: the style was written with an empty one.
TEST(DwgTableStyle, DescriptionSurvivesSavingAsDxfAndDwg) {
    const std::filesystem::path f = std::filesystem::path(BRIVOK_TESTDATA) / "real" / "2018" / "Leader.dxf";
    if (!std::filesystem::exists(f)) GTEST_SKIP() << "no corpus under " << BRIVOK_TESTDATA;
    ASSERT_EQ(table_style_rows(read_file(f.string())).description, "Standard");
    TempDir dir;
    const std::string dxf = dir.file("out.dxf"), dwg = dir.file("out.dwg"), back = dir.file("back.dxf");
    for (const auto& [from, to] : {std::pair{f.string(), dxf}, {f.string(), dwg}, {dwg, back}}) {
        auto r = run_cli({"convert", from, to});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    EXPECT_EQ(table_style_rows(read_file(dxf)).description, "Standard");
    EXPECT_EQ(table_style_rows(read_file(back)).description, "Standard");
}

// Every real DXF with a table style and a DWG twin: both open with the same rows as the file
// gives them, the title row (taller, centred) second.
TEST(DwgTableStyle, RealDxfAndDwgTwinsAgree) {
    const std::filesystem::path real = std::filesystem::path(BRIVOK_TESTDATA) / "real";
    if (!std::filesystem::is_directory(real)) GTEST_SKIP() << "no corpus under " << BRIVOK_TESTDATA;
    int compared = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(real)) {
        const std::filesystem::path dxf = e.path();
        if (dxf.extension() != ".dxf") continue;
        std::filesystem::path dwg = dxf;
        dwg.replace_extension(".dwg");
        if (!std::filesystem::exists(dwg) || read_file(dxf.string()).find("TABLESTYLE") == std::string::npos) continue;
        SCOPED_TRACE(dxf.string());
        TempDir dir;
        auto a = run_cli({"convert", dxf.string(), dir.file("from-dxf.dxf")});
        ASSERT_EQ(a.code, 0) << a.err;
        auto b = run_cli({"convert", dwg.string(), dir.file("from-dwg.dxf")});
        ASSERT_EQ(b.code, 0) << b.err;
        const Rows from_dxf = table_style_rows(read_file(dir.file("from-dxf.dxf")));
        const Rows from_dwg = table_style_rows(read_file(dir.file("from-dwg.dxf")));
        EXPECT_EQ(from_dxf.heights, from_dwg.heights);
        EXPECT_EQ(from_dxf.alignments, from_dwg.alignments);
        const Rows source = table_style_rows(read_file(dxf.string()));
        // The style's description as the file gives it, from either twin.
        EXPECT_EQ(from_dxf.description, source.description);
        EXPECT_EQ(from_dwg.description, source.description);
        ASSERT_EQ(from_dxf.heights.size(), 3u);
        ASSERT_EQ(source.heights.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(std::stod(from_dxf.heights[i]), std::stod(source.heights[i])) << i;
            EXPECT_EQ(from_dxf.alignments[i], source.alignments[i]) << i;
        }
        EXPECT_GT(std::stod(from_dxf.heights[1]), std::stod(from_dxf.heights[2]));
        ++compared;
    }
    EXPECT_GT(compared, 20);
}

// A table style without a title row and with a header row keeps both switches through a DWG save
// of every release: files of newer releases open the style with a 280 of their own, the object's
// version, which once read as the title switch.
TEST(DwgTableStyle, TitleAndHeaderSwitchesSurviveEveryRelease) {
    TempDir dir;
    for (const char* version : {"2000", "2007", "2010", "2018"}) {
        SCOPED_TRACE(version);
        const std::string dwg = dir.file(std::string(version) + ".dwg");
        auto r = run_cli({"run", "--cmd", R"(tablestyle {"name":"NoTitle","title":false,"header":true})", "--cmd",
                          std::string(R"(saveas {"path":")") + dwg + R"(","version":")" + version + R"("})"});
        ASSERT_EQ(r.code, 0) << r.err;
        r = run_cli({"run", dwg, "--cmd", "tablestyle {}"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find(R"("header":true,"margin":0.06,"name":"NoTitle","textHeight":0.18,"title":false)"),
                  std::string::npos)
            << r.out;
    }
}

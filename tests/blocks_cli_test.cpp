// Blocks as a user meets them through `brivok-cli run`: a block written to a DXF file of its own
// and inserted from that file into another drawing, and the typed INSERT.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support.hpp"

using brivok_test::read_file;
using brivok_test::run_cli;
using brivok_test::TempDir;

namespace {

// The values of group codes 5 and 105 (object handles) of a DXF text, with how often each occurs.
std::map<std::string, int> handle_counts(const std::string& dxf) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < dxf.size()) {
        std::size_t end = dxf.find('\n', at);
        if (end == std::string::npos) end = dxf.size();
        std::string line = dxf.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        while (!line.empty() && line.front() == ' ') line.erase(0, 1);
        lines.push_back(line);
        at = end + 1;
    }
    std::map<std::string, int> out;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        if (lines[i] == "5" || lines[i] == "105") ++out[lines[i + 1]];
    }
    return out;
}

}  // namespace

TEST(BlocksCli, WriteBlockThenInsertItFromTheFile) {
    TempDir dir;
    const std::string d = dir.file("d.dxf");
    auto r = run_cli({"run", "--cmd", R"(line {"points":[[0,0],[1,1]]})", "--cmd", R"(line {"points":[[0,1],[1,0]]})",
                      "--cmd", R"(block {"name":"DOOR","base":[1,2],"handles":["100","101"]})", "--cmd",
                      R"(wblock {"name":"DOOR","path":")" + d + R"("})"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string dxf = read_file(d);
    EXPECT_NE(r.out.find(R"({"bytes":)" + std::to_string(dxf.size()) + R"(,"entities":2,"path":")" + d + "\"}"),
              std::string::npos)
        << r.out;
    const auto handles = handle_counts(dxf);
    EXPECT_FALSE(handles.empty());
    for (const auto& [h, n] : handles) EXPECT_EQ(n, 1) << "handle " << h << " written " << n << " times";

    const std::string out = dir.file("out.dxf");
    r = run_cli({"run", "--cmd", R"(insert {"name":"D2","file":")" + dir.file("d") + R"(","at":[0,0]})", "--cmd",
                 "blocks.list {}", "--save", out});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(R"("entities":2,"name":"D2")"), std::string::npos) << r.out;
    EXPECT_NE(read_file(out).find("D2"), std::string::npos);

    r = run_cli({"run", "--cmd", R"(insert {"file":")" + dir.file("none") + R"(","at":[0,0]})"});
    EXPECT_NE(r.code, 0);
    EXPECT_NE((r.out + r.err).find(dir.file("none") + ".dxf: No such file or directory"), std::string::npos)
        << r.out << r.err;
}

TEST(BlocksCli, TypedBlockAndInsert) {
    TempDir dir;
    const std::string out = dir.file("out.dxf");
    auto r = run_cli({"run", "--cmd", R"(line {"points":[[0,0],[1,1]]})", "--cmd", R"(base {"at":[10,20]})",
                      "--script", "BLOCK\n?\nDOOR\n0,0\nALL\n\nINSERT\nDOOR\nS\n2\n5,5\n45\n", "--save", out});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string said = r.out + r.err;
    EXPECT_NE(said.find("Defined blocks: (none)"), std::string::npos) << said;
    EXPECT_NE(said.find("Block \"DOOR\" defined with 1 object(s)."), std::string::npos) << said;
    const std::string dxf = read_file(out);
    EXPECT_NE(dxf.find("$INSBASE"), std::string::npos);
    std::size_t inserts = 0;
    for (std::size_t at = dxf.find("\nINSERT"); at != std::string::npos; at = dxf.find("\nINSERT", at + 1)) ++inserts;
    EXPECT_EQ(inserts, 2u);
}

// A dynamic block redefined from plain objects is a plain block in the saved file: it kept the
// old one's parameters, actions and grips, which named objects the block no longer holds, and
// stayed marked dynamic. Undone, the dynamic block comes back whole.
TEST(BlocksCli, RedefiningADynamicBlockLeavesItsParametersBehind) {
    const std::filesystem::path real = std::filesystem::path(BRIVOK_TESTDATA) / "real" / "2018" / "Dynblocks.dwg";
    if (!std::filesystem::exists(real)) GTEST_SKIP() << "no corpus under " << BRIVOK_TESTDATA;
    TempDir dir;
    // The record of a block in a saved DXF: from its group 0 to the next.
    auto record_of = [](std::string dxf, const std::string& name) {
        std::erase(dxf, '\r');  // written with the line ends the file was read with
        const std::size_t at = dxf.find("\nAcDbBlockTableRecord\n  2\n" + name + "\n");
        if (at == std::string::npos) return std::string();
        const std::size_t from = dxf.rfind("\nBLOCK_RECORD\n", at);
        return dxf.substr(from, dxf.find("\n  0\n", at) - from);
    };
    const std::string redefine = R"(block {"name":"Door - Imperial","base":[0,0],"keep":"delete"})";
    for (const bool undone : {false, true}) {
        SCOPED_TRACE(undone ? "undone" : "redefined");
        const std::string out = dir.file(undone ? "undone.dxf" : "redefined.dxf");
        std::vector<std::string> args = {"run", real.string(), "--cmd", R"(line {"points":[[0,0],[30,0]]})",
                                         "--cmd", R"(select {"window":[[-1,-1],[31,1]]})", "--cmd", redefine};
        if (undone) args.insert(args.end(), {"--cmd", "u {}"});
        args.insert(args.end(), {"--save", out});
        auto r = run_cli(args);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        const std::string door = record_of(read_file(out), "Door - Imperial");
        ASSERT_FALSE(door.empty());
        EXPECT_EQ(door.find("ACAD_XDICTIONARY") != std::string::npos, undone) << door;
        EXPECT_EQ(door.find("AcDbDynamicBlockGUID") != std::string::npos, undone) << door;
        // Another dynamic block stays as it was.
        EXPECT_NE(record_of(read_file(out), "Bed - Queen").find("ACAD_XDICTIONARY"), std::string::npos);
    }
}

// A block of a real file renamed keeps the original name its record keeps beside it, which names
// it to other readers, under its new name: it named a block no longer there.
TEST(BlocksCli, RenamedBlockOfARealFileKeepsItsKeptNameAlong) {
    const std::filesystem::path real = std::filesystem::path(BRIVOK_TESTDATA) / "real" / "2018" / "Dynblocks.dwg";
    if (!std::filesystem::exists(real)) GTEST_SKIP() << "no corpus under " << BRIVOK_TESTDATA;
    TempDir dir;
    const std::string out = dir.file("renamed.dxf");
    auto r = run_cli({"run", real.string(), "--cmd", R"(rename {"table":"block","from":"Door - Imperial","to":"Gate"})", "--save", out});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::string dxf = read_file(out);
    std::erase(dxf, '\r');
    const std::size_t at = dxf.find("\nAcDbBlockTableRecord\n  2\nGate\n");
    ASSERT_NE(at, std::string::npos);
    const std::string record = dxf.substr(at, dxf.find("\n  0\n", at) - at);
    EXPECT_NE(record.find("\n1000\nGate\n"), std::string::npos) << record;
    EXPECT_EQ(dxf.find("\nDoor - Imperial\n"), std::string::npos);
}

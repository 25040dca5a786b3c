// Every input a fuzzer ever found (a crash, a hang, a sanitizer report) is kept in
// fuzz/regressions/<entry point>/ and replayed here through its entry point with every build.
#include "fuzz/entries.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/command.hpp"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> file_bytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// Inputs that make commands write files (a table export, a plotter configuration) write them into a
// folder of the run's own, its working and settings folder: never the build's or the user's.
class ScratchFolder : public ::testing::Environment {
public:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "brivok-fuzz-replay-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        was_ = fs::current_path();
        fs::current_path(dir);
        ASSERT_EQ(::setenv("BRIVOK_CONFIG_DIR", pattern.c_str(), 1), 0);
    }
    void TearDown() override {
        std::error_code ec;
        fs::current_path(was_, ec);
        fs::remove_all(dir, ec);
    }
    static inline fs::path dir;

private:
    fs::path was_;
};

[[maybe_unused]] const auto* const kScratchFolder = ::testing::AddGlobalTestEnvironment(new ScratchFolder);

// The input that runs the command `id` with the parameter text `params`.
std::vector<std::uint8_t> command_input(std::string_view id, std::string_view params) {
    const auto specs = brivok_engine::cmd::command_specs();
    const auto found = std::find_if(specs.begin(), specs.end(), [id](const auto& c) { return c.id == id; });
    EXPECT_NE(found, specs.end()) << id;
    const auto index = static_cast<std::size_t>(found - specs.begin());
    std::string input{static_cast<char>(index >> 8), static_cast<char>(index & 0xFF)};
    input += params;
    return bytes_of(input);
}

void expect_printable(const brivok_fuzz::Lines& lines) {
    for (const std::string& line : lines) EXPECT_TRUE(brivok_fuzz::printable(line)) << line;
}

}  // namespace

TEST(FuzzRegressions, FoldersNameEntryPoints) {
    const fs::path root = BRIVOK_FUZZ_REGRESSIONS;
    ASSERT_TRUE(fs::is_directory(root));
    for (const auto& dir : fs::directory_iterator(root)) {
        if (!dir.is_directory()) continue;
        EXPECT_NE(brivok_fuzz::find(dir.path().filename().string()), nullptr) << dir.path();
    }
}

TEST(FuzzRegressions, KeptInputsReplay) {
    const fs::path root = BRIVOK_FUZZ_REGRESSIONS;
    std::size_t replayed = 0;
    for (const brivok_fuzz::Target& t : brivok_fuzz::targets()) {
        const fs::path dir = root / t.name;
        if (!fs::is_directory(dir)) continue;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.is_regular_file()) files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            SCOPED_TRACE(f.string());
            const auto input = file_bytes(f);
            expect_printable(t.run(input));
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0u);
}

// The entry points themselves: empty and tiny inputs, and one good input each, go through.
TEST(FuzzEntries, TakeAnyBytes) {
    for (const brivok_fuzz::Target& t : brivok_fuzz::targets()) {
        SCOPED_TRACE(std::string(t.name));
        for (std::string_view s : {std::string_view(""), std::string_view("\0", 1), std::string_view("\xff\xfe"),
                                   std::string_view("0\nSECTION\n")}) {
            expect_printable(t.run(bytes_of(s)));
        }
    }
    EXPECT_EQ(brivok_fuzz::find("nothing"), nullptr);
    EXPECT_EQ(brivok_fuzz::find("dwg")->run, &brivok_fuzz::dwg);
}

TEST(FuzzEntries, FilesWrittenStayInTheRunsOwnFolder) {
    ASSERT_FALSE(ScratchFolder::dir.empty());
    const auto plotter = command_input("plottermanager", R"({"action":"new","name":"fuzz"})");
    EXPECT_EQ(brivok_fuzz::command_json(plotter), brivok_fuzz::Lines{});
    EXPECT_TRUE(fs::is_regular_file(ScratchFolder::dir / "plotters" / "fuzz.plotter.json"));
}

TEST(FuzzEntries, ReportWhatUsersWouldSee) {
    using brivok_fuzz::Lines;
    // A file that is not a drawing says so; a good one says nothing.
    EXPECT_EQ(brivok_fuzz::dxf_ascii(bytes_of("0\n")), (Lines{"unexpected end of file"}));
    EXPECT_EQ(brivok_fuzz::dxf_ascii(bytes_of("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n")), Lines{});
    // A typed line that draws echoes nothing amiss; an unknown command says so.
    const Lines typed = brivok_fuzz::command_line(bytes_of("frobnicate\n"));
    ASSERT_FALSE(typed.empty());
    EXPECT_EQ(typed.back(), "unknown command `frobnicate`");
    // Parameters too deep for the limits are refused before any command runs.
    std::string deep(2, '\0');
    deep += std::string(300, '[') + std::string(300, ']');
    EXPECT_EQ(brivok_fuzz::command_json(bytes_of(deep)), (Lines{"recursion limit exceeded"}));
    // Commands past the 256th of the table are reached too.
    const auto late = command_input("tableexport", "{}");
    ASSERT_GE(late[0], 1u);
    EXPECT_EQ(brivok_fuzz::command_json(late),
              (Lines{"invalid parameters for `tableexport`: `handle` of a table is required"}));
    // An MCP ping is answered.
    const Lines reply = brivok_fuzz::mcp_request(bytes_of(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"));
    EXPECT_EQ(reply, (Lines{R"({"id":1,"jsonrpc":"2.0","result":{}})"}));
    // Pattern and linetype files report their problems as warnings.
    EXPECT_EQ(brivok_fuzz::hatch_pattern(bytes_of("*\n")).size(), 1u);
    EXPECT_EQ(brivok_fuzz::linetype(bytes_of("*A,a\nA,.5,-.25\n")), Lines{});
}

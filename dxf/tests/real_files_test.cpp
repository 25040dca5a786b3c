// Every real DXF file in the shared test data tokenizes, and survives a write and a read in both
// serialisations with the same tags.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dxf/tag_reader.hpp"
#include "dxf/tag_writer.hpp"
#include "dxf/version.hpp"

namespace {

namespace fs = std::filesystem;
using namespace brivok_dxf;

// Looks exactly one level down, at real/<folder>/<name>.dxf. A missing root gives an empty list,
// which the test turns into a skip. Entries directly under real must be directories, since
// directory_iterator throws on a plain file.
std::vector<fs::path> real_dxf_files() {
    std::vector<fs::path> files;
    fs::path root = fs::path(BRIVOK_TESTDATA) / "real";
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return files;
    for (const auto& dir : fs::directory_iterator(root))
        for (const auto& f : fs::directory_iterator(dir.path()))
            if (f.path().extension() == ".dxf") files.push_back(f.path());
    // Directory iteration has no specified order; sorting keeps the run order repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// Binary mode keeps CR LF pairs and the binary serialisation's bytes as they are on disk.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string acadver(const TagList& tags) {
    // Comparing i + 1 keeps tags[i + 1] in range and avoids the unsigned wrap of size() - 1 on an
    // empty list.
    for (std::size_t i = 0; i + 1 < tags.size(); ++i)
        if (tags[i].is(9, "$ACADVER")) return tags[i + 1].str();
    return "";
}

TEST(RealFiles, TokenizeAndRoundTrip) {
    auto files = real_dxf_files();
    if (files.empty()) GTEST_SKIP() << "no real DXF files under " << BRIVOK_TESTDATA;
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        std::string bytes = read_file(path);
        auto tags = parse(bytes);
        // A failed ASSERT ends the whole test, so later files go unchecked; a failed EXPECT lets
        // the loop go on.
        ASSERT_TRUE(tags) << tags.error().message();
        EXPECT_TRUE(tags->back().is(0, "EOF"));

        std::vector<std::string> names;
        for (const Section& s : sections(*tags)) names.push_back(s.name);
        EXPECT_NE(std::find(names.begin(), names.end(), "HEADER"), names.end());
        EXPECT_NE(std::find(names.begin(), names.end(), "ENTITIES"), names.end());

        // The folder names the release year; $ACADVER must map to it.
        auto version = Version::for_acadver(acadver(*tags));
        ASSERT_TRUE(version);
        // For real/2018/a.dxf the parent folder gives "2018".
        EXPECT_EQ(version->year(), path.parent_path().filename().string());

        // DXF strings are UTF-8 from AC1021 on and in the drawing's code page before that.
        bool unicode = *version >= Version::AC1021;
        for (bool binary : {false, true}) {
            SCOPED_TRACE(binary ? "binary" : "ascii");
            std::string written = binary ? write_binary(*tags, unicode) : write_ascii_as(*tags, unicode);
            auto back = parse(written);
            ASSERT_TRUE(back) << back.error().message();
            // Tags are compared, not bytes: " 1.5 " and "1.5" are the same real.
            EXPECT_TRUE(*back == *tags);
        }
    }
}

}  // namespace

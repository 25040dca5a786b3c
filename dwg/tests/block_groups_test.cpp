// The groups a DWG read makes for what lies in blocks, over the real files: an entity says it is in
// paper space (67 1) exactly when its block is a paper-space layout's, whatever block came before
// it, and every block keeps a name of its own.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/ascii.hpp"
#include "dwg/bridge.hpp"
#include "dwg/tests/real_files.hpp"
#include "dxf/tag_reader.hpp"

namespace bd = brivok_dwg;

namespace {

bool has_group(const brivok_dxf::Record& r, int code, std::string_view text) {
    for (const auto& t : r.tags)
        if (t.code == code && t.str() == text) return true;
    return false;
}

std::string group_text(const brivok_dxf::Record& r, int code) {
    for (const auto& t : r.tags)
        if (t.code == code) return t.str();
    return {};
}

}  // namespace

TEST(DwgBlockGroups, PaperSpaceFollowsEachEntitysBlock) {
    int files = 0, paper_entities = 0, switches = 0;
    for (const char* dir : {"2000", "2004", "2007", "2010", "2013", "2018"})
        for (const auto& path : bd::test::files_of(dir)) {
            auto groups = bd::native::dwg_to_tags_with(bd::test::read_file(path), bd::max_dwg_input, bd::max_dxf_output);
            if (!groups) continue;
            SCOPED_TRACE(path.string());
            ++files;
            std::set<std::string> names;
            std::string model_space, paper_space;  // the handles of their block records
            for (const auto& sec : brivok_dxf::sections(*groups)) {
                if (sec.name == "BLOCKS") {
                    bool paper = false, last = false;
                    for (const auto& r : brivok_dxf::records(sec.tags)) {
                        if (r.type == "BLOCK") {
                            const std::string name = group_text(r, 2);
                            EXPECT_TRUE(names.insert(name).second) << "block " << name << " named twice";
                            paper = brivok_base::ascii::lower(name).starts_with("*paper_space");
                            if (brivok_base::ascii::lower(name) == "*paper_space") paper_space = group_text(r, 330);
                            if (brivok_base::ascii::lower(name) == "*model_space") model_space = group_text(r, 330);
                            switches += paper != last;
                            last = paper;
                        }
                        EXPECT_EQ(has_group(r, 67, "1"), paper) << r.type << " " << group_text(r, 5);
                        paper_entities += paper && r.type != "BLOCK" && r.type != "ENDBLK";
                    }
                } else if (sec.name == "ENTITIES") {
                    // An entity whose owner is left out says 330 0, wherever it lies.
                    for (const auto& r : brivok_dxf::records(sec.tags)) {
                        const std::string owner = group_text(r, 330);
                        if (owner != model_space && owner != paper_space) continue;
                        const bool paper = owner == paper_space;
                        EXPECT_EQ(has_group(r, 67, "1"), paper) << r.type << " " << group_text(r, 5);
                        paper_entities += paper;
                    }
                }
            }
        }
    if (files == 0) GTEST_SKIP() << "no real DWG files";
    // The corpus has layouts with entities, and blocks of both kinds one after another.
    EXPECT_GT(paper_entities, 0);
    EXPECT_GT(switches, 1);
}

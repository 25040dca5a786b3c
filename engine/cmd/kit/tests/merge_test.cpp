// The block-name plan of a merge: which blocks of another drawing come in, and under which name.
#include <memory>

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/mline/mline.hpp"
#include "engine/cmd/kit/merge.hpp"

namespace kit = brivok_engine::cmd::kit;

namespace {

void define_empty(brivok_doc::Drawing& d, const std::string& name, bool anonymous = false) {
    auto b = std::make_shared<brivok_doc::tables::Block>(name);
    b->anonymous = b->anonymous || anonymous;
    d.blocks[name] = std::move(b);
}

}  // namespace

// A clashing anonymous block takes the first free number after the text before its first digit,
// whatever number it had; a named block that clashes stays out, served by the target's.
TEST(MergeBlockNames, ClashingAnonymousBlocksTakeTheFirstFreeNumber) {
    auto target = brivok_doc::Drawing::new_imperial();
    for (const char* n : {"*U1", "*U2", "*U3", "*D12", "*D5", "7x", "DOOR"}) define_empty(target, n);
    auto source = brivok_doc::Drawing::new_imperial();
    for (const char* n : {"*U3", "*D12", "*d5", "Door", "*Model_Space", "*U9", "Fresh"}) define_empty(source, n);
    define_empty(source, "7X", true);

    const kit::NameMap names = kit::block_names(target, source);
    const kit::NameMap expected{
        {"*D12", "*D1"}, {"*U3", "*U4"}, {"*U9", "*U9"}, {"*d5", "*d2"}, {"7X", "1"}, {"Fresh", "Fresh"},
    };
    EXPECT_EQ(names, expected);
}

// No merge leaves a drawing more multiline styles than a file read keeps; styles the target has
// already (any case) add nothing and pass.
TEST(MergeTables, MultilineStylesStopAtTheFileLimit) {
    auto full = brivok_doc::Drawing::new_imperial();
    while (full.mline_styles.size() < kit::kMaxMlineStyles) {
        full.mline_styles.emplace_back();
        full.mline_styles.back().name = "S" + std::to_string(full.mline_styles.size());
    }
    auto source = brivok_doc::Drawing::new_imperial();
    source.mline_styles = {full.mline_styles.back()};
    source.mline_styles.back().name = "s10000";
    auto met = full;
    kit::BroughtRecords brought;
    auto counts = kit::merge_tables(met, source, brought);
    ASSERT_TRUE(counts);
    EXPECT_EQ(met.mline_styles.size(), kit::kMaxMlineStyles);

    source.mline_styles.back().name = "ONE MORE";
    auto over = full;
    counts = kit::merge_tables(over, source, brought);
    ASSERT_FALSE(counts);
    EXPECT_EQ(counts.error().text(), "A drawing holds at most 10000 multiline styles.");

    full.mline_styles.pop_back();
    counts = kit::merge_tables(full, source, brought);
    ASSERT_TRUE(counts);
    EXPECT_EQ(full.mline_styles.size(), kit::kMaxMlineStyles);
    EXPECT_EQ(counts->styles, 1u);
}

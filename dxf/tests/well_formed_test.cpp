#include "dxf/well_formed.hpp"

#include <string>

#include <gtest/gtest.h>

#include "dxf/tag_reader.hpp"

namespace {

using namespace brivok_dxf;

// The groups of a DXF text as "code value" lines joined by " | ", values as written.
std::string shown(const TagList& tags) {
    std::string out;
    for (const Tag& t : tags) {
        if (!out.empty()) out += " | ";
        out += std::to_string(t.code) + " " + t.value.as_str();
    }
    return out;
}

TagList parsed(const std::string& dxf) {
    auto r = parse(dxf);
    EXPECT_TRUE(r) << r.error().message();
    return r ? *r : TagList{};
}

// Each damaged record is mended the one way, and a well-formed one is left alone.
TEST(WellFormed, MendsWhatOtherReadersRefuse) {
    struct Case {
        const char* name;
        const char* record;  // groups after "0\nX\n"
        const char* mended;  // none: well formed
    };
    const Case cases[] = {
        {"whole", "102\n{ACAD_REACTORS\n330\n1F\n102\n}\n10\n1\n20\n2\n30\n3\n38\n5\n39\n1\n1001\nA\n1002\n{\n1010\n1\n1020\n2\n1002\n}\n", nullptr},
        {"application group left open before the extended data",
         "102\n{APP\n330\n1F\n8\n0\n1001\nA\n1000\nx\n",
         "0 X | 102 {APP | 330 1F | 8 0 | 102 } | 1001 A | 1000 x"},
        {"application group left open at the end", "102\n{APP\n330\n1F\n", "0 X | 102 {APP | 330 1F | 102 }"},
        {"application group left open at the first subclass marker", "102\n{APP\n330\n1F\n100\nAcDbX\n102\nDATA\n",
         "0 X | 102 {APP | 330 1F | 102 } | 100 AcDbX | 102 DATA"},
        {"data of a record after its marker", "100\nAcDbXrecord\n102\nDISPLAYNAME\n102\n{ATTRRECORD\n102\nATTRRECORD}\n", nullptr},
        {"one group opened inside another", "102\n{A\n102\n{B\n330\n1\n102\n}\n", "0 X | 102 {A | 102 } | 102 {B | 330 1 | 102 }"},
        {"a closer that closes nothing, and a 102 of other text", "102\n}\n102\nstray\n8\n0\n", "0 X | 8 0"},
        {"a point without its y", "10\n1\n11\n2\n21\n3\n", "0 X | 11 2.0 | 21 3.0"},
        {"a y without its x, a z after nothing", "20\n2\n30\n3\n8\n0\n", "0 X | 8 0"},
        {"an x followed by another point's y", "10\n1\n21\n2\n", "0 X"},
        {"extended data braces left open", "1001\nA\n1002\n{\n1000\nx\n1001\nB\n1002\n}\n1070\n1\n",
         "0 X | 1001 A | 1002 { | 1000 x | 1002 } | 1001 B | 1070 1"},
        {"an extended point without its y", "1001\nA\n1010\n1\n1040\n2\n", "0 X | 1001 A | 1040 2.0"},
        {"codes at the ends of the 32-bit range", "-2147483648\nx\n2147483647\ny\n8\n0\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TagList tags = parsed(std::string("0\nX\n") + c.record + "0\nEOF\n");
        std::size_t mended = 99;
        auto out = well_formed::mend(tags, mended);
        if (c.mended == nullptr) {
            EXPECT_FALSE(out) << shown(*out);
            EXPECT_EQ(mended, 0u);
            continue;
        }
        ASSERT_TRUE(out);
        EXPECT_EQ(mended, 1u);
        EXPECT_EQ(shown(*out), std::string(c.mended) + " | 0 EOF");
        // Mending once is enough.
        std::size_t again = 99;
        EXPECT_FALSE(well_formed::mend(*out, again));
    }
}

// Records are mended one by one: the others keep every group, and what comes before the first
// group 0 is no record.
TEST(WellFormed, OnlyDamagedRecordsChange) {
    const TagList tags = parsed("999\nnote\n0\nA\n10\n1\n20\n2\n0\nB\n102\n{X\n0\nC\n8\n0\n0\nD\n20\n1\n");
    std::size_t mended = 0;
    auto out = well_formed::mend(tags, mended);
    ASSERT_TRUE(out);
    EXPECT_EQ(mended, 2u);
    EXPECT_EQ(shown(*out), "999 note | 0 A | 10 1.0 | 20 2.0 | 0 B | 102 {X | 102 } | 0 C | 8 0 | 0 D");
}

// A visual style's part without its internal-use flag (group 291) is given one, where the style's
// form puts it; a style that has it, and another record without it, are left alone.
TEST(WellFormed, VisualStylesHoldTheirFlag) {
    struct Case {
        const char* name;
        const char* type;
        const char* record;
        const char* mended;  // none: well formed
    };
    const Case cases[] = {
        {"properties form", "VISUALSTYLE", "100\nAcDbVisualStyle\n2\nS\n70\n4\n177\n3\n70\n58\n90\n0\n176\n1\n",
         "0 VISUALSTYLE | 100 AcDbVisualStyle | 2 S | 70 4 | 177 3 | 291 0 | 70 58 | 90 0 | 176 1"},
        {"fields form", "VISUALSTYLE", "100\nAcDbVisualStyle\n2\nS\n70\n4\n173\n0\n45\n0.0\n1001\nACAD\n1070\n0\n",
         "0 VISUALSTYLE | 100 AcDbVisualStyle | 2 S | 70 4 | 173 0 | 291 0 | 45 0.0 | 1001 ACAD | 1070 0"},
        {"only a name", "VISUALSTYLE", "5\n9F\n100\nAcDbVisualStyle\n2\nS\n",
         "0 VISUALSTYLE | 5 9F | 100 AcDbVisualStyle | 2 S | 291 0"},
        {"with its flag", "VISUALSTYLE", "100\nAcDbVisualStyle\n2\nS\n70\n4\n177\n3\n291\n1\n70\n58\n", nullptr},
        {"no style part", "VISUALSTYLE", "5\n9F\n330\n1\n", nullptr},
        {"another record", "XRECORD", "100\nAcDbVisualStyle\n177\n3\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TagList tags = parsed(std::string("0\n") + c.type + "\n" + c.record + "0\nEOF\n");
        std::size_t mended = 99;
        auto out = well_formed::mend(tags, mended);
        if (c.mended == nullptr) {
            EXPECT_FALSE(out) << shown(*out);
            continue;
        }
        ASSERT_TRUE(out);
        EXPECT_EQ(mended, 1u);
        EXPECT_EQ(shown(*out), std::string(c.mended) + " | 0 EOF");
        std::size_t again = 99;
        EXPECT_FALSE(well_formed::mend(*out, again));
    }
}

}  // namespace

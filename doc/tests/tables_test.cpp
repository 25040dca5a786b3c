/*
 * Checks the values that freshly built table records start with and how their names are read. A
 * star at the front makes a block anonymous, whereas a viewport configuration is active only if
 * its whole name matches, in upper or lower case.
 */
#include <gtest/gtest.h>

#include "doc/json.hpp"
#include "doc/tables/block.hpp"
#include "doc/tables/group.hpp"
#include "doc/tables/layout.hpp"
#include "doc/tables/view.hpp"

using namespace brivok_doc::tables;
namespace dj = brivok_doc::json;

TEST(Block, New) {
    // The star counts only in first place: "*" alone is enough, the one inside "A*B" is not.
    struct Case {
        const char* name;
        bool anonymous;
    } cases[] = {{"*U1", true}, {"*", true}, {"A*B", false}, {"", false}, {"Door", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Block b(c.name);
        EXPECT_EQ(b.name, c.name);
        EXPECT_EQ(b.anonymous, c.anonymous);
        EXPECT_TRUE(b.explodable);
        EXPECT_EQ(b.xrefStatus, 0);
        EXPECT_EQ(xref_status_name(b.xrefStatus), "Not loaded");
        EXPECT_TRUE(b.entities.empty());
        EXPECT_FALSE(b.array || b.xrefPath || b.annotative || b.overlay);
        EXPECT_EQ(b.base, brivok_geom::Vec3(0, 0, 0));
        EXPECT_EQ(b.units, 0);
    }
    EXPECT_EQ(xref_status_name(3), "Not Found");
    // A code without a text gives an empty string, not an error.
    EXPECT_EQ(xref_status_name(5), "");
}

TEST(Layout, NewAndPageSetup) {
    const Layout l("Layout3", 3);
    EXPECT_EQ(l.name, "Layout3");
    EXPECT_EQ(l.tabOrder, 3u);
    EXPECT_EQ(l.pageSetup, PageSetup());
    EXPECT_TRUE(l.entities.empty());
    EXPECT_FALSE(l.paperView);

    // Compared as one text, so key order and number format (1.0, not 1) are pinned along with the
    // defaults.
    EXPECT_EQ(dj::dump(dj::to_value(PageSetup())),
              R"j({"center":false,"device":"None","heightMm":279.4,"landscape":true,"lineweights":true,)j"
              R"j("marginsMm":[6.35,6.35,6.35,6.35],"paper":"ANSI A (8.50 x 11.00 Inches)","plotArea":"layout",)j"
              R"j("plotStyleTable":"","scale":1.0,"scaleToFit":false,"showPlotStyles":false,"widthMm":215.9})j");
}

TEST(VportConfig, IsActive) {
    struct Case {
        const char* name;
        bool active;
    } cases[] = {{"*Active", true}, {"*ACTIVE", true}, {"*active", true}, {"*Active1", false}, {"Active", false},
                 {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The inner parentheses keep the macro from splitting its argument at the comma inside the
        // braces.
        EXPECT_EQ((VportConfig{c.name, {}}.is_active()), c.active);
    }
}

#include "doc/patterns.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "doc/json.hpp"
#include "geom/finite.hpp"

namespace lib = brivok_doc::library;
namespace dj = brivok_doc::json;
using brivok_doc::PatternLine;

TEST(BuiltinPatterns, LibraryContent) {
    const auto all = lib::standard_patterns();
    ASSERT_EQ(all.size(), 23u);
    const char* order[] = {"SOLID", "ANSI31", "ANSI32", "ANSI33", "ANSI34", "ANSI35", "ANSI36", "ANSI37",
                           "ANSI38", "LINE",   "NET",    "NET3",   "DOTS",   "DASH",   "BRICK",  "SQUARE",
                           "CROSS",  "EARTH",  "GRASS",  "HONEY",  "ZIGZAG", "AR-CONC", "AR-SAND"};
    std::size_t families = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].name, order[i]);
        families += all[i].lines.size();
        for (const auto& l : all[i].lines) EXPECT_TRUE(brivok_geom::finite::is_finite(l));
    }
    EXPECT_EQ(families, 52u);
    EXPECT_TRUE(all[0].lines.empty());
    // The quarter shifts of ANSI34 stand as written, as do angles such as 355 and -32.5.
    EXPECT_EQ(all[4].lines[1].origin.x, 0.0883885);
    EXPECT_EQ(all[4].lines[3].origin.x, 0.2651655);
    EXPECT_EQ(all[21].lines[1].angle, 355.0);
    EXPECT_EQ(all[22].lines[2], lib::pl(-32.5, 0, 0, 0.091, 0.1312, {0, -0.27, 0, -0.11}));
    EXPECT_EQ(all[18].lines[0].delta.x, std::sqrt(0.5));
    EXPECT_EQ(all[14].lines[2].dashes, (std::vector<double>{-0.25, 0.25}));  // begins with its gap
    EXPECT_EQ(all[19].description, "Honeycomb pattern");

    // Each call gives a list of its own.
    auto mine = lib::standard_patterns();
    mine[1].lines.clear();
    EXPECT_EQ(lib::standard_patterns()[1].lines.size(), 1u);
}

TEST(BuiltinPatterns, LookupByName) {
    EXPECT_EQ(lib::pattern("ansi31")->name, "ANSI31");
    EXPECT_EQ(lib::pattern("AnSi31")->lines.size(), 1u);
    EXPECT_FALSE(lib::pattern(" ANSI31"));
    EXPECT_TRUE(lib::pattern("solid")->lines.empty());
    EXPECT_EQ(lib::pattern("ar-conc")->name, "AR-CONC");
    EXPECT_FALSE(lib::pattern("arconc"));
    EXPECT_FALSE(lib::pattern(""));
}

TEST(PatternLine, JsonAndFiniteness) {
    const PatternLine l = lib::pl(45, 0.5, -1, 0, 0.125, {});
    EXPECT_EQ(dj::to_text(l), R"({"angle":45.0,"origin":[0.5,-1.0],"delta":[0.0,0.125],"dashes":[]})");
    EXPECT_EQ(dj::dump(dj::to_value(lib::pl(0, 0, 0, 0, 1, {0.5, -0.25}))),
              R"({"angle":0.0,"dashes":[0.5,-0.25],"delta":[0.0,1.0],"origin":[0.0,0.0]})");
    EXPECT_FALSE(brivok_geom::finite::is_finite(lib::pl(NAN, 0, 0, 0, 1, {})));
    EXPECT_FALSE(brivok_geom::finite::is_finite(lib::pl(0, 0, 0, 0, 1, {1, INFINITY})));
    EXPECT_FALSE(brivok_geom::finite::is_finite(lib::pl(0, 0, INFINITY, 0, 1, {})));
}

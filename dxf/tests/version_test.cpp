#include "dxf/version.hpp"

#include <gtest/gtest.h>

namespace {

using brivok_dxf::Version;

TEST(Version, ParseReleaseWords) {
    struct Case {
        const char* word;
        int index;  // -1: none
    };
    const Case cases[] = {
        {"AC1015", 0}, {"ac1032", 5}, {"Ac1027", 4}, {"2007", 2},  {"r2010", 3},
        {"R2018", 5},  {"R2000", 0},  {" 2004\t", 1}, {"AC1016", -1}, {"2001", -1},
        {"R20", -1},   {"", -1},      {"2019", -1},  {"R 2018", -1}, {"18", -1},
        {"RR2018", -1},
    };
    for (const Case& c : cases) {
        auto v = Version::parse(c.word);
        if (c.index < 0)
            EXPECT_FALSE(v) << c.word;
        else
            EXPECT_EQ(v ? v->index() : -1, c.index) << c.word;
    }
}

TEST(Version, ForAcadverMapsToTheNearestOlderRelease) {
    struct Case {
        const char* value;
        int index;
    };
    const Case cases[] = {
        {"AC1009", 0},  {"AC1014", 0},        {"AC1015", 0}, {"AC1019", 1},  {"AC1022", 2},
        {"AC1025", 3},  {"AC1030", 4},        {"AC1033", 5}, {"AC9999", 5},  {"ac1024", 3},
        {" AC1018 ", 1}, {"AC4294967295", 5}, {"AC", -1},    {"AC+1024", -1}, {"AC-1024", -1},
        {"AC 1024", -1}, {"AC99999999999", -1}, {"AC4294967296", -1}, {"R2000", -1},
        {"AC1024x", -1},
    };
    for (const Case& c : cases) {
        auto v = Version::for_acadver(c.value);
        if (c.index < 0)
            EXPECT_FALSE(v) << c.value;
        else
            EXPECT_EQ(v ? v->index() : -1, c.index) << c.value;
    }
}

TEST(Version, CodesYearsIndexesAndOrder) {
    EXPECT_EQ(Version(Version::AC1032).code(), "AC1032");
    EXPECT_EQ(Version(Version::AC1015).year(), "2000");
    EXPECT_EQ(Version::from_index(2)->code(), "AC1021");
    EXPECT_FALSE(Version::from_index(Version::none_index));
    EXPECT_FALSE(Version::from_index(6));
    EXPECT_LT(Version(Version::AC1018), Version(Version::AC1021));
    for (Version v : brivok_dxf::all_versions) EXPECT_EQ(Version::parse(v.year()), v);
}

}  // namespace

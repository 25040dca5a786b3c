#include "color/palette.hpp"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

using brivok_color::nearest_aci;
using brivok_color::palette;
using brivok_color::Rgb;

TEST(Palette, FixedAndGeneratedEntries) {
    struct Case {
        int aci;
        Rgb rgb;
    } cases[] = {
        {0, {0, 0, 0}},        {1, {255, 0, 0}},      {7, {255, 255, 255}},  {8, {128, 128, 128}},
        {9, {192, 192, 192}},  {10, {255, 0, 0}},     {11, {255, 127, 127}}, {12, {165, 0, 0}},
        {13, {165, 82, 82}},   {18, {38, 0, 0}},      {19, {38, 19, 19}},    {20, {255, 63, 0}},
        {21, {255, 159, 127}}, {30, {255, 127, 0}},   {40, {255, 191, 0}},   {50, {255, 255, 0}},
        {90, {0, 255, 0}},     {130, {0, 255, 255}},  {170, {0, 0, 255}},    {200, {191, 0, 255}},
        {210, {255, 0, 255}},  {240, {255, 0, 63}},   {249, {38, 19, 23}},   {250, {51, 51, 51}},
        {251, {91, 91, 91}},   {252, {132, 132, 132}}, {253, {173, 173, 173}}, {254, {214, 214, 214}},
        {255, {255, 255, 255}},
    };
    const auto& p = palette();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aci);
        EXPECT_EQ(p[c.aci], c.rgb);
    }
    EXPECT_EQ(p, brivok_color::build_palette());
}

TEST(Palette, BuiltOnceUnderConcurrentFirstUse) {
    std::vector<const brivok_color::Palette*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &palette(); });
    }
    for (auto& t : threads) t.join();
    for (const auto* p : seen) EXPECT_EQ(p, seen[0]);
}

// The obvious reference: the first index of the smallest distance over 1..255.
static int slow_nearest(Rgb c) {
    int best = -1;
    long best_d = 0;
    for (int k = 1; k <= 255; ++k) {
        const Rgb p = palette()[k];
        const long d = long(p.r - c.r) * (p.r - c.r) + long(p.g - c.g) * (p.g - c.g) + long(p.b - c.b) * (p.b - c.b);
        if (best < 0 || d < best_d) {
            best = k;
            best_d = d;
        }
    }
    return best;
}

TEST(NearestAci, KnownValuesAndTies) {
    struct Case {
        Rgb rgb;
        int aci;
    } cases[] = {
        {{255, 255, 255}, 7}, {{255, 0, 0}, 1}, {{128, 128, 128}, 8},
        {{0, 0, 0}, 18},      {{255, 128, 0}, 30},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearest_aci(c.rgb), c.aci) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
    }
}

TEST(NearestAci, MatchesTheReferenceScan) {
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return std::uint8_t(seed >> 24);
    };
    for (int i = 0; i < 5000; ++i) {
        const Rgb c{next(), next(), next()};
        const int got = nearest_aci(c);
        ASSERT_EQ(got, slow_nearest(c)) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        ASSERT_NE(got, 0);
    }
    // Every palette entry maps to the first entry of the same colour.
    for (int k = 1; k < 256; ++k) EXPECT_EQ(nearest_aci(palette()[k]), slow_nearest(palette()[k]));
}

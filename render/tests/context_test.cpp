#include "render/context.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace br = brivok_render;
using brivok_color::Color;

TEST(Ink, DecidingColour) {
    const Color red = Color::index(1);
    const Color blue = Color::true_color({0, 0, 255});
    struct Case {
        const char* name;
        Color entity, layer, block;
        br::Ink want;
    } cases[] = {
        {"index", Color::index(3), red, red, {false, 0, 255, 0, 3}},
        {"index 7 is the contrast colour", Color::index(7), red, red, {true, 255, 255, 255, 7}},
        {"true colour", Color::true_color({1, 2, 3}), red, red, {false, 1, 2, 3, 0}},
        {"by layer", Color::by_layer(), blue, red, {false, 0, 0, 255, 0}},
        {"by block", Color::by_block(), blue, red, {false, 255, 0, 0, 1}},
        {"by block at the top", Color::by_block(), blue, Color::index(7), {true, 255, 255, 255, 7}},
        {"unresolved by layer", Color::by_layer(), Color::by_block(), red, {true, 255, 255, 255, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(br::ink(c.entity, c.layer, c.block), c.want);
    }
}

TEST(Ctx, ScaleOfTransform) {
    br::Ctx c;
    EXPECT_EQ(c.scale(), 1.0);
    c.transform = brivok_geom::Mat3{0, 2, -2, 0, 5, 5};
    EXPECT_DOUBLE_EQ(c.scale(), 2.0);
    c.transform = brivok_geom::Mat3{0, 0, 0, 0, 0, 0};
    EXPECT_EQ(c.scale(), 1e-12);
    c.transform.a = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(c.scale(), 1e-12);
}

#include "fonts/internal/loaded_face.hpp"

#include <gtest/gtest.h>

#include "fonts/tests/support.hpp"

using namespace brivok_fonts;
using brivok_fonts::internal::LoadedFace;

TEST(LoadedFace, MetricsAndOutlinesOfDejaVuSans) {
    auto face = LoadedFace::get(fonts_test::dejavu_face());
    ASSERT_TRUE(face);
    EXPECT_EQ(face->units_per_em(), 2048.0);
    EXPECT_NEAR(face->cap_height(), 1493.0 / 2048.0, 1e-12);
    EXPECT_TRUE(face->has_truetype_outlines());
    EXPECT_LT(face->descender(), 0.0);

    std::uint32_t o = face->nominal_glyph('O');
    ASSERT_NE(o, 0u);
    auto outline = face->outline(o);
    ASSERT_EQ(outline->contours.size(), 2u);  // outer ring and counter
    for (const auto& c : outline->contours) {
        ASSERT_GE(c.size(), 4u);
        EXPECT_EQ(c.front(), c.back());
    }
    // Capitals reach the cap height, in em.
    double top = -1;
    for (const auto& c : face->outline(face->nominal_glyph('H'))->contours)
        for (auto p : c) top = std::max(top, p.y);
    EXPECT_NEAR(top, face->cap_height(), 1e-9);
    // The same glyph is flattened once and shared.
    EXPECT_EQ(face->outline(o).get(), outline.get());
    EXPECT_TRUE(face->outline(face->nominal_glyph(' '))->contours.empty());
    EXPECT_TRUE(face->outline(999999)->contours.empty());
    EXPECT_EQ(face->nominal_glyph(0x4E00), 0u);  // no CJK in DejaVu Sans
}

TEST(LoadedFace, IdentityIsTheBufferAndBadBytesGiveNothing) {
    ttf::Face a = fonts_test::dejavu_face();
    EXPECT_EQ(LoadedFace::get(a).get(), LoadedFace::get(a).get());
    ttf::Face copy = ttf::Face::from_bytes(*a.bytes);
    EXPECT_FALSE(copy == a);
    EXPECT_NE(LoadedFace::get(copy).get(), LoadedFace::get(a).get());

    EXPECT_FALSE(LoadedFace::get(ttf::Face::from_bytes({1, 2, 3, 4})));
    EXPECT_FALSE(LoadedFace::get(ttf::Face{}));
    ttf::Face past_end{a.bytes, 7};  // a single-face file has no face 7
    EXPECT_FALSE(LoadedFace::get(past_end));
}

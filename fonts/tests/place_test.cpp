#include "fonts/place.hpp"

#include <cmath>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "fonts/internal/loaded_face.hpp"
#include "fonts/internal/stroke_font.hpp"
#include "fonts/subst.hpp"
#include "fonts/tests/support.hpp"
#include "geom/bounds.hpp"

using namespace brivok_fonts;
using brivok_geom::Bounds2;

namespace {

Bounds2 bounds_of(const Shaped& s) {
    Bounds2 b;
    for (const auto& st : s.strokes)
        for (auto p : st) b.add(p);
    for (const auto& o : s.outlines)
        for (const auto& c : o)
            for (auto p : c) b.add(p);
    return b;
}

TextFont dejavu() { return TextFont(fonts_test::dejavu_face()); }

TextPlacement at(Vec2 p, double h) {
    TextPlacement tp;
    tp.insert = p;
    tp.height = h;
    return tp;
}

// DejaVu Sans with one table's bytes overwritten by `fill`, or with the table's tag renamed
// (so that the face has no such table) when `rename` is set.
ttf::Face dejavu_with_damaged_table(const char* tag, std::uint8_t fill, bool rename) {
    FontBytes bytes = *fonts_test::dejavu_face().bytes;
    auto u32_at = [&](std::size_t at) {
        return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) | (std::uint32_t{bytes[at + 2]} << 8) |
               std::uint32_t{bytes[at + 3]};
    };
    const std::size_t tables = (std::size_t{bytes[4]} << 8) | bytes[5];
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t rec = 12 + 16 * i;
        if (std::string_view(reinterpret_cast<const char*>(&bytes[rec]), 4) != tag) continue;
        if (rename) {
            bytes[rec + 3] = 'x';
        } else {
            const std::size_t off = u32_at(rec + 8);
            const std::size_t len = u32_at(rec + 12);
            for (std::size_t k = off; k < off + len && k < bytes.size(); ++k) bytes[k] = fill;
        }
    }
    return ttf::Face::from_bytes(std::move(bytes));
}

// Restores FONTFALLBACK after a test that sets it.
struct FallbackGuard {
    std::string saved = subst::fontfallback();
    ~FallbackGuard() { subst::set_fontfallback(saved); }
};

}  // namespace

TEST(StrokeFont, AdvanceIsNineTenthsOfTheHeightPerCharacter) {
    Shaped s = place(TextFont::stroke(), "ABCD", at({0, 0}, 2.0));
    EXPECT_DOUBLE_EQ(s.advance, 7.2);
    EXPECT_TRUE(s.outlines.empty());
    EXPECT_TRUE(s.glyphs.empty());
    EXPECT_FALSE(s.strokes.empty());
    EXPECT_DOUBLE_EQ(line_width("ABCD", 2.0, 1.0), 7.2);
    EXPECT_DOUBLE_EQ(line_width("%%c10", 1.0, 2.0), 3 * 0.9 * 2.0);  // the code is one character
    EXPECT_DOUBLE_EQ(line_width("x", -1.0, 0.0), 0.9);              // bad height and factor count as 1
    Bounds2 b = bounds_of(s);
    EXPECT_NEAR(b.max.y, 2.0, 1e-9);  // capitals are one text height tall
    EXPECT_NEAR(b.min.y, 0.0, 1e-9);
}

TEST(StrokeFont, CoversPrintableAsciiAndTheSymbols) {
    for (char32_t c = 0x21; c < 0x7F; ++c) {
        const auto* g = internal::stroke_font::glyph(c);
        ASSERT_NE(g, nullptr) << static_cast<int>(c);
        EXPECT_FALSE(g->empty()) << static_cast<int>(c);
        for (const auto& s : *g)
            for (auto p : s) {
                EXPECT_GE(p.x, 0.0);
                EXPECT_LE(p.x, 0.9);
            }
    }
    for (char32_t c : {0x00B0, 0x00B1, 0x2300, 0x2022}) EXPECT_NE(internal::stroke_font::glyph(c), nullptr);
    // Invisible characters take no room, spaces the font lacks are blanks.
    EXPECT_DOUBLE_EQ(place(TextFont::stroke(), "a\xE2\x80\x8F\xE2\x80\x83" "b", at({0, 0}, 1.0)).advance, 2.7);
    EXPECT_DOUBLE_EQ(line_width("a\xE2\x80\x8F" "b", 1.0, 1.0), 1.8);
    // A character the font lacks is a box one advance wide.
    Shaped s = place(TextFont::stroke(), "\xE4\xB8\x80", at({0, 0}, 1.0));
    EXPECT_DOUBLE_EQ(s.advance, 0.9);
    ASSERT_EQ(s.strokes.size(), 1u);
}

TEST(StrokeFont, TheEmptySetSignIsDrawnAsTheDiameterSign) {
    // Dimension blocks in files write a diameter as U+2205, which must not come out as a box.
    const auto* empty_set = internal::stroke_font::glyph(0x2205);
    ASSERT_NE(empty_set, nullptr);
    EXPECT_EQ(*empty_set, *internal::stroke_font::glyph(0x2300));
    EXPECT_EQ(place(TextFont::stroke(), "\xE2\x88\x85" "2.5", at({0, 0}, 1.0)).strokes.size(),
              place(TextFont::stroke(), "\xE2\x8C\x80" "2.5", at({0, 0}, 1.0)).strokes.size());
}

TEST(StrokeFont, AccentedLatinAndCommonSignsAreDrawn) {
    namespace sf = internal::stroke_font;
    // Letters of the Latin blocks, built from a base letter and marks, and signs of their own.
    for (char32_t c : {0x00E9, 0x00C9, 0x00E4, 0x00F6, 0x00FC, 0x00C5, 0x00E7, 0x00F1, 0x0159, 0x0105, 0x0151,
                       0x1EC7, 0x00DF, 0x20AC, 0x00A3, 0x00D7, 0x00B5, 0x0142})
        EXPECT_NE(sf::glyph(c), nullptr) << std::hex << static_cast<unsigned>(c);
    auto top = [](const sf::Strokes& g) {
        double y = -1e9;
        for (const auto& s : g)
            for (auto p : s) y = std::max(y, p.y);
        return y;
    };
    auto bottom = [](const sf::Strokes& g) {
        double y = 1e9;
        for (const auto& s : g)
            for (auto p : s) y = std::min(y, p.y);
        return y;
    };
    // é is e and one acute over it; É carries it over the capital.
    EXPECT_EQ(sf::glyph(0x00E9)->size(), sf::glyph(U'e')->size() + 1);
    EXPECT_GT(top(*sf::glyph(0x00E9)), top(*sf::glyph(U'e')));
    EXPECT_GT(top(*sf::glyph(0x00C9)), 1.0);
    // í has the acute instead of the dot; ç hangs its cedilla below the baseline.
    EXPECT_EQ(sf::glyph(0x00ED)->size(), 2u);
    EXPECT_LT(bottom(*sf::glyph(0x00E7)), 0.0);
    // ǘ stacks its acute over its diaeresis.
    EXPECT_GT(top(*sf::glyph(0x01D8)), top(*sf::glyph(0x00FC)));
    // A mark the font has no strokes for (the horn of ơ) leaves the letter a box.
    EXPECT_EQ(sf::glyph(0x01A1), nullptr);

    // A letter with a combining mark draws as the precomposed letter and takes one advance.
    Shaped pre = place(TextFont::stroke(), "\xC3\xA9", at({0, 0}, 1.0));
    Shaped comb = place(TextFont::stroke(), "e\xCC\x81", at({0, 0}, 1.0));
    EXPECT_DOUBLE_EQ(pre.advance, 0.9);
    EXPECT_DOUBLE_EQ(comb.advance, 0.9);
    EXPECT_EQ(comb.strokes, pre.strokes);
    EXPECT_DOUBLE_EQ(line_width("e\xCC\x81\xC3\xA9", 1.0, 1.0), 1.8);
}

TEST(StrokeFont, MarksWithoutAPrecomposedLetterAreDrawnOverIt) {
    namespace sf = internal::stroke_font;
    auto top_of = [](const Shaped& s) {
        double y = -1e9;
        for (const auto& st : s.strokes)
            for (auto p : st) y = std::max(y, p.y);
        return y;
    };
    auto bottom_of = [](const Shaped& s) {
        double y = 1e9;
        for (const auto& st : s.strokes)
            for (auto p : st) y = std::min(y, p.y);
        return y;
    };
    const Shaped x = place(TextFont::stroke(), "x", at({0, 0}, 1.0));
    // x with a tilde has no character of its own: the tilde sits over the x, in its advance.
    const Shaped tilde = place(TextFont::stroke(), "x\xCC\x83", at({0, 0}, 1.0));
    EXPECT_DOUBLE_EQ(tilde.advance, 0.9);
    EXPECT_EQ(tilde.strokes.size(), x.strokes.size() + sf::glyph(0x00F1)->size() - sf::glyph(U'n')->size());
    EXPECT_GT(top_of(tilde), top_of(x));
    // A dot above (x has a letter with it) and a dot below (it has none with both); the second
    // word draws the same letter again.
    const Shaped q = place(TextFont::stroke(), "x\xCC\x87\xCC\xA3 x\xCC\x87\xCC\xA3", at({0, 0}, 1.0));
    const Shaped plain = place(TextFont::stroke(), "x x", at({0, 0}, 1.0));
    EXPECT_DOUBLE_EQ(q.advance, plain.advance);
    EXPECT_EQ(q.strokes.size(), plain.strokes.size() + 4);
    EXPECT_GT(top_of(q), top_of(plain));
    EXPECT_LT(bottom_of(q), bottom_of(plain));
    // A mark over j takes the place of its dot, as in the font's own accented letters.
    const Shaped j = place(TextFont::stroke(), "j\xCC\x83", at({0, 0}, 1.0));
    EXPECT_EQ(j.strokes.size(), sf::glyph(0x0237)->size() + sf::glyph(0x00F1)->size() - sf::glyph(U'n')->size());
    // A mark the font has no strokes for still takes no room and draws nothing.
    const Shaped overlay = place(TextFont::stroke(), "x\xCC\xB8", at({0, 0}, 1.0));
    EXPECT_EQ(overlay.strokes, x.strokes);
    EXPECT_DOUBLE_EQ(line_width("x\xCC\x83x\xCC\x87\xCC\xA3", 1.0, 1.0), 1.8);
}

TEST(Place, LineBreaksInASingleLineShowAsBlanks) {
    // Saved files hold each break character of a single-line text as a blank; the text is
    // drawn so before saving too. Other control characters still take no room.
    struct Case {
        const char* name;
        const char* text;
        const char* as_saved;
    };
    const Case cases[] = {
        {"line feed", "ab\ncd", "ab cd"},
        {"carriage return and line feed", "ab\r\ncd", "ab  cd"},
        {"control character", "ab\x01" "cd", "abcd"},
    };
    for (const TextFont& font : {TextFont::stroke(), dejavu()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (font.is_stroke() ? " (stroke)" : " (face)"));
            const Shaped drawn = place(font, c.text, at({0, 0}, 2.0));
            const Shaped saved = place(font, c.as_saved, at({0, 0}, 2.0));
            EXPECT_DOUBLE_EQ(drawn.advance, saved.advance);
            EXPECT_EQ(drawn.strokes, saved.strokes);
            EXPECT_EQ(drawn.outlines, saved.outlines);
        }
    }
    EXPECT_DOUBLE_EQ(line_width("ab\r\ncd", 1.0, 1.0), line_width("ab  cd", 1.0, 1.0));
}

TEST(Place, AlignmentsOfTheStrokeFont) {
    // "AB" at height 1 is 1.8 wide; the ink runs from x 0.15 to 1.65 and y 0 to 1.
    struct Case {
        const char* name;
        TextHAlign h;
        TextVAlign v;
        bool with_align_point;
        Vec2 min, max;
    } cases[] = {
        {"left baseline uses the insertion point", TextHAlign::Left, TextVAlign::Baseline, true, {10.15, 20}, {11.65, 21}},
        {"centre", TextHAlign::Center, TextVAlign::Baseline, true, {99.25, 50}, {100.75, 51}},
        {"right", TextHAlign::Right, TextVAlign::Baseline, true, {98.35, 50}, {99.85, 51}},
        {"middle", TextHAlign::Middle, TextVAlign::Baseline, true, {99.25, 49.5}, {100.75, 50.5}},
        {"top left", TextHAlign::Left, TextVAlign::Top, true, {100.15, 49}, {101.65, 50}},
        {"bottom left", TextHAlign::Left, TextVAlign::Bottom, true, {100.15, 50 + 1.0 / 3}, {101.65, 51 + 1.0 / 3}},
        {"middle right", TextHAlign::Right, TextVAlign::Middle, true, {98.35, 49.5}, {99.85, 50.5}},
        {"centre without alignment point", TextHAlign::Center, TextVAlign::Baseline, false, {9.25, 20}, {10.75, 21}},
        {"aligned without alignment point is left", TextHAlign::Aligned, TextVAlign::Top, false, {10.15, 20}, {11.65, 21}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextPlacement tp = at({10, 20}, 1.0);
        if (c.with_align_point) tp.align_point = Vec2{100, 50};
        tp.halign = c.h;
        tp.valign = c.v;
        Bounds2 b = bounds_of(place(TextFont::stroke(), "AB", tp));
        EXPECT_NEAR(b.min.x, c.min.x, 1e-9);
        EXPECT_NEAR(b.min.y, c.min.y, 1e-9);
        EXPECT_NEAR(b.max.x, c.max.x, 1e-9);
        EXPECT_NEAR(b.max.y, c.max.y, 1e-9);
    }
}

TEST(Place, AlignedAndFitSpanTheTwoPoints) {
    TextPlacement tp = at({0, 0}, 1.0);
    tp.align_point = Vec2{0, 3.6};  // twice the natural width, straight up
    tp.halign = TextHAlign::Aligned;
    Shaped aligned = place(TextFont::stroke(), "AB", tp);
    EXPECT_NEAR(aligned.advance, 3.6, 1e-12);
    Bounds2 b = bounds_of(aligned);
    EXPECT_NEAR(b.min.x, -2.0, 1e-9);  // the height doubled, rotated to the left of the baseline
    EXPECT_NEAR(b.max.y, 3.3, 1e-9);

    tp.halign = TextHAlign::Fit;
    Bounds2 f = bounds_of(place(TextFont::stroke(), "AB", tp));
    EXPECT_NEAR(f.min.x, -1.0, 1e-9);  // height unchanged
    EXPECT_NEAR(f.max.y, 3.3, 1e-9);

    // Backwards, both still run between the two points, mirrored in place; so does a face.
    tp.backwards = true;
    for (TextHAlign h : {TextHAlign::Aligned, TextHAlign::Fit}) {
        tp.halign = h;
        SCOPED_TRACE(static_cast<int>(h));
        tp.backwards = false;
        const Bounds2 ahead = bounds_of(place(TextFont::stroke(), "AB", tp));
        tp.backwards = true;
        const Bounds2 back = bounds_of(place(TextFont::stroke(), "AB", tp));
        EXPECT_NEAR(back.min.y, ahead.min.y, 1e-9);
        EXPECT_NEAR(back.max.y, ahead.max.y, 1e-9);
        EXPECT_NEAR(back.min.x, ahead.min.x, 1e-9);
        const Shaped face = place(dejavu(), "AB", tp);
        const Bounds2 fb = bounds_of(face);
        EXPECT_GT(fb.min.y, -1e-9);
        EXPECT_LT(fb.max.y, 3.6 + 1e-9);
        ASSERT_FALSE(face.glyphs.empty());
        EXPECT_NEAR(face.glyphs.front().origin.y, 3.6, 1e-9);  // the first letter starts at the far point
    }
}

TEST(Place, RotationMirrorsObliqueAndBadValues) {
    TextPlacement tp = at({0, 0}, 1.0);
    tp.rotation = 3.141592653589793 / 2;
    Bounds2 r = bounds_of(place(TextFont::stroke(), "I", tp));
    EXPECT_NEAR(r.min.y, 0.3, 1e-9);  // "I" ink from 0.3 to 0.6 along the baseline
    EXPECT_NEAR(r.max.x, 0.0, 1e-9);

    tp = at({0, 0}, 1.0);
    tp.backwards = true;
    Bounds2 bw = bounds_of(place(TextFont::stroke(), "AB", tp));
    EXPECT_NEAR(bw.max.x, -0.15, 1e-9);
    tp.backwards = false;
    tp.upside_down = true;
    Bounds2 ud = bounds_of(place(TextFont::stroke(), "AB", tp));
    EXPECT_NEAR(ud.min.y, -1.0, 1e-9);

    tp = at({0, 0}, std::nan(""));
    tp.oblique = 3.141592653589793 / 4;
    Bounds2 ob = bounds_of(place(TextFont::stroke(), "I", tp));
    EXPECT_NEAR(ob.max.x, 0.6 + 1.0, 1e-9);  // height 1 stands in for NaN; the top leans by its height
    tp.halign = static_cast<TextHAlign>(9);   // out of range: left
    EXPECT_NEAR(bounds_of(place(TextFont::stroke(), "I", tp)).min.x, 0.3, 1e-9);
    EXPECT_TRUE(place(TextFont::stroke(), "", tp).empty());
}

TEST(Place, ObliqueSlantsPlacedMarksWithTheirLetters) {
    // Oblique text is the upright text slanted as a whole, marks the shaper raises over a
    // capital included (X has no accented form with a tilde, so the tilde is a glyph of its own).
    const double slant = 40.0 * 3.141592653589793 / 180.0;
    TextPlacement upright = at({0, 0}, 2.0);
    TextPlacement oblique = upright;
    oblique.oblique = slant;
    for (const char* text : {"X\xCC\x83", "A\xCC\x81H\xCC\xA3\xCC\x87"}) {
        SCOPED_TRACE(text);
        const Shaped u = place(dejavu(), text, upright);
        const Shaped o = place(dejavu(), text, oblique);
        ASSERT_EQ(u.outlines.size(), o.outlines.size());
        ASSERT_GE(u.outlines.size(), 2u);
        for (std::size_t g = 0; g < u.outlines.size(); ++g) {
            ASSERT_EQ(u.outlines[g].size(), o.outlines[g].size());
            for (std::size_t c = 0; c < u.outlines[g].size(); ++c) {
                ASSERT_EQ(u.outlines[g][c].size(), o.outlines[g][c].size());
                for (std::size_t k = 0; k < u.outlines[g][c].size(); ++k) {
                    const Vec2 p = u.outlines[g][c][k];
                    const Vec2 q = o.outlines[g][c][k];
                    ASSERT_NEAR(q.x, p.x + std::tan(slant) * p.y, 1e-9) << "glyph " << g;
                    ASSERT_NEAR(q.y, p.y, 1e-9);
                }
            }
        }
        for (std::size_t g = 0; g < u.glyphs.size() && g < o.glyphs.size(); ++g)
            EXPECT_NEAR(o.glyphs[g].origin.x, u.glyphs[g].origin.x + std::tan(slant) * u.glyphs[g].origin.y, 1e-9);
    }
}

TEST(Place, UnderlineAndOverlineAreStrokes) {
    Shaped s = place(TextFont::stroke(), "%%uAB%%u C", at({0, 0}, 1.0));
    bool found = false;
    for (const auto& st : s.strokes)
        if (st.size() == 2 && std::abs(st[0].y + 0.2) < 1e-12 && std::abs(st[1].y + 0.2) < 1e-12) {
            found = true;
            EXPECT_NEAR(st[0].x, 0.0, 1e-12);
            EXPECT_NEAR(st[1].x, 1.8, 1e-12);
        }
    EXPECT_TRUE(found);
}

TEST(Place, ObliqueSlantsUnderlinesAndOverlinesWithTheLetters) {
    // The lines lean with the letters they run along: each point of the oblique text, its
    // underline and overline included, is the upright point moved along the slant.
    const double slant = 30.0 * 3.141592653589793 / 180.0;
    TextPlacement upright = at({0, 0}, 2.0);
    TextPlacement oblique = upright;
    oblique.oblique = slant;
    const Shaped u = place(TextFont::stroke(), "%%uAB%%u %%oCD", upright);
    const Shaped o = place(TextFont::stroke(), "%%uAB%%u %%oCD", oblique);
    ASSERT_EQ(u.strokes.size(), o.strokes.size());
    for (std::size_t k = 0; k < u.strokes.size(); ++k) {
        ASSERT_EQ(u.strokes[k].size(), o.strokes[k].size());
        for (std::size_t n = 0; n < u.strokes[k].size(); ++n) {
            const Vec2 p = u.strokes[k][n];
            EXPECT_TRUE(o.strokes[k][n].near({p.x + std::tan(slant) * p.y, p.y}, 1e-9)) << "stroke " << k;
        }
    }
}

TEST(Place, TrueTypeGlyphsAreOneEmAndListed) {
    auto face = internal::LoadedFace::get(fonts_test::dejavu_face());
    const double h = 2.5;
    const double em = h / face->cap_height();
    TextPlacement tp = at({1, 2}, h);
    tp.width_factor = 0.8;
    Shaped s = place(dejavu(), "Hi Ho", tp);
    ASSERT_EQ(s.outlines.size(), 4u);  // the blank has no outline
    ASSERT_EQ(s.glyphs.size(), 4u);
    for (std::size_t i = 0; i < s.glyphs.size(); ++i) {
        const TextGlyph& g = s.glyphs[i];
        EXPECT_EQ(g.outline, i);
        EXPECT_EQ(g.font.get(), fonts_test::dejavu_face().bytes.get());
        EXPECT_NEAR(g.x_axis.x, em * 0.8, 1e-9);
        EXPECT_NEAR(g.y_axis.y, em, 1e-9);
        EXPECT_NEAR(g.origin.y, 2.0, 1e-9);
    }
    EXPECT_EQ(s.glyphs[0].character, U'H');
    EXPECT_EQ(s.glyphs[0].glyph, face->nominal_glyph('H'));
    EXPECT_EQ(s.glyphs[2].character, U'H');
    double top = -1e9;
    for (const auto& c : s.outlines[0])
        for (auto p : c) top = std::max(top, p.y);
    EXPECT_NEAR(top, 2.0 + h, 1e-9);  // capitals are one text height tall
    auto w = ttf::width(dejavu(), "Hi Ho", h, 0.8);
    ASSERT_TRUE(w);
    EXPECT_NEAR(*w, s.advance, 1e-12);
    EXPECT_FALSE(ttf::width(TextFont::stroke(), "Hi", 1, 1));
    EXPECT_FALSE(ttf::width(TextFont(ttf::Face::from_bytes({0, 1})), "Hi", 1, 1));
    // An unreadable face draws with the stroke font.
    Shaped bad = place(TextFont(ttf::Face::from_bytes({0, 1})), "ABCD", at({0, 0}, 2));
    EXPECT_DOUBLE_EQ(bad.advance, 7.2);
}

TEST(Place, FaceWithUnreadableOutlinesDrawsWithTheStrokeFont) {
    // Files that open but whose outlines cannot be loaded: drawn as nothing, the text would be
    // lost from every view and plot.
    struct Case {
        const char* what;
        const char* tag;
        std::uint8_t fill;
        bool rename;
    };
    for (const Case& c : {Case{"outline data overwritten", "glyf", 0xFF, false},
                          Case{"outline index overwritten", "loca", 0xFF, false}}) {
        SCOPED_TRACE(c.what);
        TextFont font(dejavu_with_damaged_table(c.tag, c.fill, c.rename));
        Shaped s = place(font, "ABCD", at({0, 0}, 2));
        EXPECT_TRUE(s.outlines.empty());
        EXPECT_FALSE(s.strokes.empty());
        EXPECT_DOUBLE_EQ(s.advance, 7.2);  // four stroke-font characters
        EXPECT_FALSE(ttf::width(font, "ABCD", 2, 1));
    }
    // A damaged table the outlines do not need keeps the face.
    Shaped kept = place(TextFont(dejavu_with_damaged_table("GPOS", 0, true)), "ABCD", at({0, 0}, 2));
    EXPECT_EQ(kept.outlines.size(), 4u);
}

TEST(Place, GlyphsNameEveryCharacterTheyShow) {
    // A PDF's searchable text is made of the characters the glyphs name: a ligature would name
    // only its first letter, and a combining mark drawn by a glyph of its own none.
    struct Case {
        const char* text;
        std::u32string listed;
    };
    // A letter and a mark that the shaper draws as one precomposed glyph name that letter; the
    // lam-alef ligature that Arabic requires names both letters (glyphs in visual order).
    for (const Case& c : {Case{"office flow", U"officeflow"}, Case{"x\xCC\x83" "a\xCC\xA7", U"x\u0303a\u0327"},
                          Case{"Cafe\xCC\x81 u\xCC\x88\xCC\x81", U"Caf\u00E9\u01D8"},
                          Case{"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", U"\u0645\u0644\u0627\u0633"},
                          // Right to left a mark comes before its base: the base still names the
                          // letter and the mark itself.
                          Case{"\xD8\xB3\xD9\x8E\xD9\x84\xD8\xA7\xD9\x85", U"\u0645\u0644\u0627\u064E\u0633"}}) {
        SCOPED_TRACE(c.text);
        std::u32string listed;
        for (const TextGlyph& g : place(dejavu(), c.text, at({0, 0}, 1)).glyphs) {
            listed.push_back(g.character);
            for (std::uint32_t m : g.more) {
                if (m != 0) listed.push_back(m);
            }
        }
        EXPECT_EQ(listed, c.listed);
    }
}

TEST(Place, RightToLeftScriptsRunRightToLeft) {
    struct Case {
        const char* name;
        const char* text;
        std::size_t glyphs;
        char32_t first;
    } cases[] = {
        {"Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 4, 0x05E9},
        {"Arabic", "\xD9\x83\xD8\xAA\xD8\xA8", 3, 0x0643},
        // Lam and alef join into one glyph, which stands for the lam and then the alef.
        {"Arabic ligature", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", 3, 0x0633},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shaped s = place(dejavu(), c.text, at({0, 0}, 1.0));
        ASSERT_EQ(s.glyphs.size(), c.glyphs);
        // Glyphs come in visual order; the first character of the text is the rightmost.
        EXPECT_EQ(s.glyphs.back().character, c.first);
        for (std::size_t i = 1; i < s.glyphs.size(); ++i) EXPECT_GT(s.glyphs[i].origin.x, s.glyphs[i - 1].origin.x);
    }
    Shaped lig = place(dejavu(), "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", at({0, 0}, 1.0));
    EXPECT_EQ(lig.glyphs[1].character, 0x0644u);
    // Arabic letters take their joining forms: the first letter is not its isolated glyph.
    auto face = internal::LoadedFace::get(fonts_test::dejavu_face());
    Shaped ar = place(dejavu(), "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", at({0, 0}, 1.0));
    EXPECT_NE(ar.glyphs.back().glyph, face->nominal_glyph(0x0633));

    // Mixed text keeps the left-to-right words in place around the right-to-left one.
    Shaped mixed = place(dejavu(), "ab \xD7\xA9\xD7\x9C cd", at({0, 0}, 1.0));
    ASSERT_EQ(mixed.glyphs.size(), 6u);
    std::u32string order;
    for (const auto& g : mixed.glyphs) order.push_back(g.character);
    EXPECT_EQ(order, U"ab\u05DC\u05E9cd");

    // The stroke font reverses right-to-left text too (drawn as boxes) and mirrors brackets.
    Shaped st = place(TextFont::stroke(), "\xD7\xA9(", at({0, 0}, 1.0));
    EXPECT_DOUBLE_EQ(st.advance, 1.8);
}

TEST(Place, FallbackFontSuppliesMissingCharacters) {
    FallbackGuard guard;
    subst::set_fontfallback("");
    Shaped boxes = place(TextFont::stroke(), "A\xD7\xA9", at({0, 0}, 1.0));
    EXPECT_TRUE(boxes.outlines.empty());
    subst::set_fontfallback("DejaVu Sans");
    Shaped filled = place(TextFont::stroke(), "A\xD7\xA9", at({0, 0}, 1.0));
    ASSERT_EQ(filled.outlines.size(), 1u);
    ASSERT_EQ(filled.glyphs.size(), 1u);
    EXPECT_EQ(filled.glyphs[0].character, 0x05E9u);
    EXPECT_NEAR(filled.glyphs[0].origin.x, 0.9, 1e-12);  // after the stroke font's "A"
}

TEST(Place, SignsTheFaceLacksAreDrawnWithTheStrokeFont) {
    // The serif face has no diameter sign: "%%c" in such a style must not print as a box.
    FallbackGuard guard;
    subst::set_fontfallback("");
    const TextFont serif(fonts_test::dejavu_face("DejaVuSerif.ttf"));
    auto face = internal::LoadedFace::get(fonts_test::dejavu_face("DejaVuSerif.ttf"));
    ASSERT_EQ(face->nominal_glyph(0x2300), 0u);
    Shaped s = place(serif, "\xE2\x8C\x80" "25", at({0, 0}, 1.0));
    EXPECT_EQ(s.outlines.size(), 2u);  // the digits only
    EXPECT_FALSE(s.strokes.empty());
    EXPECT_NEAR(s.glyphs[0].origin.x, 0.9, 1e-12);  // after the stroke font's sign
    // A character the stroke font lacks as well stays the face's own missing-glyph box.
    Shaped cjk = place(serif, "\xE4\xB8\x80", at({0, 0}, 1.0));
    EXPECT_TRUE(cjk.strokes.empty());
    EXPECT_EQ(cjk.outlines.size(), 1u);
}

TEST(Shaped, MapMovesPointsAndAxesTogether) {
    Shaped s = place(dejavu(), "%%uAb", at({0, 0}, 1.0));
    Shaped m = s.map([](Vec2 p) { return Vec2{-p.y + 5, p.x}; });  // quarter turn, then shift
    ASSERT_EQ(m.glyphs.size(), s.glyphs.size());
    EXPECT_EQ(m.advance, s.advance);
    const TextGlyph& g = m.glyphs[0];
    EXPECT_NEAR(g.origin.x, 5.0, 1e-12);
    EXPECT_NEAR(g.x_axis.x, 0.0, 1e-12);
    EXPECT_NEAR(g.x_axis.y, s.glyphs[0].x_axis.x, 1e-12);
    EXPECT_NEAR(g.y_axis.x, -s.glyphs[0].y_axis.y, 1e-12);
    EXPECT_EQ(m.strokes.size(), s.strokes.size());
    EXPECT_NEAR(m.outlines[1][0][0].y, s.outlines[1][0][0].x, 1e-12);
}

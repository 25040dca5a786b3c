#include "fonts/mtext.hpp"

#include <cmath>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "fonts/para.hpp"
#include "fonts/subst.hpp"
#include "fonts/tests/support.hpp"

using namespace brivok_fonts;
using brivok_geom::Bounds2;

namespace {

MTextParams params(double height = 1.0, double width = 0.0, std::uint8_t attach = 1) {
    MTextParams p;
    p.height = height;
    p.width = width;
    p.attach = attach;
    return p;
}

// The baselines of the lines, top first: the distinct minimum y of each "l" drawn (its stroke
// starts on the baseline). Works for texts made of "l" and blanks in the stroke font.
std::vector<double> baselines(const MTextLayout& m) {
    std::vector<double> ys;
    for (const auto& piece : m.pieces)
        for (const auto& s : piece.shaped.strokes) {
            double y = 1e300;
            for (auto p : s) y = std::min(y, p.y);
            bool seen = false;
            for (double v : ys) seen = seen || std::abs(v - y) < 1e-9;
            if (!seen) ys.push_back(y);
        }
    std::sort(ys.rbegin(), ys.rend());
    return ys;
}

// x of the start of each "l" stroke's vertical, in drawing order.
std::vector<double> stem_xs(const MTextLayout& m) {
    std::vector<double> xs;
    for (const auto& piece : m.pieces)
        for (const auto& s : piece.shaped.strokes) xs.push_back(s.front().x);
    return xs;
}

}  // namespace

TEST(MTextLayout, ParagraphBreakMakesTwoLines) {
    MTextLayout m = mtext::layout_mtext_with("ab\\Pabcd", params(1.0));
    ASSERT_EQ(m.pieces.size(), 1u);
    EXPECT_FALSE(m.pieces[0].color);
    EXPECT_NEAR(m.bounds.max.y, 0.0, 1e-9);            // "b" rises to the top of the first line
    EXPECT_NEAR(m.bounds.min.y, -1.0 - 5.0 / 3.0, 1e-9);  // the second baseline, 5/3 lower
    EXPECT_NEAR(m.bounds.max.x, 3 * 0.9 + 0.75, 1e-9);  // "abcd"
    std::string plain = mtext::plain_mtext("ab\\Pabcd");
    EXPECT_EQ(plain, "ab\nabcd");
}

TEST(MTextLayout, LineSpacingWrappingAndAttachment) {
    // Lines 5/3 × height × spacing apart.
    EXPECT_EQ(baselines(mtext::layout_mtext_with("l\\Pl\\Pl", [] {
                  auto p = params(2.0);
                  p.line_spacing = 1.5;
                  return p;
              }())),
              (std::vector<double>{-2.0, -7.0, -12.0}));
    // Words wrap at the box width; a word longer than the box stays whole.
    EXPECT_EQ(baselines(mtext::layout_mtext_with("lll lll lll", params(1.0, 4.0))).size(), 3u);
    EXPECT_EQ(baselines(mtext::layout_mtext_with("llllllll l", params(1.0, 4.0))).size(), 2u);
    EXPECT_EQ(baselines(mtext::layout_mtext_with("lll lll lll", params(1.0, 0.0))).size(), 1u);

    // The attachment point places the box: 3 columns × 3 rows of a box 4 wide, 1 + 5/3 high.
    const double bw = 4.0;
    const double bh = 1.0 + 5.0 / 3.0;
    for (int attach = 1; attach <= 9; ++attach) {
        SCOPED_TRACE(attach);
        auto p = params(1.0, bw, static_cast<std::uint8_t>(attach));
        p.insert = {10, 20};
        MTextLayout m = mtext::layout_mtext_with("l\\Pl", p);
        int col = (attach - 1) % 3;
        int row = (attach - 1) / 3;
        double left = 10 - col * bw / 2;
        // The default alignment follows the attachment column.
        double stem = left + col * (bw - 0.9) / 2 + 0.4;  // "l" stem at 0.25 + 0.15 in its cell
        EXPECT_NEAR(stem_xs(m).front(), stem, 1e-9);
        EXPECT_NEAR(baselines(m).back(), 20 + row * bh / 2 - bh, 1e-9);
    }
    // Attachment 0 counts as 1; rotation turns the box about the insertion point.
    auto p = params(1.0, 0.0, 0);
    p.rotation = 3.141592653589793 / 2;
    MTextLayout r = mtext::layout_mtext_with("l", p);
    EXPECT_NEAR(r.bounds.max.x, 1.0, 1e-9);  // the baseline is one height right of the top edge
}

TEST(MTextLayout, ColoursMakePieces) {
    MTextLayout m = mtext::layout_mtext_with("a{\\C1;b}c\\c16711680;d{\\C256;e\\C0;f}", params());
    ASSERT_EQ(m.pieces.size(), 6u);
    EXPECT_FALSE(m.pieces[0].color);
    EXPECT_EQ(m.pieces[1].color, MTextColor::from_aci(1));
    EXPECT_FALSE(m.pieces[2].color);
    EXPECT_EQ(m.pieces[3].color, MTextColor::from_rgb(0, 0, 255));
    EXPECT_EQ(m.pieces[4].color, MTextColor::from_aci(256));
    EXPECT_EQ(m.pieces[5].color, MTextColor::from_aci(0));
    // Blank text draws nothing and has empty bounds.
    MTextLayout blank = mtext::layout_mtext_with(" {\\C1; }\\P ", params());
    EXPECT_TRUE(blank.pieces.empty());
    EXPECT_TRUE(blank.bounds.is_empty());
    EXPECT_TRUE(mtext::layout_mtext_with("", params()).bounds.is_empty());
}

TEST(MTextLayout, StacksAreSeventyPercentHigh) {
    // A fraction centred on the middle of the line (baseline -1 under the top): bar 0.5 above
    // the baseline, numerator "l" from 0.6 to 1.3, denominator from -0.3 to 0.4.
    MTextLayout m = mtext::layout_mtext_with("\\Sl/l;", params());
    EXPECT_NEAR(m.bounds.max.y, -1 + 0.6 + 0.7, 1e-9);
    EXPECT_NEAR(m.bounds.min.y, -1 + 0.4 - 0.7, 1e-9);
    bool bar = false;
    for (const auto& s : m.pieces[0].shaped.strokes)
        bar = bar || (s.size() == 2 && std::abs(s[0].y + 0.5) < 1e-9 && std::abs(s[1].y + 0.5) < 1e-9);
    EXPECT_TRUE(bar);
    // Tolerance stacks have no bar; with \H1.4286x their parts are about one height tall.
    MTextLayout tol = mtext::layout_mtext_with("{\\H1.4286x;\\Sl^l;}", params());
    for (const auto& s : tol.pieces[0].shaped.strokes) EXPECT_FALSE(s.size() == 2 && s[0].y == s[1].y);
    // Two parts of 0.7 × 1.4286 and two gaps of 0.1 × 1.4286.
    EXPECT_NEAR(tol.bounds.max.y - tol.bounds.min.y, 1.4286 * (2 * 0.7 + 0.2), 1e-9);
    // Bottom alignment puts the denominator on the baseline.
    MTextLayout bottom = mtext::layout_mtext_with("\\A0;\\Sl/l;", params());
    EXPECT_NEAR(bottom.bounds.min.y, -1.0, 1e-9);
}

// A line's text writes a stack out as a fraction, parted from a number it touches: "1½" as
// "1 1/2", never as the 11/2 an exploded text would then read.
TEST(MTextLayout, LineTextPartsFractionsFromNumbers) {
    const std::pair<const char*, const char*> cases[] = {
        {"1\\S1/2; in", "1 1/2 in"},
        {"5'-3\\S1/2;\"", "5'-3 1/2\""},
        {"\\S3/4;2 and \\S1#8;\\S1/4;", "3/4 2 and 1/8 1/4"},
        {"x\\S1^2;y, a \\S1/2;", "x1/2y, a 1/2"},
    };
    for (const auto& [contents, text] : cases) {
        const auto lines = mtext::mtext_lines(contents, params());
        ASSERT_EQ(lines.size(), 1u) << contents;
        EXPECT_EQ(lines[0].text, text) << contents;
    }
}

TEST(MTextLayout, ObliqueStacksAreTheUprightOnesSlanted) {
    // Every point of an oblique line, its stacks' parts, bars and slashes, underlines, overlines
    // and strike-throughs included, is the upright point moved along the slant from the
    // baseline (one height under the top).
    const double slant = 40.0 * 3.141592653589793 / 180.0;
    for (const TextFont& font : {TextFont::stroke(), TextFont(fonts_test::dejavu_face())}) {
        for (const char* contents : {"H\\S11/22;", "H\\S1#2;", "\\A2;\\S+0.1^-0.2;", "\\A0;\\S1/2;",
                                     "\\Lun\\l \\Oov\\o \\Kst\\k", "\\L\\S1/2;\\l"}) {
            SCOPED_TRACE(std::string(contents) + (font.is_stroke() ? " (stroke)" : " (face)"));
            MTextParams p = params(2.0);
            p.font = font;
            const MTextLayout upright = mtext::layout_mtext_with(contents, p);
            p.oblique = slant;
            const MTextLayout oblique = mtext::layout_mtext_with(contents, p);
            ASSERT_EQ(upright.pieces.size(), 1u);
            ASSERT_EQ(oblique.pieces.size(), 1u);
            const Shaped& u = upright.pieces[0].shaped;
            const Shaped& o = oblique.pieces[0].shaped;
            auto slanted = [&](Vec2 q) { return Vec2{q.x + std::tan(slant) * (q.y + 2.0), q.y}; };
            ASSERT_EQ(u.strokes.size(), o.strokes.size());
            for (std::size_t k = 0; k < u.strokes.size(); ++k) {
                ASSERT_EQ(u.strokes[k].size(), o.strokes[k].size());
                for (std::size_t n = 0; n < u.strokes[k].size(); ++n)
                    ASSERT_TRUE(o.strokes[k][n].near(slanted(u.strokes[k][n]), 1e-9)) << "stroke " << k;
            }
            ASSERT_EQ(u.outlines.size(), o.outlines.size());
            for (std::size_t g = 0; g < u.outlines.size(); ++g)
                for (std::size_t c = 0; c < u.outlines[g].size(); ++c)
                    for (std::size_t n = 0; n < u.outlines[g][c].size(); ++n)
                        ASSERT_TRUE(o.outlines[g][c][n].near(slanted(u.outlines[g][c][n]), 1e-9)) << "glyph " << g;
        }
    }
}

TEST(MTextLayout, TabsAlignAtTheirStops) {
    struct Case {
        const char* name;
        const char* text;
        std::size_t index;  // of the "l" whose stem is checked
        double stem;
    } cases[] = {
        {"left stop", "\\pxt3;l\tl", 1, 3.4},
        {"default stops every 4 heights", "l\tl", 1, 4.4},
        {"right stop", "\\pxtr3;\tl", 0, 3 - 0.9 + 0.4},
        {"centre stop", "\\pxtc3;\tl", 0, 3 - 0.45 + 0.4},
        {"decimal stop", "\\pxtd3;\tll.l", 0, 3 - 1.8 + 0.4},
        {"stop passed: next default", "\\pxt1;lll\tl", 3, 4.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto xs = stem_xs(mtext::layout_mtext_with(c.text, params()));
        ASSERT_GT(xs.size(), c.index);
        double after_tab = xs[c.index];
        EXPECT_NEAR(after_tab, c.stem, 1e-9);
    }
}

TEST(MTextLayout, ParagraphAlignmentIndentsAndLists) {
    struct Case {
        const char* name;
        const char* text;
        double first_stem;
    } cases[] = {
        {"centre in the box", "\\pxqc;ll", (10 - 1.8) / 2 + 0.4},
        {"right in the box", "\\pxqr;ll", 10 - 1.8 + 0.4},
        {"left indent", "\\pxi0,l2;l", 2.4},
        {"first-line indent", "\\pxi1,l2;l", 3.4},
        {"right indent narrows centring", "\\pxqc,r2;ll", (8 - 1.8) / 2 + 0.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(stem_xs(mtext::layout_mtext_with(c.text, params(1.0, 10.0))).front(), c.first_stem, 1e-9);
    }
    // Justified lines end at the box edge except the paragraph's last; distributed ones all do.
    MTextLayout j = mtext::layout_mtext_with("\\pxqj;ll ll ll ll ll", params(1.0, 8.0));
    auto xs = stem_xs(j);
    ASSERT_EQ(xs.size(), 10u);
    EXPECT_NEAR(xs[5], 8 - 0.9 + 0.4, 1e-9);  // last "l" of the first line ("ll ll ll")
    EXPECT_NEAR(xs[9], 3.6 + 0.4, 1e-9);      // "ll ll" on the last line keeps its spacing
    MTextLayout d = mtext::layout_mtext_with("\\pxqd;l l", params(1.0, 8.0));
    EXPECT_NEAR(stem_xs(d).back(), 8 - 0.9 + 0.4, 1e-9);

    // A list: labels at 0, items at the hanging indent, wrapped lines under the item.
    std::string list = para::list_contents({"l", "l l l"}, ListStyle::Number, 2);
    MTextLayout lm = mtext::layout_mtext_with(list, params(1.0, 4.0));
    auto bl = baselines(lm);
    EXPECT_GE(bl.size(), 2u);
    bool item_at_indent = false;
    for (const auto& piece : lm.pieces)
        for (const auto& s : piece.shaped.strokes)
            item_at_indent = item_at_indent || std::abs(s.front().x - 2.4) < 1e-9;
    EXPECT_TRUE(item_at_indent);
}

TEST(MTextLayout, Columns) {
    // Lines at -1, -2.67, -4.33, -6: static columns 3 high take two lines each.
    MTextColumnSpec cs;
    cs.type = MTextColumnType::Static;
    cs.count = 2;
    cs.height = 3.0;
    cs.gutter = 1.0;
    auto p = params(1.0, 5.0);
    p.columns = cs;
    MTextLayout m = mtext::layout_mtext_with("l\\Pl\\Pl\\Pl\\Pl", p);
    auto xs = stem_xs(m);
    ASSERT_EQ(xs.size(), 5u);
    EXPECT_NEAR(xs[0], 0.4, 1e-9);
    EXPECT_NEAR(xs[2], 6.4, 1e-9);  // the second column starts a width and a gutter over
    EXPECT_NEAR(xs[4], 6.4, 1e-9);  // the last static column takes the rest
    EXPECT_NEAR(m.bounds.min.y, -1.0 - 2 * 5.0 / 3.0, 1e-9);

    // Reversed flow runs right to left; a column break starts the next column.
    p.columns->flow_reversed = true;
    auto rx = stem_xs(mtext::layout_mtext_with("l\\Nl", p));
    EXPECT_NEAR(rx[0], 6.4, 1e-9);
    EXPECT_NEAR(rx[1], 0.4, 1e-9);

    // Dynamic columns add columns as needed, each with its own height.
    MTextColumnSpec dyn;
    dyn.type = MTextColumnType::Dynamic;
    dyn.heights = {1.5, 10.0};
    dyn.height = 1.5;
    dyn.gutter = 1.0;
    p.columns = dyn;
    auto dx = stem_xs(mtext::layout_mtext_with("l\\Pl\\Pl\\Pl", p));
    EXPECT_EQ(dx, (std::vector<double>{0.4, 6.4, 6.4, 6.4}));

    // Static columns without a height share the lines evenly; no box width, no columns.
    MTextColumnSpec even;
    even.count = 2;
    p.columns = even;
    auto ex = stem_xs(mtext::layout_mtext_with("l\\Pl\\Pl\\Pl", p));
    EXPECT_EQ(ex, (std::vector<double>{0.4, 0.4, 5.4, 5.4}));
    p.width = 0;
    auto nx = stem_xs(mtext::layout_mtext_with("l\\Nl", p));
    EXPECT_EQ(nx, (std::vector<double>{0.4, 0.4}));
}

TEST(MTextLayout, TrueTypePiecesIndexTheirOwnOutlines) {
    auto p = params(2.0);
    p.font = TextFont(fonts_test::dejavu_face());
    MTextLayout m = mtext::layout_mtext_with("AB{\\C1;CD}\\P\xD7\xA9\xD7\x9C", p);
    ASSERT_EQ(m.pieces.size(), 3u);
    for (const auto& piece : m.pieces) {
        ASSERT_EQ(piece.shaped.glyphs.size(), piece.shaped.outlines.size());
        for (std::size_t i = 0; i < piece.shaped.glyphs.size(); ++i) EXPECT_EQ(piece.shaped.glyphs[i].outline, i);
    }
    EXPECT_EQ(m.pieces[1].shaped.glyphs[0].character, U'C');
    // The right-to-left line: its first character is drawn rightmost.
    const auto& heb = m.pieces[2].shaped.glyphs;
    EXPECT_EQ(heb[1].character, 0x05E9u);
    EXPECT_GT(heb[1].origin.x, heb[0].origin.x);
    EXPECT_EQ(m.outlines().size(), 6u);
    // Capitals are the text height: the top of "A" is the top of the box.
    EXPECT_NEAR(m.bounds.max.y, 0.0, 0.05);
    // An inline family switch picks the styled face.
    MTextLayout bold = mtext::layout_mtext_with("{\\fDejaVu Sans|b1;x}", p);
    ASSERT_EQ(bold.pieces.size(), 1u);
    EXPECT_NE(bold.pieces[0].shaped.glyphs[0].font.get(), fonts_test::dejavu_face().bytes.get());
}

TEST(MTextLayout, WrappedLinesKeepTheirMargin) {
    // The blank a line wraps at takes no room: a right-to-left paragraph shows it at the left
    // end, where it pushed every wrapped line but the last one off the left margin.
    auto p = params(1.0, 6.0);
    p.font = TextFont(fonts_test::dejavu_face());
    const char* word = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // one Hebrew word
    const std::string text = std::string(word) + " " + word + " " + word;
    for (std::uint8_t attach : {1, 2, 3}) {
        SCOPED_TRACE(static_cast<int>(attach));
        p.attach = attach;
        MTextLayout m = mtext::layout_mtext_with(text, p);
        std::map<long, std::pair<double, double>> lines;  // baseline → leftmost and rightmost origin
        for (const auto& piece : m.pieces)
            for (const auto& g : piece.shaped.glyphs) {
                auto [it, added] = lines.try_emplace(std::lround(g.origin.y * 1000), g.origin.x, g.origin.x);
                it->second.first = std::min(it->second.first, g.origin.x);
                it->second.second = std::max(it->second.second, g.origin.x);
            }
        ASSERT_EQ(lines.size(), 3u);
        for (const auto& [y, ends] : lines) {
            EXPECT_NEAR(ends.first, lines.begin()->second.first, 1e-9);
            EXPECT_NEAR(ends.second, lines.begin()->second.second, 1e-9);
        }
    }
}

// Lines laid out once and placed anywhere give, point for point, what a whole layout at that
// place gives, however often they are placed; their bounds alone are that layout's bounds.
TEST(MTextLayout, PreparedLinesPlaceAsAWholeLayout) {
    MTextParams p = params(2.5, 30.0);
    p.font = TextFont(fonts_test::dejavu_face());
    const std::string text = "AB{\\C1;CD} efgh ijkl mnop\\P{\\L under} \\C3;last";
    const mtext::PreparedMText prepared(text, p);
    struct Place {
        Vec2 insert;
        double rotation;
        std::uint8_t attach;
    };
    for (const Place& at : {Place{{0.0, 0.0}, 0.0, 1}, Place{{12.5, -3.25}, 0.7, 5}, Place{{1e6, 2e5}, -2.0, 9},
                            Place{{-4.0, 8.0}, std::nan(""), 0}}) {
        MTextParams q = p;
        q.insert = at.insert;
        q.rotation = at.rotation;
        q.attach = at.attach;
        const MTextLayout whole = mtext::layout_mtext_with(text, q);
        EXPECT_EQ(prepared.bounds(at.insert, at.rotation, at.attach), whole.bounds);
        for (int round = 0; round < 2; ++round) {
            const MTextLayout placed = prepared.place(at.insert, at.rotation, at.attach);
            ASSERT_EQ(placed.pieces.size(), whole.pieces.size());
            EXPECT_EQ(placed.bounds, whole.bounds);
            for (std::size_t i = 0; i < whole.pieces.size(); ++i) {
                const Shaped& a = placed.pieces[i].shaped;
                const Shaped& b = whole.pieces[i].shaped;
                EXPECT_EQ(placed.pieces[i].color, whole.pieces[i].color);
                EXPECT_EQ(a.strokes, b.strokes);
                EXPECT_EQ(a.outlines, b.outlines);
                ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
                for (std::size_t g = 0; g < a.glyphs.size(); ++g) {
                    EXPECT_EQ(a.glyphs[g].origin, b.glyphs[g].origin);
                    EXPECT_EQ(a.glyphs[g].x_axis, b.glyphs[g].x_axis);
                    EXPECT_EQ(a.glyphs[g].outline, b.glyphs[g].outline);
                }
            }
        }
    }
}

// A text of the stroke font takes a character the stroke font lacks from the fallback face,
// whether in a paragraph or in a stack's part; one the stroke font covers never does, and none is
// taken without a fallback face.
TEST(MTextLayout, StrokeTextFallsBackForMissingCharacters) {
    const std::string saved = subst::fontfallback();
    struct Case {
        const char* text;
        std::size_t outlines;  // with the fallback face set
    };
    for (const Case& c : {Case{"AB", 0}, Case{"A\xD7\xA9", 1}, Case{"x\\SA/\xD7\xA9;", 1}, Case{"\\S\xD7\xA9^1;", 1},
                          Case{"\\SA/B;", 0}}) {
        SCOPED_TRACE(c.text);
        subst::set_fontfallback("DejaVu Sans");
        const MTextLayout with = mtext::layout_mtext_with(c.text, params());
        std::size_t outlines = 0;
        for (const auto& piece : with.pieces) outlines += piece.shaped.outlines.size();
        EXPECT_EQ(outlines, c.outlines);
        subst::set_fontfallback("");
        const MTextLayout without = mtext::layout_mtext_with(c.text, params());
        for (const auto& piece : without.pieces) EXPECT_TRUE(piece.shaped.outlines.empty());
    }
    subst::set_fontfallback(saved);
}

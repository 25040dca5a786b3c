/*
 * Checks how a paper name becomes a table row and how a page becomes a sheet. Paper names are
 * looked up in a fixed table in millimetres. A page's width, height, margins, landscape flag and
 * unit go through Sheet::from_paper, which gives size and printable area in drawing units. The
 * last test takes the whole route from a drawing: the layout is found by name, its page setup
 * supplies the size, and the header's MEASUREMENT chooses the unit. Sizes are mostly compared
 * exactly, so a changed order of arithmetic can fail a test.
 */
#include "render/paper.hpp"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/tables/layout.hpp"

namespace br = brivok_render;
using brivok_geom::Bounds2;
using brivok_geom::Vec2;

namespace {
// Order of the four values, as the printable area tests show: left, bottom, right, top.
constexpr std::array<double, 4> kNoMargins{0, 0, 0, 0};
}

// Case, spaces, hyphens and underscores do not count in a key, so "iso-a4" and "  A 4 " reach the
// same row. A key made of separators alone, such as " -_ ", is as good as empty and finds nothing.
TEST(PaperSize, LookupByKey) {
    struct Case {
        const char* name;
        int row;  // 1-based; 0 for none
    } cases[] = {
        {"a4", 5}, {"ISO_A4", 5}, {"iso-a4", 5}, {"  A 4 ", 5}, {"ISO A4 (210.00 x 297.00 MM)", 5},
        {"letter", 14}, {"ANSI-A", 14}, {"a-size", 14}, {"b-size", 16}, {"ledger", 16},
        {"A\u00a04", 5},  // a no-break space is white space too
        {"ARCH E1", 24}, {"arch e", 25}, {"", 0}, {" -_ ", 0}, {"A7", 0},
    };
    const auto rows = br::paper::paper_sizes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const br::PaperSize* p = br::paper::paper_size(c.name);
        if (c.row == 0) {
            EXPECT_EQ(p, nullptr);
        } else {
            ASSERT_NE(p, nullptr);
            // Compares addresses, not contents: the lookup has to return a pointer into the table
            // itself.
            EXPECT_EQ(p, &rows[static_cast<std::size_t>(c.row - 1)]);
        }
    }
}

TEST(PaperSize, TableRowsAndInchSizes) {
    const auto rows = br::paper::paper_sizes();
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0].name, "ISO A0 (841.00 x 1189.00 MM)");
    EXPECT_EQ(rows[24].name, "ARCH E (36.00 x 48.00 Inches)");
    const br::PaperSize* ledger = br::paper::paper_size("ledger");
    ASSERT_NE(ledger, nullptr);
    EXPECT_TRUE(ledger->inches);
    EXPECT_EQ(ledger->width_mm, 279.4);
    // Not the same double as 431.8. The comparison is exact, so the table has to hold precisely
    // this value.
    EXPECT_EQ(ledger->height_mm, 431.79999999999995);
    EXPECT_EQ(br::paper::paper_size("letter")->width_mm, 215.89999999999998);
    EXPECT_FALSE(br::paper::paper_size("A4")->inches);
}

TEST(Sheet, SizeFallbackAndOrientation) {
    // A zero page is the 8.5 x 11 inch paper.
    br::Sheet s = br::Sheet::from_paper(0, 0, kNoMargins, false, 25.4);
    // 215.9 / 25.4 = 8.5 and 279.4 / 25.4 = 11: the fallback is in millimetres and is divided by
    // the unit like a stored size.
    EXPECT_EQ(s.size, Vec2(8.5, 11));
    EXPECT_EQ(s.unit, 25.4);
    s = br::Sheet::from_paper(0, 0, kNoMargins, false, 1);
    EXPECT_EQ(s.size, Vec2(215.9, 279.4));
    s = br::Sheet::from_paper(0, 0, kNoMargins, true, 1);
    EXPECT_EQ(s.size, Vec2(279.4, 215.9));
    // The stored order of width and height does not matter, the landscape flag does.
    EXPECT_EQ(br::Sheet::from_paper(297, 210, kNoMargins, false, 1).size, Vec2(210, 297));
    EXPECT_EQ(br::Sheet::from_paper(297, 210, kNoMargins, true, 1).size, Vec2(297, 210));
    // A side is capped at 100000 mm; the other side keeps its value.
    EXPECT_EQ(br::Sheet::from_paper(210, 250000, kNoMargins, false, 1).size, Vec2(210, 100000));
    // A unit that is no positive number counts as 1.
    EXPECT_EQ(br::Sheet::from_paper(210, 297, kNoMargins, false, -3).unit, 1.0);
    EXPECT_EQ(br::Sheet::from_paper(210, 297, kNoMargins, false, 25.4).size,
              Vec2(8.267716535433072, 11.692913385826772));
}

// A negative, infinite or NaN margin counts as 0 by itself, so the valid 10 beside it still cuts
// the right edge to 200. When the margins use up a whole side (150 + 100 > 210, or 200 + 97 =
// 297), all four are dropped and the full sheet is printable.
TEST(Sheet, PrintableArea) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::array<double, 4> margins;
        Bounds2 expected;
    } cases[] = {
        {"even margins", {6.35, 6.35, 6.35, 6.35}, Bounds2::of({6.35, 6.35}, {203.65, 290.65})},
        {"bad margins count as zero", {-1, inf, 10, std::numeric_limits<double>::quiet_NaN()},
         Bounds2::of({0, 0}, {200, 297})},
        {"no room left", {150, 0, 100, 0}, Bounds2::of({0, 0}, {210, 297})},
        {"no room in height", {0, 200, 0, 97}, Bounds2::of({0, 0}, {210, 297})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(br::Sheet::from_paper(210, 297, c.margins, false, 1).printable, c.expected);
    }
    // Margins are divided by the unit like the size.
    const br::Sheet s = br::Sheet::from_paper(215.9, 279.4, {25.4, 25.4, 25.4, 50.8}, false, 25.4);
    // 8.5 x 11 inches with 1 inch at the left and 2 at the top: the area starts at x = 1 and ends
    // at y = 11 - 2 = 9.
    EXPECT_DOUBLE_EQ(s.printable.min.x, 1.0);
    EXPECT_DOUBLE_EQ(s.printable.max.y, 9.0);
}

TEST(Sheet, FromDrawing) {
    brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    d.layouts.clear();
    d.layouts.emplace_back("LAYOUT1", 1);
    // Differs from the first layout by case alone, so the lookups below can tell an exact match
    // from a loose one. Its landscape flag is not set here; the expected 420 x 297 relies on the
    // value a new layout has.
    d.layouts.emplace_back("layout1", 2);
    d.layouts.emplace_back("Sheet", 3);
    d.layouts[0].pageSetup.widthMm = 210;
    d.layouts[0].pageSetup.heightMm = 297;
    d.layouts[0].pageSetup.landscape = false;
    d.layouts[1].pageSetup.widthMm = 420;
    d.layouts[1].pageSetup.heightMm = 297;
    d.layouts[2].pageSetup.widthMm = 210;
    d.layouts[2].pageSetup.heightMm = 297;
    d.layouts[2].pageSetup.landscape = false;

    // MEASUREMENT missing or 0: inches.
    EXPECT_EQ(br::paper::paper_unit_mm(d), 25.4);
    auto s = br::paper::sheet(d, "sheet");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->size, Vec2(8.267716535433072, 11.692913385826772));
    EXPECT_EQ(s->unit, 25.4);
    d.header.set_i64("MEASUREMENT", 1);
    EXPECT_EQ(br::paper::paper_unit_mm(d), 1.0);
    d.header.set_str("MEASUREMENT", " 1 ");
    EXPECT_EQ(br::paper::paper_unit_mm(d), 1.0);
    // The exact name first, then ignoring case.
    EXPECT_EQ(br::paper::sheet(d, "layout1")->size, Vec2(420, 297));
    EXPECT_EQ(br::paper::sheet(d, "LAYOUT1")->size, Vec2(210, 297));
    // Neither spelling matches exactly, so the first layout in list order that matches without
    // case wins.
    EXPECT_EQ(br::paper::sheet(d, "Layout1")->size, Vec2(210, 297));
    EXPECT_FALSE(br::paper::sheet(d, "Layout9"));
}

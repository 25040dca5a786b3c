#include "render/table.hpp"

#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "render/tests/composite_scene.hpp"
#include "render/tests/kit.hpp"

namespace br = brivok_render;
using namespace brivok_render::test;
using br::PrimKind;
namespace tb = brivok_render::table;
using brivok_doc::tables::TableStyle;
using brivok_doc::tables::cellstyle::CellStyle;

namespace {

// A table of equal cells; with_cells off leaves the cell lists empty (cells may be missing).
be::Table grid(std::size_t rows, std::size_t cols, double size = 1.0, bool with_cells = true) {
    be::Table t;
    t.colWidths.assign(cols, size);
    t.rowHeights.assign(rows, size);
    if (with_cells) t.cells.assign(rows, std::vector<be::TableCell>(cols));
    return t;
}

// The spec'd marking, cell by cell: every cell of every merge rectangle except its source.
std::vector<std::vector<bool>> covered_reference(const be::Table& t) {
    const std::size_t rows = t.rowHeights.size();
    const std::size_t cols = t.colWidths.size();
    std::vector<std::vector<bool>> out(rows, std::vector<bool>(cols, false));
    for (std::size_t r = 0; r < rows && r < t.cells.size(); ++r) {
        for (std::size_t c = 0; c < cols && c < t.cells[r].size(); ++c) {
            const auto& m = t.cells[r][c].merged;
            if (!m) continue;
            const std::size_t r1 = std::min<std::size_t>(r + std::max(m->first, 1u), rows);
            const std::size_t c1 = std::min<std::size_t>(c + std::max(m->second, 1u), cols);
            for (std::size_t i = r; i < r1; ++i)
                for (std::size_t j = c; j < c1; ++j)
                    if (i != r || j != c) out[i][j] = true;
        }
    }
    return out;
}

}  // namespace

TEST(Table, StyleLookup) {
    Scene s;
    TableStyle mine;
    mine.name = "Mine";
    mine.textHeight = 0.5;
    s.drawing.table_styles.push_back(mine);
    be::Table t;
    t.style = "MINE";
    EXPECT_EQ(tb::table_style_of(s.drawing, t).textHeight, 0.5);
    t.style = "missing";
    const TableStyle fallback = tb::table_style_of(s.drawing, t);
    EXPECT_EQ(fallback.name, "Standard");
    EXPECT_EQ(fallback.textHeight, 0.18);
    EXPECT_EQ(fallback.margin, 0.06);
    EXPECT_TRUE(fallback.title && fallback.header);
}

TEST(Table, PlainGrid) {
    Scene s;
    be::Table t = grid(2, 2, 2.0);
    t.insert = {10, 20, 0};
    t.cells[0][0].text = "a";
    t.cells[1][1].text = "  ";  // blanks are still text
    tb::TableGeom g = tb::layout(s.drawing, t);
    ASSERT_EQ(g.lines.size(), 6u);
    EXPECT_EQ(g.lines[0].from, Vec2(10, 20));
    EXPECT_EQ(g.lines[0].to, Vec2(14, 20));
    EXPECT_EQ(g.lines[3].from, Vec2(10, 20));
    EXPECT_EQ(g.lines[3].to, Vec2(10, 16));
    for (const tb::TableLine& l : g.lines) {
        EXPECT_EQ(l.color, Color::by_block());
        EXPECT_EQ(l.lineweight, be::Lineweight::by_block());
    }
    EXPECT_TRUE(g.fills.empty());
    ASSERT_EQ(g.texts.size(), 2u);
    expect_near(g.texts[0].pos, Vec2(10.06, 19));  // middle left, one margin in
    EXPECT_EQ(g.texts[0].attach, 4);
    EXPECT_EQ(g.texts[0].height, 0.18);
    EXPECT_EQ(std::pair(g.texts[1].row, g.texts[1].col), std::pair(1u, 1u));

    // A table text height twice the style's doubles heights and margins.
    t.textHeight = 0.36;
    g = tb::layout(s.drawing, t);
    expect_near(g.texts[0].pos, Vec2(10.12, 19));
    EXPECT_EQ(g.texts[0].height, 0.36);

    // Nothing for an empty table; a width that is not finite counts 0.
    EXPECT_TRUE(tb::layout(s.drawing, grid(0, 3)).lines.empty());
    EXPECT_TRUE(tb::layout(s.drawing, grid(3, 0)).lines.empty());
    EXPECT_EQ(tb::edges({1, std::numeric_limits<double>::infinity(), -2, 3}, 4),
              (std::vector<double>{0, 1, 1, -1, 2}));
    EXPECT_EQ(tb::edges({1}, 3), (std::vector<double>{0, 1, 1, 1}));
}

TEST(Table, TitleAndHeaderRows) {
    Scene s;
    be::Table t = grid(3, 1, 2.0);
    for (auto& row : t.cells) row[0].text = std::string(1, 'x');
    struct Case {
        bool title, header;
        std::vector<std::uint8_t> attach;
        std::vector<double> height;
    };
    const double d = 0.18;
    for (const Case& c : {Case{true, true, {5, 5, 4}, {d * 1.4, d, d}}, Case{true, false, {5, 4, 4}, {d * 1.4, d, d}},
                          Case{false, true, {5, 4, 4}, {d, d, d}}}) {
        SCOPED_TRACE(testing::Message() << c.title << c.header);
        t.title = c.title;
        t.header = c.header;
        const tb::TableGeom g = tb::layout(s.drawing, t);
        ASSERT_EQ(g.texts.size(), 3u);
        for (std::size_t r = 0; r < 3; ++r) {
            EXPECT_EQ(g.texts[r].attach, c.attach[r]);
            EXPECT_NEAR(g.texts[r].height, c.height[r], 1e-12);
        }
    }
}

TEST(Table, MergedCells) {
    Scene s;
    TableStyle filled;
    CellStyle data;
    data.fill = Color::index(2);
    filled.set_cell_style(data);
    s.drawing.table_styles.clear();
    s.drawing.table_styles.push_back(filled);

    be::Table t = grid(3, 3);
    t.cells[0][0].merged = std::pair(2u, 2u);
    t.cells[0][0].text = "m";
    t.cells[1][1].text = "hidden";
    const auto covered = tb::table_covered(t);
    std::size_t n = 0;
    for (const auto& row : covered)
        for (bool b : row) n += b ? 1 : 0;
    EXPECT_EQ(n, 3u);
    EXPECT_TRUE(covered[1][1]);

    const tb::TableGeom g = tb::layout(s.drawing, t);
    ASSERT_EQ(g.fills.size(), 6u);  // the merge, then the five free cells
    EXPECT_EQ(g.fills[0].corners[0], Vec2(0, -2));
    EXPECT_EQ(g.fills[0].corners[2], Vec2(2, 0));
    ASSERT_EQ(g.texts.size(), 1u);
    EXPECT_EQ(g.texts[0].pos, Vec2(0.06, -1));
    // No line crosses the merged cell's inside.
    for (const tb::TableLine& l : g.lines) {
        const Vec2 mid = (l.from + l.to) * 0.5;
        EXPECT_FALSE(mid.x > 0.01 && mid.x < 1.99 && mid.y < -0.01 && mid.y > -1.99) << mid.x << "," << mid.y;
    }
    // Cut at the table's edge.
    be::Table edge = grid(2, 2);
    edge.cells[1][1].merged = std::pair(5u, 5u);
    EXPECT_EQ(tb::table_covered(edge), (std::vector<std::vector<bool>>{{false, false}, {false, false}}));
}

TEST(Table, CoveredMatchesTheCellByCellMarking) {
    const brivok_doc::Drawing bare = brivok_doc::Drawing::bare();
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        const std::size_t rows = 1 + rng() % 7;
        const std::size_t cols = 1 + rng() % 7;
        be::Table t = grid(rows, cols);
        for (auto& row : t.cells) row.resize(rng() % (cols + 2));
        for (auto& row : t.cells)
            for (auto& cell : row)
                if (rng() % 3 == 0) cell.merged = std::pair(std::uint32_t(rng() % 5), std::uint32_t(rng() % 5));
        ASSERT_EQ(tb::table_covered(t), covered_reference(t)) << round;
        (void)tb::layout(bare, t);  // owners of overlapping merges
    }
}

TEST(Table, SizeLimits) {
    Scene s;
    const be::Table huge = grid(1001, 1000, 1.0, false);
    EXPECT_EQ(tb::layout(s.drawing, huge).lines.size(), 4u);
    EXPECT_EQ(tb::table_covered(huge).size(), 1001u);
    EXPECT_TRUE(tb::table_covered(huge)[0].empty());
    const tb::TableGeom wide = tb::layout(s.drawing, grid(1, 10'001));
    EXPECT_EQ(wide.lines.size(), 2u + 10'001u);

    // Every cell claiming the whole table: marked in time proportional to the cells (cell by
    // cell that would be 6e10 marks).
    be::Table all = grid(500, 500);
    for (auto& row : all.cells)
        for (auto& cell : row) cell.merged = std::pair(500u, 500u);
    const auto covered = tb::table_covered(all);
    EXPECT_FALSE(covered[0][0]);
    EXPECT_TRUE(covered[0][1]);
    EXPECT_TRUE(covered[499][499]);
    EXPECT_EQ(tb::layout(s.drawing, all).lines.size(), 4u);
}

TEST(Table, BrokenTables) {
    Scene s;
    be::Table t = grid(6, 2);
    for (std::size_t r = 0; r < 6; ++r) t.cells[r][0].text = "r";
    t.breaks = brivok_doc::tables::tablebreak::TableBreak{};
    t.breaks->enabled = true;
    t.breaks->height = 3;
    t.breaks->repeatTop = false;
    t.breaks->spacing = 1;
    const auto parts = t.parts();
    ASSERT_EQ(parts.size(), 2u);
    const tb::TableGeom g = tb::table_geometry(s.drawing, t);
    ASSERT_EQ(g.texts.size(), 6u);
    EXPECT_EQ(g.texts[3].row, 3u);
    EXPECT_EQ(g.texts[3].pos.x, parts[1].origin.x + 0.06);
    EXPECT_EQ(g.texts[3].pos.y, parts[1].origin.y - 0.5);

    // The cell limit counts the parts together.
    be::Table big = grid(1500, 1000, 1.0, false);
    big.breaks = t.breaks;
    big.breaks->height = 800;
    ASSERT_EQ(big.parts().size(), 2u);
    const tb::TableGeom outline = tb::table_geometry(s.drawing, big);
    EXPECT_EQ(outline.lines.size(), 8u);
    EXPECT_TRUE(outline.texts.empty());
}

TEST(Table, DrawingPensAndSwitches) {
    Scene s;
    TableStyle styled;
    CellStyle data;
    data.borders.top.lineweight = be::Lineweight::default_weight();
    data.borders.top.color = Color::index(1);
    data.borders.bottom.lineweight = be::Lineweight::mm100(50);
    data.textColor = Color::index(5);
    data.fill = Color::index(7);
    styled.set_cell_style(data);
    s.drawing.table_styles.clear();
    s.drawing.table_styles.push_back(styled);
    be::Table t = grid(1, 1);
    t.cells[0][0].text = "l";
    be::Entity e = make(t);
    e.common.lineweight = be::Lineweight::mm100(30);

    auto widths = [&](const br::DisplayList& l) {
        std::vector<float> w;
        for (const br::DPrim& p : l.prims)
            if (p.kind == PrimKind::Polyline && !(p.b == 255 && p.r == 0)) w.push_back(p.width);
        return w;
    };
    s.options.lineweights = true;
    br::DisplayList l = s.draw(e);
    ASSERT_EQ(l.prims[0].kind, PrimKind::Triangles);
    EXPECT_EQ(l.prims[0].contrast, 1);
    EXPECT_EQ(l.prims[1].r, 255);  // the red top border
    // Top at the default 0.25, bottom 0.5, the ByBlock sides the entity's 0.3.
    EXPECT_EQ(widths(l), (std::vector<float>{0.25f, 0.5f, 0.3f, 0.3f}));
    EXPECT_EQ(l.prims.back().b, 255);  // the blue text
    s.drawing.header.set_i64("LWDEFAULT", 500);
    EXPECT_EQ(widths(s.draw(e))[0], 0.25f);
    s.drawing.header.set_i64("LWDEFAULT", 9);
    EXPECT_EQ(widths(s.draw(e))[0], 0.09f);

    // The lineweight switch holds for table lines too; fill and text switches drop their parts.
    s.options.lineweights = false;
    s.options.fill = false;
    s.options.text = false;
    l = s.draw(e);
    EXPECT_EQ(widths(l), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(l.prims.size(), 4u);
}

// A cell text of several lines stands in lines, one below the other, the block aligned as one
// line of the cell's alignment is; drawn as one line its characters ran together.
TEST(Table, TextLinesStandOneBelowTheOther) {
    Scene s;
    TableStyle styled;
    CellStyle data;
    data.textColor = Color::index(5);
    data.textHeight = 1.0;
    data.marginH = 0.5;
    styled.set_cell_style(data);
    s.drawing.table_styles.clear();
    s.drawing.table_styles.push_back(styled);
    // The box of the blue text of one cell 20 wide and 10 high.
    auto text_box = [&](std::string_view text, std::uint8_t align) {
        s.drawing.table_styles[0].cellStyles.front().align = align;
        be::Table t = grid(1, 1, 20.0);
        t.rowHeights = {10.0};
        t.textHeight = styled.textHeight;  // the cell style's height as it is
        t.cells[0][0].text = std::string(text);
        const br::DisplayList l = s.draw(make(t));
        br::Bounds2 box;
        for (const br::DPrim& p : l.prims) {
            if (p.b != 255 || p.r != 0) continue;
            for (const Vec2& v : l.vertices_of(p)) box.add(v);
        }
        return box;
    };
    const double pitch = 5.0 / 3.0;
    for (std::uint8_t align : {1, 4, 7}) {
        SCOPED_TRACE(int(align));
        const br::Bounds2 one = text_box("E", align);
        for (std::string_view breaks : {"\n", "\r\n", "\r"}) {
            const br::Bounds2 two = text_box(std::string("E") + std::string(breaks) + "E", align);
            // As wide as one line, and one pitch taller.
            EXPECT_NEAR(two.max.x - two.min.x, one.max.x - one.min.x, 1e-9);
            EXPECT_NEAR((two.max.y - two.min.y) - (one.max.y - one.min.y), pitch, 1e-9);
            // Top: the first line where one line stands; bottom: the last; middle: centred.
            const double shift = align == 1 ? 0.0 : align == 4 ? pitch / 2 : pitch;
            EXPECT_NEAR(two.max.y, one.max.y + shift, 1e-9);
        }
    }
}

// Reshaping tables: inserting and deleting rows and columns, merging and unmerging cells.
#include <optional>

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/table/table.hpp"
#include "engine/cmd/table/tests/formula_support.hpp"
#include "engine/cmd/table/tests/table_support.hpp"
#include "engine/session.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::tables;
namespace tables = brivok_engine::cmd::tables;
namespace ent = brivok_doc::entity;

namespace {

struct Fixture {
    Session s = Session::create();
    Handle h;
    explicit Fixture(const Table& t) : h(*s.add_entity(ent::EntityKind(t))) {}
    const Table& t() const { return table_at(s, h); }
    // Runs the command on the table; true when it succeeded.
    bool run(std::string_view id, Json params) {
        params["handle"] = h.hex();
        auto r = s.execute(id, params);
        EXPECT_TRUE(r) << id << params.dump() << (r ? "" : r.error().text());
        return r.has_value();
    }
    // Runs a command that must fail and leave the drawing as it was; its message.
    std::string fail(std::string_view id, Json params) {
        params["handle"] = h.hex();
        const auto before = *s.doc();
        auto r = s.execute(id, params);
        EXPECT_FALSE(r) << id << params.dump();
        EXPECT_EQ(*s.doc(), before) << id << params.dump();
        return r ? std::string() : r.error().text();
    }
    std::vector<std::vector<std::string>> texts() const { return test::tables::texts(t()); }
};

Table rows_of(std::size_t n) {
    std::vector<std::vector<std::string>> g;
    for (std::size_t i = 0; i < n; ++i) g.push_back({std::to_string(i), ""});
    Table t = grid(g);
    for (std::size_t i = 0; i < n; ++i) t.rowHeights[i] = 1.0 + static_cast<double>(i);
    return t;
}

}  // namespace

TEST(TableRows, InsertPositionsAndSizes) {
    struct Case {
        const char* params;
        std::size_t at;
        double height;
    };
    // Positions beyond the last row append; without a height the row takes the last row's
    // height wherever it goes.
    for (const Case& c : std::initializer_list<Case>{{R"({"row":99})", 5, 5.0},
                                                     {R"({})", 5, 5.0},
                                                     {R"({"row":0})", 0, 5.0},
                                                     {R"({"row":1,"height":2})", 1, 2.0},
                                                     {R"({"row":1,"height":0.25})", 1, 0.25}}) {
        Fixture f(rows_of(5));
        ASSERT_TRUE(f.run("table.insertrow", Json::parse(c.params)));
        ASSERT_EQ(f.t().rowHeights.size(), 6u) << c.params;
        ASSERT_EQ(f.t().cells.size(), 6u);
        EXPECT_EQ(f.t().rowHeights[c.at], c.height) << c.params;
        EXPECT_EQ(f.t().cells[c.at], (std::vector<ent::TableCell>(2))) << c.params;
    }
    // A position or a height given but unusable is refused, and the table stays as it was.
    for (const char* bad : {R"({"row":-1})", R"({"row":2.5})", R"({"row":"3"})"}) {
        Fixture f(rows_of(5));
        EXPECT_EQ(f.fail("table.insertrow", Json::parse(bad)),
                  "invalid parameters for `table.insertrow`: `row` must be a whole number, 0 or more")
            << bad;
    }
    for (const char* bad : {R"({"row":0,"height":0})", R"({"row":0,"height":-2})", R"({"row":0,"height":"2"})"}) {
        Fixture f(rows_of(5));
        EXPECT_EQ(f.fail("table.insertrow", Json::parse(bad)),
                  "invalid parameters for `table.insertrow`: `height` must be positive")
            << bad;
    }
    // Into a table with columns but no rows, and a column into one with no columns.
    Table empty;
    empty.colWidths = {1, 1};
    Fixture f(empty);
    ASSERT_TRUE(f.run("table.insertrow", Json::object()));
    EXPECT_DOUBLE_EQ(f.t().rowHeights.at(0), 0.3);
    EXPECT_EQ(f.t().cells.at(0).size(), 2u);
    Table no_cols;
    no_cols.rowHeights = {1};
    Fixture g(no_cols);
    ASSERT_TRUE(g.run("table.insertcol", Json::object()));
    EXPECT_EQ(g.t().colWidths, (std::vector<double>{2.5}));
    ASSERT_TRUE(g.run("table.insertcol", Json{{"col", 0}, {"width", 4}}));
    EXPECT_EQ(g.t().colWidths, (std::vector<double>{4, 2.5}));
}

TEST(TableRows, MergedBlocksFollowInserts) {
    struct Case {
        std::size_t at;
        tables::Block block;
    };
    // A block anchored at (2, 0) spanning 3 rows and 2 columns.
    for (const Case& c : std::initializer_list<Case>{{2, {3, 0, 3, 2}}, {3, {2, 0, 4, 2}}, {4, {2, 0, 4, 2}}, {5, {2, 0, 3, 2}}}) {
        Table t = rows_of(6);
        t.cells[2][0].merged = std::pair{3u, 2u};
        Fixture f(t);
        ASSERT_TRUE(f.run("table.insertrow", Json{{"row", c.at}}));
        EXPECT_EQ(tables::anchors(f.t()), (std::vector<tables::Block>{c.block})) << c.at;
    }
    for (const Case& c : std::initializer_list<Case>{{0, {0, 1, 2, 2}}, {1, {0, 0, 2, 3}}, {2, {0, 0, 2, 2}}}) {
        Table t = grid({{"a", "b", "c"}, {"d", "e", "f"}});
        t.cells[0][0].merged = std::pair{2u, 2u};
        Fixture f(t);
        ASSERT_TRUE(f.run("table.insertcol", Json{{"col", c.at}}));
        EXPECT_EQ(tables::anchors(f.t()), (std::vector<tables::Block>{c.block})) << c.at;
        EXPECT_EQ(f.t().cells[1][c.at].text, "");
    }
    // A title across the table spans a column added at either edge, or inside; a block of the
    // first row of a table without a title follows the rule above.
    for (const std::size_t at : {0u, 1u, 3u}) {
        for (const bool title : {true, false}) {
            Table t = grid({{"T", "", ""}, {"d", "e", "f"}});
            t.cells[0][0].merged = std::pair{1u, 3u};
            t.title = title;
            Fixture f(t);
            ASSERT_TRUE(f.run("table.insertcol", Json{{"col", at}}));
            const tables::Block across{0, 0, 1, 4};
            const tables::Block moved = at == 0 ? tables::Block{0, 1, 1, 3} : at == 3 ? tables::Block{0, 0, 1, 3} : across;
            EXPECT_EQ(tables::anchors(f.t()), (std::vector<tables::Block>{title ? across : moved})) << at << title;
            EXPECT_EQ(f.t().cells[0][0].text, title || at != 0 ? "T" : "");
        }
    }
    // A one-column table's title holds no merge, and spans the new column all the same.
    for (const std::size_t at : {0u, 1u}) {
        Table t = grid({{"T"}, {"d"}});
        t.title = true;
        Fixture f(t);
        ASSERT_TRUE(f.run("table.insertcol", Json{{"col", at}}));
        EXPECT_EQ(tables::anchors(f.t()), (std::vector<tables::Block>{{0, 0, 1, 2}})) << at;
        EXPECT_EQ(f.t().cells[0][0].text, "T") << at;
    }
}

TEST(TableRows, RowStylesAndTitle) {
    Table t = rows_of(6);
    t.rowStyles = {"Title", "", "Data"};
    t.title = true;
    {
        Fixture f(t);
        ASSERT_TRUE(f.run("table.insertrow", Json{{"row", 1}}));
        EXPECT_EQ(f.t().rowStyles, (std::vector<std::string>{"Title", "", "", "Data"}));
        ASSERT_TRUE(f.run("table.insertrow", Json{{"row", 5}}));
        EXPECT_EQ(f.t().rowStyles.size(), 4u);
        // Inserting at the top makes the new row the title row.
        ASSERT_TRUE(f.run("table.insertrow", Json{{"row", 0}}));
        EXPECT_TRUE(f.t().title);
        EXPECT_EQ(f.t().cells[1][0].text, "0");
        // Deleting the first row turns the title off; other deletes leave it.
        ASSERT_TRUE(f.run("table.deleterow", Json{{"row", 2}}));
        EXPECT_EQ(f.t().rowStyles, (std::vector<std::string>{"", "Title", "", "Data"}));
        EXPECT_TRUE(f.t().title);
        ASSERT_TRUE(f.run("table.deleterow", Json{{"row", 0}}));
        EXPECT_FALSE(f.t().title);
        EXPECT_EQ(f.t().rowStyles, (std::vector<std::string>{"Title", "", "Data"}));
        ASSERT_TRUE(f.run("table.deleterow", Json{{"row", 6}}));
        EXPECT_EQ(f.t().rowStyles.size(), 3u);
        EXPECT_EQ(f.t().rowHeights, (std::vector<double>{1, 2, 3, 4, 6, 5}));
    }
}

TEST(TableRows, DeletingAHeadingRowEndsItsRole) {
    // The first data row does not become the header (styled, skipped by default ranges and
    // repeated atop every part of a broken table) when the header row is deleted.
    struct Case {
        bool title, header;
        std::size_t row;
        bool title_after, header_after;
    };
    const Case cases[] = {
        {true, true, 0, false, true},  // the header row moves up and keeps its role
        {true, true, 1, true, false},  {false, true, 0, false, false},
        {true, true, 2, true, true},   {false, true, 1, false, true},
    };
    for (const Case& c : cases) {
        Table t = rows_of(5);
        t.title = c.title;
        t.header = c.header;
        Fixture f(t);
        ASSERT_TRUE(f.run("table.deleterow", Json{{"row", c.row}}));
        EXPECT_EQ(f.t().title, c.title_after) << c.title << c.header << c.row;
        EXPECT_EQ(f.t().header, c.header_after) << c.title << c.header << c.row;
    }
}

TEST(TableRows, DeletingKeepsMergedTextAndShiftsFormulas) {
    // Deleting the anchor row of a 3-row block: the row below becomes the anchor with its text.
    Table t = grid({{"m", "x"}, {"covered", "y"}, {"", "z"}, {"=A3", "=Sum(A1:A3)"}});
    t.cells[0][0].merged = std::pair{3u, 1u};
    t.cells[0][0].style = "Gone";
    Fixture f(t);
    ASSERT_TRUE(f.run("table.deleterow", Json{{"row", 0}}));
    EXPECT_EQ(tables::anchors(f.t()), (std::vector<tables::Block>{{0, 0, 2, 1}}));
    EXPECT_EQ(f.t().cells[0][0].text, "m");
    EXPECT_EQ(f.t().cells[0][0].style, "");
    EXPECT_EQ(f.t().cells[2][0].formula, "=A2");
    EXPECT_EQ(f.t().cells[2][1].formula, "=Sum(A1:A2)");
    // The second row of a 2-row block: the merge goes.
    ASSERT_TRUE(f.run("table.deleterow", Json{{"row", 1}}));
    EXPECT_TRUE(tables::anchors(f.t()).empty());
    EXPECT_EQ(f.t().cells[1][0].formula, "=#REF");

    // The same across: deleting the anchor column of a 1x3 block.
    Table w = grid({{"m", "", ""}, {"a", "b", "=C1"}});
    w.cells[0][0].merged = std::pair{1u, 3u};
    Fixture g(w);
    ASSERT_TRUE(g.run("table.deletecol", Json{{"col", 0}}));
    EXPECT_EQ(tables::anchors(g.t()), (std::vector<tables::Block>{{0, 0, 1, 2}}));
    EXPECT_EQ(g.texts()[0], (std::vector<std::string>{"m", ""}));
    EXPECT_EQ(g.t().cells[1][0].text, "b");
    EXPECT_EQ(g.t().cells[1][1].formula, "=B1");
    EXPECT_EQ(g.t().colWidths.size(), 2u);
}

TEST(TableRows, DeletingAnAnchorHandsOnItsFormula) {
    // A merged total losing its anchor's row or column stays a total of the cells it reads, and
    // a formula hidden under the block does not take the place of a merged label.
    struct Case {
        const char* id;
        const char* key;
        std::vector<std::vector<std::string>> cells;
        std::pair<std::uint32_t, std::uint32_t> span;
        std::size_t at;  // the row or column deleted: the anchor's
        std::size_t row, col;  // the new anchor, after the deletion
        std::optional<std::string> formula;
        std::string text;  // after the first value changed to 100
    };
    const Case cases[] = {
        {"table.deleterow", "row", {{"1", ""}, {"2", ""}, {"=Sum(A1:A2)", ""}, {"", ""}}, {2, 1}, 2, 2, 0,
         "=Sum(A1:A2)", "102"},
        {"table.deletecol", "col", {{"1", "2", "=Sum(A1:B1)", ""}}, {1, 2}, 2, 0, 2, "=Sum(A1:B1)", "102"},
        {"table.deleterow", "row", {{"1", ""}, {"Total", ""}, {"=A1*2", ""}, {"", ""}}, {3, 1}, 1, 1, 0,
         std::nullopt, "Total"},
        {"table.deletecol", "col", {{"1", "Total", "=A1*2"}}, {1, 2}, 1, 0, 1, std::nullopt, "Total"},
    };
    for (const Case& c : cases) {
        Table t = grid(c.cells);
        const std::size_t r0 = c.key == std::string_view("row") ? c.at : 0;
        const std::size_t c0 = c.key == std::string_view("row") ? 0 : c.at;
        t.cells[r0][c0].merged = c.span;
        Fixture f(t);
        ASSERT_TRUE(f.run(c.id, Json{{c.key, c.at}}));
        ASSERT_TRUE(f.run("table.set", Json{{"row", 0}, {"col", 0}, {"text", "100"}}));
        const auto& cell = f.t().cells[c.row][c.col];
        EXPECT_EQ(cell.formula, c.formula) << c.id << " " << c.text;
        EXPECT_EQ(cell.text, c.text) << c.id;
    }
}

TEST(TableRows, DeleteRowRewritesReferencesAndRecalculates) {
    Fixture f(grid({{"1"}, {"2"}, {"3"}, {"=A3*10"}}));
    ASSERT_TRUE(f.run("table.recalc", Json::object()));
    EXPECT_EQ(f.t().cells[3][0].text, "30");
    ASSERT_TRUE(f.run("table.deleterow", Json{{"row", 1}}));
    EXPECT_EQ(f.t().cells[2][0].formula, "=A2*10");
    EXPECT_EQ(f.t().cells[2][0].text, "30");
    ASSERT_TRUE(f.run("table.insertrow", Json{{"row", 0}}));
    EXPECT_EQ(f.t().cells[3][0].formula, "=A3*10");
    ASSERT_TRUE(f.run("table.insertcol", Json{{"col", 0}}));
    EXPECT_EQ(f.t().cells[3][1].formula, "=B3*10");
}

TEST(TableRows, Refusals) {
    Fixture one(grid({{"a"}}));
    EXPECT_EQ(one.fail("table.deleterow", Json{{"row", 0}}),
              "invalid parameters for `table.deleterow`: no such row (a table keeps at least one row)");
    EXPECT_EQ(one.fail("table.deletecol", Json{{"col", 0}}),
              "invalid parameters for `table.deletecol`: no such column (a table keeps at least one column)");
    Fixture two(grid({{"a", "b"}, {"c", "d"}}));
    EXPECT_EQ(two.fail("table.deleterow", Json{{"row", 2}}),
              "invalid parameters for `table.deleterow`: no such row (a table keeps at least one row)");
    EXPECT_EQ(two.fail("table.deleterow", Json{{"row", -1}}), "invalid parameters for `table.deleterow`: `row` is required");
    EXPECT_EQ(two.fail("table.deletecol", Json::object()), "invalid parameters for `table.deletecol`: `col` is required");

    Table full = grid({{"a"}});
    full.rowHeights.assign(tables::kMaxRows, 0.5);
    full.colWidths.assign(tables::kMaxCols, 1.0);
    Fixture big(full);
    EXPECT_EQ(big.fail("table.insertrow", Json::object()), "invalid parameters for `table.insertrow`: too many rows");
    EXPECT_EQ(big.fail("table.insertcol", Json::object()), "invalid parameters for `table.insertcol`: too many columns");
    ASSERT_TRUE(big.run("table.deleterow", Json{{"row", 5}}));
    EXPECT_EQ(big.t().rowHeights.size(), tables::kMaxRows - 1);

    // The table is found before the command reads its own parameters.
    Session s = Session::create();
    s.add_entity(ent::EntityKind(grid({{"a"}, {"b"}})));
    const auto r = s.execute("table.deleterow", Json::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(),
              "invalid parameters for `table.deleterow`: `handle` of a table is required");
}

TEST(TableMerge, GathersTextsAndReplacesOverlappingBlocks) {
    Fixture f(grid({{"a", "", "x"}, {"b", "c", "y"}, {"p", "q", "r"}}));
    ASSERT_TRUE(f.run("table.merge", Json{{"row", 0}, {"col", 0}, {"rows", 2}, {"cols", 2}}));
    EXPECT_EQ(f.texts(), (std::vector<std::vector<std::string>>{{"a b c", "", "x"}, {"", "", "y"}, {"p", "q", "r"}}));
    EXPECT_EQ(tables::anchors(f.t()), (std::vector<tables::Block>{{0, 0, 2, 2}}));
    // Again: only the anchor's text is gathered.
    ASSERT_TRUE(f.run("table.merge", Json{{"row", 0}, {"col", 0}, {"rows", 2}, {"cols", 2}}));
    EXPECT_EQ(f.t().cells[0][0].text, "a b c");
    // A block touching the edge stays; one sharing a single cell goes, wherever its anchor is.
    ASSERT_TRUE(f.run("table.merge", Json{{"row", 2}, {"col", 0}, {"rows", 1}, {"cols", 2}}));
    EXPECT_EQ(tables::anchors(f.t()), (std::vector<tables::Block>{{0, 0, 2, 2}, {2, 0, 1, 2}}));
    EXPECT_EQ(f.t().cells[2][0].text, "p q");
    ASSERT_TRUE(f.run("table.merge", Json{{"row", 1}, {"col", 1}, {"rows", 9}, {"cols", 9}}));
    EXPECT_EQ(tables::anchors(f.t()), (std::vector<tables::Block>{{1, 1, 2, 2}}));
    EXPECT_EQ(f.texts(), (std::vector<std::vector<std::string>>{{"a b c", "", "x"}, {"", "y r", ""}, {"p q", "", ""}}));
    // Unmerging a covered cell dissolves the block; an ordinary cell changes nothing.
    ASSERT_TRUE(f.run("table.unmerge", Json{{"row", 0}, {"col", 0}}));
    EXPECT_EQ(tables::anchors(f.t()).size(), 1u);
    ASSERT_TRUE(f.run("table.unmerge", Json{{"row", 2}, {"col", 2}}));
    EXPECT_TRUE(tables::anchors(f.t()).empty());
    EXPECT_EQ(f.t().cells[1][1].text, "y r");
}

TEST(TableMerge, FormulaAnchorKeepsTheCoveredTexts) {
    Fixture f(grid({{"=B2+1", "keep"}, {"me", "2"}}));
    ASSERT_TRUE(f.run("table.merge", Json{{"row", 0}, {"col", 0}, {"rows", 2}, {"cols", 2}}));
    EXPECT_EQ(f.texts(), (std::vector<std::vector<std::string>>{{"3", "keep"}, {"me", "2"}}));
    EXPECT_EQ(f.t().cells[0][0].formula, "=B2+1");
}

// A covered formula keeps its value to itself: gathered into the anchor, that copy of the value
// stayed as it was while the cells it was computed from changed.
TEST(TableMerge, CoveredFormulasKeepTheirValues) {
    Fixture f(grid({{"Total", "=A2*2"}, {"2", ""}}));
    ASSERT_TRUE(f.run("table.recalc", Json::object()));
    ASSERT_TRUE(f.run("table.merge", Json{{"row", 0}, {"col", 0}, {"cols", 2}}));
    ASSERT_TRUE(f.run("table.set", Json{{"row", 1}, {"col", 0}, {"text", "5"}}));
    EXPECT_EQ(f.texts(), (std::vector<std::vector<std::string>>{{"Total", "10"}, {"5", ""}}));
    EXPECT_EQ(f.t().cells[0][1].formula, "=A2*2");
}

TEST(TableMerge, SizesAndRefusals) {
    Table t = grid(std::vector<std::vector<std::string>>(6, std::vector<std::string>(5)));
    Fixture f(t);
    for (const char* sizes : {R"({"rows":0,"cols":0})", R"({})", R"({"rows":1})"}) {
        Json p = Json::parse(sizes);
        p["row"] = 1;
        p["col"] = 1;
        EXPECT_EQ(f.fail("table.merge", p), "invalid parameters for `table.merge`: merge at least two cells (`rows` / `cols`)")
            << sizes;
    }
    // Spans given but unusable are refused.
    EXPECT_EQ(f.fail("table.merge", Json{{"row", 1}, {"col", 1}, {"rows", -2}, {"cols", 2}}),
              "invalid parameters for `table.merge`: `rows` must be a whole number, 0 or more");
    EXPECT_EQ(f.fail("table.merge", Json{{"row", 1}, {"col", 1}, {"rows", 2}, {"cols", 1.5}}),
              "invalid parameters for `table.merge`: `cols` must be a whole number, 0 or more");
    EXPECT_EQ(f.fail("table.merge", Json{{"row", 5}, {"col", 4}, {"rows", 3}, {"cols", 2}}),
              "invalid parameters for `table.merge`: merge at least two cells (`rows` / `cols`)");
    ASSERT_TRUE(f.run("table.merge", Json{{"row", 4}, {"col", 3}, {"rows", 3}, {"cols", 2}}));
    EXPECT_EQ(tables::anchors(f.t()), (std::vector<tables::Block>{{4, 3, 2, 2}}));
    EXPECT_EQ(f.fail("table.unmerge", Json{{"row", 6}, {"col", 0}}),
              "invalid parameters for `table.unmerge`: cell (6, 0) is outside the 6\u00d75 table");
    EXPECT_EQ(f.fail("table.merge", Json{{"col", 0}}), "invalid parameters for `table.merge`: `row` is required");
}

TEST(TableCellStyle, CellsAndRows) {
    Table t = rows_of(5);
    t.cells[2][0].style = "Data";
    Fixture f(t);
    ASSERT_TRUE(f.run("table.cellstyle", Json{{"style", " Header "}, {"row", 2}}));
    EXPECT_EQ(f.t().rowStyles, (std::vector<std::string>{"", "", "Header"}));
    EXPECT_EQ(f.t().cells[2][0].style, "");
    ASSERT_TRUE(f.run("table.cellstyle", Json{{"style", " "}, {"row", 2}}));
    EXPECT_TRUE(f.t().rowStyles.empty());
    // A block of cells, cut at the table's edge; `cols` 0 counts 1.
    ASSERT_TRUE(f.run("table.cellstyle", Json{{"style", "title"}, {"row", 3}, {"col", 1}, {"cols", 0}, {"rows", 1000}}));
    EXPECT_EQ(f.t().cells[3][1].style, "title");
    EXPECT_EQ(f.t().cells[4][1].style, "title");
    EXPECT_EQ(f.t().cells[3][0].style, "");
    EXPECT_TRUE(f.t().rowStyles.empty());

    struct Case {
        Json params;
        const char* message;
    };
    for (const Case& c : std::initializer_list<Case>{
             {Json{{"row", 0}}, "`style` (cell style name) is required"},
             {Json{{"style", 3}}, "`style` must be a cell style name"},
             // Null is no name: "" gives the cells back to their position's style.
             {Json{{"style", nullptr}}, "`style` (cell style name) is required"},
             {Json{{"style", "Data"}, {"rows", -1}}, "`rows` must be a whole number, 0 or more"},
             {Json{{"style", "X"}}, "table style Standard has no cell style X (it has Title, Header, Data)"},
             {Json{{"style", "Data"}, {"row", 5}}, "row 5 is outside the table"},
             {Json{{"style", "Data"}, {"col", 2}}, "column 2 is outside the table"}}) {
        EXPECT_EQ(f.fail("table.cellstyle", c.params), std::string("invalid parameters for `table.cellstyle`: ") + c.message);
    }
}

// Recalculation of one table (dependency order, cycles, limits, formats) and of a document's
// tables through `table.recalc` and REGEN.
#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/table/cells/cells.hpp"
#include "engine/cmd/table/tests/formula_support.hpp"
#include "engine/session.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::tables;
namespace formula = brivok_engine::cmd::tables::formula;
namespace cs = brivok_doc::tables::cellstyle;
namespace ent = brivok_doc::entity;

using Rows = std::vector<std::vector<std::string>>;

TEST(TableRecalc, DependencyOrderAndCycles) {
    EXPECT_EQ(shown(grid({{"=B1*2", "=3"}})), (Rows{{"6", "3"}}));
    EXPECT_EQ(shown(grid({{"=A1"}})), (Rows{{"#CYCLE"}}));
    EXPECT_EQ(shown(grid({{"=B1", "=A1", "=A1+1", "=1"}})), (Rows{{"#CYCLE", "#CYCLE", "#CYCLE", "1"}}));
    EXPECT_EQ(shown(grid({{"1"}, {"2"}, {"=Sum(A1:A3)"}})), (Rows{{"1"}, {"2"}, {"#CYCLE"}}));
    // A chain written bottom to top.
    EXPECT_EQ(shown(grid({{"=A2+1"}, {"=A3+1"}, {"=A4+1"}, {"1"}})), (Rows{{"4"}, {"3"}, {"2"}, {"1"}}));
}

TEST(TableRecalc, ErrorsPassOnToReaders) {
    EXPECT_EQ(shown(grid({{"=1/0", "=A1+1", "=Sum(A1:B1)"}})), (Rows{{"#DIV/0", "#DIV/0", "#DIV/0"}}));
    // A stored formula that does not parse (a file can hold one) shows its code, and so do its readers.
    EXPECT_EQ(shown(grid({{"=Sum(", "=A1"}})), (Rows{{"#SYNTAX", "#SYNTAX"}}));
    EXPECT_EQ(shown(grid({{"x", "=A1*2", "=Sum(A1,5)"}})), (Rows{{"x", "#VALUE", "5"}}));
}

TEST(TableRecalc, FormatsFollowTheCellStyle) {
    TableStyle style;
    cs::CellStyle percent = style.cell_style("Data");
    percent.name = "Pct";
    percent.format = cs::CellFormat::Percent;
    style.set_cell_style(percent);
    cs::CellStyle text = percent;
    text.name = "Txt";
    text.format = cs::CellFormat::Text;
    style.set_cell_style(text);
    cs::CellStyle dec = percent;
    dec.name = "Dec";
    dec.format = cs::CellFormat::Decimal;
    dec.precision = 3;
    style.set_cell_style(dec);

    Table t = grid({{"=1/3", "=1/3", "=1/3", "=1/3"}});
    t.cells[0][1].style = "Pct";
    t.cells[0][2].style = " txt ";
    t.cells[0][3].style = "Dec";
    EXPECT_EQ(shown(t, style), (Rows{{"0.33", "33.33%", "=1/3", "0.333"}}));
    // By position: the title row, the header row and the data rows each use their own style.
    cs::CellStyle title = style.cell_style("Title");
    title.format = cs::CellFormat::Percent;
    title.precision = 0;
    style.set_cell_style(title);
    cs::CellStyle header = style.cell_style("Header");
    header.format = cs::CellFormat::Decimal;
    style.set_cell_style(header);
    Table pos = grid({{"=1"}, {"=1"}, {"=1"}});
    pos.title = true;
    pos.header = true;
    EXPECT_EQ(shown(pos, style), (Rows{{"100%"}, {"1.00"}, {"1"}}));
    pos.title = false;
    EXPECT_EQ(shown(pos, style), (Rows{{"1.00"}, {"1"}, {"1"}}));
    pos.rowStyles = {"", "Pct"};
    EXPECT_EQ(shown(pos, style), (Rows{{"1.00"}, {"100.00%"}, {"1"}}));
}

TEST(TableRecalc, ReportsChangesAndTouchesOnlyFormulaTexts) {
    Table t = grid({{"=1+1", "plain"}});
    t.cells[0][0].text = "stale";
    EXPECT_TRUE(formula::recalc(t, {}));
    EXPECT_EQ(t.cells[0][0].text, "2");
    EXPECT_EQ(t.cells[0][0].formula, "=1+1");
    EXPECT_FALSE(formula::recalc(t, {}));
    // Only the extent of row heights and column widths takes part.
    Table short_rows = grid({{"=1"}, {"=2"}});
    short_rows.rowHeights.resize(1);
    short_rows.cells[1][0].text = "old";
    EXPECT_EQ(shown(short_rows), (Rows{{"1"}, {"old"}}));
}

TEST(TableRecalc, FormulaCellLimit) {
    Rows at_limit(20000, std::vector<std::string>{"=1"});
    Table t = grid(at_limit);
    EXPECT_EQ(shown(t).back().front(), "1");
    t.cells.push_back(t.cells.back());
    t.rowHeights.push_back(0.5);
    const auto over = shown(t);
    EXPECT_EQ(over.front().front(), "#LIMIT");
    EXPECT_EQ(over.back().front(), "#LIMIT");
}

TEST(TableRecalc, ReferenceBudgetIsSharedByTheWholeTable) {
    // 40 sums of 100,000 cells use the budget up; the 41st formula and every later one show the limit.
    Rows rows(100000, std::vector<std::string>{"", ""});
    for (int i = 0; i < 42; ++i) rows[i][1] = i < 41 ? "=Sum(A1:A100000)" : "=1+1";
    rows[0][0] = "2";
    const auto out = shown(grid(rows));
    EXPECT_EQ(out[39][1], "2");
    EXPECT_EQ(out[40][1], "#LIMIT");
    EXPECT_EQ(out[41][1], "#LIMIT");
}

namespace {

// A session whose model space holds a table with stale formula texts, and a line.
struct Doc {
    Session s = Session::create();
    Handle table;
    Handle line;

    Doc() {
        Table t = grid({{"=2^3^2", "=-2^2", "=1/0", "=A1"}});
        t.cells[0][3].formula = "=D1";
        table = *s.add_entity(ent::EntityKind(t));
        line = *s.add_entity(ent::Line{{0, 0, 0}, {1, 1, 0}});
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& c : (*s.doc())->entity(table)->kind.get_if<ent::EntityKind::Type::Table>()->cells[0]) {
            out.push_back(c.text);
        }
        return out;
    }
};

}  // namespace

TEST(TableRecalcCommand, RecalculatesOnceAndThenLeavesTheDrawingAlone) {
    Doc d;
    const std::size_t steps = (**d.s.state()).undo_stack().size();
    auto r = d.s.execute("table.recalc", Json::object());
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, Json::parse(R"({"changed":1})"));
    EXPECT_EQ(d.texts(), (std::vector<std::string>{"512", "4", "#DIV/0", "#CYCLE"}));
    EXPECT_EQ((**d.s.state()).undo_stack().size(), steps + 1);
    EXPECT_EQ((**d.s.state()).undo_stack().back().label, "Recalculate Table Formulas");

    const auto before = *d.s.doc();
    r = d.s.execute("table.recalc", Json::object());
    EXPECT_EQ(*r, Json::parse(R"({"changed":0})"));
    EXPECT_EQ(*d.s.doc(), before);
    EXPECT_EQ((**d.s.state()).undo_stack().size(), steps + 1);
}

TEST(TableRecalcCommand, Targets) {
    Doc d;
    EXPECT_EQ(*d.s.execute("table.recalc", Json{{"handle", d.line.hex()}}), Json::parse(R"({"changed":0})"));
    // A handle given but unusable is refused rather than taken for every table.
    EXPECT_EQ(d.s.execute("table.recalc", Json{{"handle", "zz"}}).error().text(),
              "invalid parameters for `table.recalc`: `handle`: \"zz\" is not an object handle (a hex string such as "
              "\"1A2\")");
    Doc e;
    EXPECT_EQ(*e.s.execute("table.recalc", Json{{"handle", e.table.hex()}}), Json::parse(R"({"changed":1})"));
    Session none = Session::empty();
    EXPECT_EQ(none.execute("table.recalc", Json::object()).error().text(),
              "command `table.recalc` is not available right now: no drawing open");
}

TEST(TableRecalcCommand, RegenRecalculatesTables) {
    Doc d;
    ASSERT_TRUE(d.s.execute("regen", Json::object()));
    EXPECT_EQ(d.texts(), (std::vector<std::string>{"512", "4", "#DIV/0", "#CYCLE"}));
    const auto before = *d.s.doc();
    ASSERT_TRUE(d.s.execute("regen", Json::object()));
    EXPECT_EQ(*d.s.doc(), before);
}

TEST(TableRecalcCommand, TablesOfOneStyle) {
    brivok_doc::Drawing drawing = brivok_doc::Drawing::new_imperial();
    TableStyle mine;
    mine.name = "Mine";
    cs::CellStyle data = mine.cell_style("Data");
    data.format = cs::CellFormat::Percent;
    mine.set_cell_style(data);
    drawing.table_styles.push_back(mine);
    Table a = grid({{"=1"}});
    a.style = "MINE";
    Table b = grid({{"=1"}});
    const auto ha = *drawing.add(brivok_doc::Space::model(), {}, ent::EntityKind(a));
    const auto hb = *drawing.add(brivok_doc::Space::model(), {}, ent::EntityKind(b));
    cmd::tables::cells::recalc_tables_of(drawing, "mine");
    EXPECT_EQ(drawing.entity(ha)->kind.get_if<ent::EntityKind::Type::Table>()->cells[0][0].text, "100.00%");
    EXPECT_EQ(drawing.entity(hb)->kind.get_if<ent::EntityKind::Type::Table>()->cells[0][0].text, "");
}

// Picking a table cell (TABLEDIT) and exporting a table as separated text (TABLEEXPORT).
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/table/cells/cells.hpp"
#include "engine/cmd/table/table.hpp"
#include "engine/cmd/table/tests/formula_support.hpp"
#include "engine/cmd/table/tests/table_support.hpp"
#include "engine/session.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::tables;
namespace tables = brivok_engine::cmd::tables;
namespace ent = brivok_doc::entity;
namespace fs = std::filesystem;

namespace {

// A grid table with its top-left corner at (x, y): cells 1 wide and 0.5 high.
Handle place(Session& s, Table t, double x = 0, double y = 0) {
    t.insert = {x, y, 0};
    return *s.add_entity(ent::EntityKind(std::move(t)));
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(TableCellEdit, PointFindsTheCell) {
    Session s = Session::create();
    const Handle first = place(s, grid({{"", ""}, {"", ""}, {"", ""}}));
    // Overlapping the first one: the table drawn first wins.
    const Handle second = place(s, grid({{"", ""}, {"", ""}}), 1, -0.5);
    ASSERT_TRUE(s.execute("tabledit", Json::parse(R"({"at":[1.5,-1.25],"text":"hi","handle":"FFFF","row":0,"col":0})")));
    EXPECT_EQ(table_at(s, first).cells[2][1].text, "hi");
    ASSERT_TRUE(s.execute("tabledit", Json::parse(R"({"at":[2.5,-0.75],"text":"=1+1"})")));
    EXPECT_EQ(table_at(s, second).cells[0][1].formula, "=1+1");
    EXPECT_EQ(table_at(s, second).cells[0][1].text, "2");
    EXPECT_EQ(fail(s, "tabledit", Json::parse(R"({"at":[9,9],"text":"x"})")),
              "invalid parameters for `tabledit`: no table cell at that point");
    // Without `at` the address decides, and the cell's own refusals name table.set.
    ASSERT_TRUE(s.execute("tabledit", Json{{"handle", first.hex()}, {"row", 0}, {"col", 0}, {"text", "a"}}));
    EXPECT_EQ(table_at(s, first).cells[0][0].text, "a");
    EXPECT_EQ(fail(s, "tabledit", Json{{"handle", first.hex()}, {"row", 0}, {"col", 9}, {"text", "a"}}),
              "invalid parameters for `table.set`: cell (0, 9) is outside the 3\u00d72 table");
    EXPECT_EQ(fail(s, "tabledit", Json{{"handle", first.hex()}, {"row", 0}, {"col", 0}, {"text", "=1+"}}),
              "invalid parameters for `table.set`: #SYNTAX: not a formula Brivok can evaluate: =1+");
    // A malformed `at` is refused, not taken as absent.
    EXPECT_EQ(fail(s, "tabledit", Json{{"at", {{"x", 9}}}, {"handle", first.hex()}, {"row", 0}, {"col", 0}, {"text", "a"}}),
              "invalid parameters for `tabledit`: `at` ([x, y]) is required");
    // A point with a z is read in the plane.
    EXPECT_EQ(fail(s, "tabledit", Json::parse(R"({"at":[1,2,3],"text":"x"})")),
              "invalid parameters for `tabledit`: no table cell at that point");
    EXPECT_EQ(fail(s, "tabledit", Json{{"handle", first.hex()}, {"col", 0}, {"text", "a"}}),
              "invalid parameters for `tabledit`: `row` is required");
    // Paper-space tables are not found from model space.
    const auto layout = (*s.doc())->layouts.front().name;
    Table paper = grid({{""}});
    paper.insert = {20, 0, 0};
    ASSERT_TRUE((*s.doc_mut())->add(brivok_doc::Space::paper(layout), {}, ent::EntityKind(paper)));
    EXPECT_EQ(fail(s, "tabledit", Json::parse(R"({"at":[20.5,-0.25],"text":"x"})")),
              "invalid parameters for `tabledit`: no table cell at that point");
}

TEST(TableCellEdit, PointPassesOverHiddenTables) {
    // Under the point a table on a frozen layer, one switched off and one hidden itself, each
    // stored before the visible one: the pick, typed or by JSON, finds the table on show.
    Session s = Session::create();
    std::vector<Handle> hidden;
    for (int i = 0; i < 3; ++i) hidden.push_back(place(s, grid({{"", ""}, {"", ""}})));
    const Handle shown = place(s, grid({{"", ""}, {"", ""}}));
    {
        auto d = *s.doc_mut();
        d->ensure_layer("Frozen");
        d->ensure_layer("Off");
        for (auto& l : d->layers) {
            if (l.name == "Frozen") l.frozen = true;
            if (l.name == "Off") l.on = false;
        }
        ASSERT_TRUE(d->modify_entity(hidden[0], [](ent::Entity& e) { e.common.layer = "Frozen"; }));
        ASSERT_TRUE(d->modify_entity(hidden[1], [](ent::Entity& e) { e.common.layer = "Off"; }));
        ASSERT_TRUE(d->modify_entity(hidden[2], [](ent::Entity& e) { e.common.visible = false; }));
    }
    ASSERT_TRUE(s.execute("tabledit", Json::parse(R"({"at":[1.5,-0.75],"text":"seen"})")));
    EXPECT_EQ(table_at(s, shown).cells[1][1].text, "seen");
    ASSERT_TRUE(s.cmdline("tabledit"));
    ASSERT_TRUE(s.cmdline("0.5,-0.25"));
    ASSERT_TRUE(s.cmdline("typed"));
    EXPECT_EQ(table_at(s, shown).cells[0][0].text, "typed");
    for (Handle h : hidden) EXPECT_EQ(texts(table_at(s, h)), (std::vector<std::vector<std::string>>(2, {"", ""})));
    // Alone under the point, a hidden table is no cell.
    {
        auto d = *s.doc_mut();
        ASSERT_TRUE(d->modify_entity(shown, [](ent::Entity& e) { e.common.visible = false; }));
    }
    EXPECT_EQ(fail(s, "tabledit", Json::parse(R"({"at":[1.5,-0.75],"text":"x"})")),
              "invalid parameters for `tabledit`: no table cell at that point");
}

TEST(TableCellEdit, TypedPickThenText) {
    Session s = Session::create();
    Table t = grid({{"=1+2", "b"}, {"", ""}});
    t.cells[0][0].merged = std::pair{2u, 2u};
    const Handle h = place(s, t);
    ASSERT_TRUE(s.cmdline("tabledit"));
    EXPECT_EQ(s.prompt_text(), "Pick a table cell");
    ASSERT_TRUE(s.cmdline("9,9"));
    EXPECT_EQ(last_line(s), "No table cell there.");
    // A covered cell is named and offers its own text; the text goes to the anchor.
    ASSERT_TRUE(s.cmdline("1.5,-0.25"));
    EXPECT_EQ(s.prompt_text(), "Enter text for cell B1 (=formula) <b>");
    ASSERT_TRUE(s.feed(Input::point({0.5, -0.75})));
    EXPECT_EQ(s.prompt_text(), "Enter text for cell B1 (=formula) <b>");
    ASSERT_TRUE(s.cmdline("=Sum("));
    EXPECT_EQ(last_line(s), "invalid parameters for `table.set`: #SYNTAX: not a formula Brivok can evaluate: =Sum(");
    ASSERT_TRUE(s.cmdline("=4*2"));
    EXPECT_EQ(table_at(s, h).cells[0][0].formula, "=4*2");
    EXPECT_EQ(table_at(s, h).cells[0][0].text, "8");
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Edit Table Cell");
    // A formula cell offers its formula; Enter then ends without a change.
    ASSERT_TRUE(s.cmdline("tabledit"));
    ASSERT_TRUE(s.cmdline("0.5,-0.25"));
    EXPECT_EQ(s.prompt_text(), "Enter text for cell A1 (=formula) <=4*2>");
    const auto before = *s.doc();
    ASSERT_TRUE(s.cmdline(""));
    EXPECT_EQ(*s.doc(), before);
    EXPECT_FALSE(s.prompt_text().starts_with("Enter text"));
}

TEST(TableExport, CsvText) {
    struct Case {
        const char* separator;
        const char* csv;
    };
    Table t = grid({{"T", "", ""}, {"say \"hi\"", "a,b", "x;y"}, {"two\nlines", "", "=2*3"}});
    t.cells[0][0].merged = std::pair{1u, 3u};
    Session s = Session::create();
    const Handle h = place(s, t);
    ASSERT_TRUE(s.execute("table.recalc", Json::object()));
    for (const Case& c : std::initializer_list<Case>{
             {nullptr, "T,,\r\n\"say \"\"hi\"\"\",\"a,b\",x;y\r\n\"two\nlines\",,6\r\n"},
             {";", "T;;\r\n\"say \"\"hi\"\"\";a,b;\"x;y\"\r\n\"two\nlines\";;6\r\n"},
             {"tab", "T\t\t\r\n\"say \"\"hi\"\"\"\ta,b\tx;y\r\n\"two\nlines\"\t\t6\r\n"},
             {"\t", "T\t\t\r\n\"say \"\"hi\"\"\"\ta,b\tx;y\r\n\"two\nlines\"\t\t6\r\n"}}) {
        Json p{{"handle", h.hex()}};
        if (c.separator != nullptr) p["separator"] = c.separator;
        const auto r = s.execute("tableexport", p);
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_EQ(r->at("csv"), c.csv) << p.dump();
        EXPECT_EQ(r->at("rows"), 3);
        EXPECT_EQ(r->at("cols"), 3);
        EXPECT_FALSE(r->contains("path"));
    }
    for (const char* bad : {"TAB", "|", "\\t"}) {
        EXPECT_EQ(fail(s, "tableexport", Json{{"handle", h.hex()}, {"separator", bad}}),
                  "invalid parameters for `tableexport`: unsupported separator " + Json(bad).dump() +
                      " (\",\", \";\" or tab)");
    }
    EXPECT_EQ(fail(s, "tableexport", Json::object()), "invalid parameters for `tableexport`: `handle` of a table is required");

    // Rows as stored: fewer cell rows than heights, and more than 2000 rows.
    Table short_rows = grid({{"a", "b"}, {"c", "d"}});
    short_rows.rowHeights.push_back(1);
    const auto r = s.execute("tableexport", Json{{"handle", place(s, short_rows).hex()}});
    EXPECT_EQ(r->at("csv"), "a,b\r\nc,d\r\n");
    EXPECT_EQ(r->at("rows"), 2);
    Table huge = grid(std::vector<std::vector<std::string>>(2500, {"x"}));
    const auto big = s.execute("tableexport", Json{{"handle", place(s, huge).value()}});
    EXPECT_EQ(big->at("rows"), 2500);
    EXPECT_EQ(big->at("csv").get<std::string>().size(), 2000u * 3);
}

TEST(TableExport, WritesTheFile) {
    const fs::path dir = scratch("table_export");
    Session s = Session::create();
    const Handle h = place(s, grid({{"a", "b"}, {"c", "d"}}));
    const std::string out = (dir / "t.csv").string();
    const auto r = s.execute("tableexport", Json{{"handle", h.hex()}, {"path", "  " + out + " "}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(slurp(out), "a,b\r\nc,d\r\n");
    EXPECT_EQ(r->at("path"), out);
    EXPECT_EQ(r->at("message"), "Table exported to " + out + ".");
    const auto blank = s.execute("tableexport", Json{{"handle", h.hex()}, {"path", "   "}});
    EXPECT_FALSE(blank->contains("message"));
    const std::string missing = (dir / "no" / "t.csv").string();
    EXPECT_TRUE(fail(s, "tableexport", Json{{"handle", h.hex()}, {"path", missing}})
                    .starts_with("invalid parameters for `tableexport`: " + missing + ": "));

    // Typed: a pick on empty space asks again; Enter at the file name takes the default.
    EXPECT_EQ(tables::cells::default_path(s), "table.csv");
    ASSERT_TRUE(s.cmdline("tableexport"));
    EXPECT_EQ(s.prompt_text(), "Select a table");
    ASSERT_TRUE(s.feed(Input::point({9, 9})));
    EXPECT_EQ(last_line(s), "No table there.");
    ASSERT_TRUE(s.feed(Input::handles({})));
    EXPECT_EQ(last_line(s), "The object is not a table.");
    ASSERT_TRUE(s.cmdline("0.5,-0.25"));
    EXPECT_EQ(s.prompt_text(), "Enter file name <table.csv>");
    const std::string typed = (dir / "typed.csv").string();
    ASSERT_TRUE(s.cmdline(typed));
    EXPECT_EQ(last_line(s), "Table exported to " + typed + ".");
    EXPECT_EQ(slurp(typed), "a,b\r\nc,d\r\n");
    ASSERT_TRUE(s.cmdline("tableexport"));
    ASSERT_TRUE(s.cmdline(""));
    EXPECT_EQ(last_line(s), "*Cancel*");
}

// The file of a drawing open in the session is not written over, by any spelling of its path, typed
// or by JSON: the drawing would be lost to a close that saves nothing, as nothing in it changed.
TEST(TableExport, LeavesTheFilesOfOpenDrawings) {
    const fs::path dir = scratch("table_export_open");
    Session s = Session::create();
    const Handle h = place(s, grid({{"a", "b"}}));
    const std::string plan = (dir / "plan.dxf").string();
    std::ofstream(plan) << "the plan";
    (*s.state())->path = plan;
    for (const std::string& target : {plan, (dir / "." / "plan.dxf").string()}) {
        EXPECT_EQ(fail(s, "tableexport", Json{{"handle", h.hex()}, {"path", target}}),
                  "invalid parameters for `tableexport`: " + target + ": the file of an open drawing");
    }
    ASSERT_TRUE(s.cmdline("tableexport"));
    ASSERT_TRUE(s.cmdline("0.5,-0.25"));
    ASSERT_TRUE(s.cmdline(plan));
    EXPECT_EQ(last_line(s), "invalid parameters for `tableexport`: " + plan + ": the file of an open drawing");
    EXPECT_EQ(slurp(plan), "the plan");
}

// Data links: tables filled from separated-value files and refilled from them.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/table/breaks/breaks.hpp"
#include "engine/cmd/table/table.hpp"
#include "engine/cmd/table/tests/formula_support.hpp"
#include "engine/cmd/table/tests/table_support.hpp"
#include "engine/cmd/xref/xref.hpp"
#include "engine/session.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::tables;
namespace tables = brivok_engine::cmd::tables;
namespace ent = brivok_doc::entity;
namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::vector<std::string>>;

std::string write(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

}  // namespace

TEST(TableDataLink, ReadsFilesAsTheyAreWritten) {
    const fs::path dir = scratch("table_datalink_read");
    struct Case {
        const char* name;
        std::string_view bytes;
        Texts want;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"semi.CSV", "a;b;c\n1;2;3", {{"a", "b", "c"}, {"1", "2", "3"}}},
             {"semi.TXT", "a;b\tc\n", {{"a;b", "c"}}},
             {"both.csv", "a;b,c\r\nx", {{"a;b", "c"}, {"x", ""}}},
             {"quotes.csv", "\"say \"\"hi\"\"\",a\"b\",\"x,\ny\"\n", {{"say \"hi\"", "a\"b\"", "x,\ny"}}},
             {"ends.csv", "a\r\rb\n\nc\n", {{"a"}, {""}, {"b"}, {""}, {"c"}}},
             {"bom.csv", "\xEF\xBB\xBF" "5,6\n", {{"5", "6"}}},
             {"empty.csv", "", {{""}}}}) {
        Session s = Session::create();
        const Handle h = *s.add_entity(ent::EntityKind(grid({{"old", "old", "old"}})));
        const auto r = s.execute("datalink", Json{{"handle", h.hex()}, {"path", "  " + write(dir / c.name, c.bytes) + " "}});
        ASSERT_TRUE(r) << c.name << r.error().text();
        EXPECT_EQ(texts(table_at(s, h)), c.want) << c.name;
        EXPECT_EQ(r->at("rows"), c.want.size());
        EXPECT_EQ(table_at(s, h).dataLink->path, (dir / c.name).string());
    }
}

TEST(TableDataLink, FillKeepsWhatIsAboveTheStartRow) {
    Table t = grid({{"Title", "", ""}, {"=Sum(A3:A5)", "", ""}, {"x", "y", "z"}, {"p", "q", "r"}});
    t.title = true;
    t.cells[0][0].merged = std::pair{1u, 3u};
    t.cells[1][0].merged = std::pair{3u, 2u};  // reaches into the filled rows
    t.cells[2][2].formula = "=1";
    t.rowHeights = {2, 1, 1, 1};
    tables::breaks::fill(t, 2, {{"1", "2", "3", "4"}, {"5"}, {"6"}});
    EXPECT_EQ(texts(t), (Texts{{"Title", "", "", ""}, {"", "", "", ""}, {"1", "2", "3", "4"}, {"5", "", "", ""},
                               {"6", "", "", ""}}));
    EXPECT_FALSE(t.cells[2][2].formula.has_value());
    EXPECT_EQ(tables::anchors(t), (std::vector<tables::Block>{{0, 0, 1, 4}, {1, 0, 3, 2}}));
    EXPECT_EQ(t.rowHeights, (std::vector<double>{2, 1, 1, 1, 1}));
    EXPECT_EQ(t.colWidths.size(), 4u);
    // The formula above reads the filled rows once the frame recalculates.
    Session s = Session::create();
    const Handle h = *s.add_entity(ent::EntityKind(t));
    ASSERT_TRUE(s.execute("table.recalc", Json{{"handle", h.hex()}}));
    EXPECT_EQ(table_at(s, h).cells[1][0].text, "12");

    // Past the table's end: appended below; no records: one empty row.
    Table small = grid({{"a"}, {"b"}});
    tables::breaks::fill(small, 50, {{"c"}});
    EXPECT_EQ(texts(small), (Texts{{"a"}, {"b"}, {"c"}}));
    tables::breaks::fill(small, 0, {});
    EXPECT_EQ(texts(small), (Texts{{""}}));
}

// A relative link names a file beside the drawing, not one in the program's working folder.
TEST(TableDataLink, RelativePathsFromTheDrawingsFolder) {
    const fs::path dir = scratch("table_datalink_relative");
    write(dir / "parts.csv", "beside\n");
    Session s = Session::create();
    (**s.state()).path = (dir / "host.dxf").string();
    const Handle h = *s.add_entity(ent::EntityKind(grid({{""}})));
    ASSERT_TRUE(s.execute("datalink", Json{{"handle", h.hex()}, {"path", "parts.csv"}}));
    EXPECT_EQ(table_at(s, h).dataLink->path, "parts.csv");
    EXPECT_EQ(table_at(s, h).cells[0][0].text, "beside");
    write(dir / "parts.csv", "again\n");
    ASSERT_TRUE(s.execute("datalinkupdate", Json::object()));
    EXPECT_EQ(table_at(s, h).cells[0][0].text, "again");
}

// Saved in another folder (or pasted into a drawing of one), the drawing's relative links are
// rewritten to name the same files from there; a link naming no file, or an absolute one, stays.
TEST(TableDataLink, RelativePathsFollowTheDrawingToAnotherFolder) {
    const fs::path dir = scratch("table_datalink_rebase");
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    write(dir / "a" / "parts.csv", "1\n");
    brivok_doc::Drawing d = brivok_doc::Drawing::new_imperial();
    std::vector<Handle> tables;
    for (const std::string& path : std::vector<std::string>{"parts.csv", "missing.csv", (dir / "a" / "parts.csv").string()}) {
        ent::Table t = grid({{""}});
        t.dataLink = brivok_doc::tables::tablebreak::DataLink{path, 0};
        tables.push_back(*d.add(brivok_doc::Space::model(), {}, ent::EntityKind(std::move(t))));
    }
    // A table inside a block definition is drawn with each reference, and follows the same.
    auto block = std::make_shared<brivok_doc::tables::Block>("Parts");
    ent::Entity in_block{Handle(0x9000), {}, ent::EntityKind(grid({{""}}))};
    in_block.kind.get_if<ent::EntityKind::Type::Table>()->dataLink = brivok_doc::tables::tablebreak::DataLink{"parts.csv", 0};
    ASSERT_TRUE(block->entities.push(std::move(in_block)));
    d.blocks["Parts"] = block;
    const auto moved = cmd::xref::load::rebased(d, (dir / "a" / "host.dxf").string(), (dir / "b" / "host.dxf").string());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->blocks.at("Parts")->entities.get(Handle(0x9000))->kind.get_if<ent::EntityKind::Type::Table>()->dataLink->path,
              "../a/parts.csv");
    EXPECT_EQ(d.blocks.at("Parts")->entities.get(Handle(0x9000))->kind.get_if<ent::EntityKind::Type::Table>()->dataLink->path,
              "parts.csv");
    const auto path_of = [&](Handle h) { return moved->entity(h)->kind.get_if<ent::EntityKind::Type::Table>()->dataLink->path; };
    EXPECT_EQ(path_of(tables[0]), "../a/parts.csv");
    EXPECT_EQ(path_of(tables[1]), "missing.csv");
    EXPECT_EQ(path_of(tables[2]), (dir / "a" / "parts.csv").string());
    EXPECT_FALSE(cmd::xref::load::rebased(d, (dir / "a" / "host.dxf").string(), (dir / "a" / "other.dxf").string()));
}

TEST(TableDataLink, UpdateAndFailures) {
    const fs::path dir = scratch("table_datalink_update");
    Session s = Session::create();
    const std::string file = write(dir / "d.csv", "1,2\n");
    const Handle a = *s.add_entity(ent::EntityKind(grid({{""}})));
    const Handle b = *s.add_entity(ent::EntityKind(grid({{""}})));
    const Handle plain = *s.add_entity(ent::EntityKind(grid({{"keep"}})));
    // A start row that is no whole number is refused, and nothing is linked.
    EXPECT_EQ(s.execute("datalink", Json{{"handle", a.hex()}, {"path", file}, {"startRow", 2.0}}).error().text(),
              "invalid parameters for `datalink`: `startRow` must be a whole number, 0 or more");
    EXPECT_FALSE(table_at(s, a).dataLink.has_value());
    ASSERT_TRUE(s.execute("datalink", Json{{"handle", a.hex()}, {"path", file}}));
    const std::string other = write(dir / "e.csv", "1,2\n");
    ASSERT_TRUE(s.execute("datalink", Json{{"handle", b.hex()}, {"path", other}}));
    write(other, "3,4\n");
    // An integer handle refreshes that table only.
    auto r = s.execute("datalinkupdate", Json{{"handle", b.value()}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at("updated"), 1);
    EXPECT_EQ(table_at(s, b).cells[0][0].text, "3");
    EXPECT_EQ(table_at(s, a).cells[0][0].text, "1");
    r = s.execute("datalinkupdate", Json{{"handles", {1, 2}}});
    EXPECT_EQ(r->at("updated"), 0);
    EXPECT_EQ(s.execute("datalinkupdate", Json{{"handle", "zz"}}).error().text(),
              "invalid parameters for `datalinkupdate`: `handle`: \"zz\" is not an object handle (a hex string such as "
              "\"1A2\")");
    // A file over the cap: linking fails and stores nothing; an update reports it and still
    // refills the other table.
    const std::string big = (dir / "big.csv").string();
    {
        std::ofstream out(big, std::ios::binary);
        const std::string line(1024, 'x');
        for (int i = 0; i < 8 * 1024 + 1; ++i) out << line;
    }
    const auto before = *s.doc();
    EXPECT_EQ(s.execute("datalink", Json{{"handle", b.hex()}, {"path", big}}).error().text(),
              "invalid parameters for `datalinkupdate`: " + big + ": larger than 8 MB");
    EXPECT_EQ(*s.doc(), before);
    fs::copy_file(big, other, fs::copy_options::overwrite_existing);
    write(dir / "d.csv", "5\n");
    r = s.execute("datalinkupdate", Json::object());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at("updated"), 1);
    EXPECT_EQ(r->at("message"), "1 data link(s) updated.\ninvalid parameters for `datalinkupdate`: " + other +
                                    ": larger than 8 MB");
    EXPECT_EQ(table_at(s, a).cells[0][0].text, "5");
    EXPECT_EQ(table_at(s, b).cells[0][0].text, "3");
    // Devices and directories are refused.
    EXPECT_TRUE(s.execute("datalink", Json{{"handle", a.hex()}, {"path", "/dev/zero"}})
                    .error()
                    .text()
                    .ends_with("/dev/zero: not a regular file"));
    EXPECT_EQ(s.execute("datalink", Json{{"handle", a.hex()}, {"path", "  "}}).error().text(),
              "invalid parameters for `datalink`: `path` of a CSV file is required");
    ASSERT_TRUE(s.execute("datalink", Json{{"handle", a.hex()}, {"remove", true}}));
    EXPECT_FALSE(table_at(s, a).dataLink.has_value());
    EXPECT_EQ(table_at(s, plain).cells[0][0].text, "keep");
}

TEST(TableDataLink, LinkedRowsFollowRowsAboveThem) {
    // A row put or taken away above the linked rows moves them, so a refill leaves the rows
    // above alone; one put among them is refilled over.
    const fs::path dir = scratch("table_datalink_rows");
    const std::string file = write(dir / "d.csv", "n,q\nbolt,4\n");
    struct Case {
        const char* id;
        std::size_t row;
        std::uint64_t start;
        Texts want;
    };
    const Case cases[] = {
        {"table.insertrow", 1, 3, {{"T", ""}, {"", ""}, {"Name", "Qty"}, {"n", "q"}, {"bolt", "4"}}},
        {"table.insertrow", 2, 3, {{"T", ""}, {"Name", "Qty"}, {"", ""}, {"n", "q"}, {"bolt", "4"}}},
        {"table.insertrow", 3, 2, {{"T", ""}, {"Name", "Qty"}, {"n", "q"}, {"bolt", "4"}}},
        {"table.deleterow", 1, 1, {{"T", ""}, {"n", "q"}, {"bolt", "4"}}},
        {"table.deleterow", 2, 2, {{"T", ""}, {"Name", "Qty"}, {"n", "q"}, {"bolt", "4"}}},
    };
    for (const Case& c : cases) {
        Session s = Session::create();
        const Handle h = *s.add_entity(ent::EntityKind(grid({{"T", ""}, {"Name", "Qty"}, {"", ""}})));
        ASSERT_TRUE(s.execute("datalink", Json{{"handle", h.hex()}, {"path", file}, {"startRow", 2}}));
        ASSERT_TRUE(s.execute(c.id, Json{{"handle", h.hex()}, {"row", c.row}}));
        EXPECT_EQ(table_at(s, h).dataLink->startRow, c.start) << c.id << " " << c.row;
        ASSERT_TRUE(s.execute("datalinkupdate", Json::object()));
        EXPECT_EQ(texts(table_at(s, h)), c.want) << c.id << " " << c.row;
    }
}

TEST(TableDataLink, NothingLinked) {
    Session s = Session::create();
    const auto r = s.execute("datalinkupdate", Json::object());
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Json::parse(R"({"updated":0,"errors":[],"message":"0 data link(s) updated."})"));
}

// A link to another machine's share or to a device is not followed, whether it is given now or
// came with a drawing: the table stays as it was.
TEST(TableDataLink, NetworkAndDevicePathsAreNotRead) {
    Session s = Session::create();
    const Handle a = *s.add_entity(ent::EntityKind(grid({{"keep"}})));
    for (const char* path : {R"(\\server\share\d.csv)", "//server/share/d.csv", R"(\\.\pipe\p)", R"(\/server/d.csv)"}) {
        SCOPED_TRACE(path);
        const auto before = *s.doc();
        auto r = s.execute("datalink", Json{{"handle", a.hex()}, {"path", path}});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), std::string("invalid parameters for `datalinkupdate`: ") + path +
                                        ": a network share or device path is not read");
        EXPECT_EQ(*s.doc(), before);
    }
    // Read with the drawing, it is reported by the update and its table kept.
    (void)(*s.doc_mut())->modify_entity(a, [](ent::Entity& e) {
        e.kind.get_if<ent::EntityKind::Type::Table>()->dataLink = brivok_doc::tables::tablebreak::DataLink{"//host/x.csv", 0};
    });
    auto r = s.execute("datalinkupdate", Json::object());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at("updated"), 0);
    EXPECT_EQ(table_at(s, a).cells[0][0].text, "keep");
}

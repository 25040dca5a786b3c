// Tables and table styles in DXF: the TABLEX payload and the TABLESTYLE object with its
// CELLSTYLES payload.
#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/table.hpp"
#include "doc/table_style.hpp"
#include "io/front_door.hpp"
#include "io/dxf_table/table_data.hpp"
#include "io/tests/dxf_read_support.hpp"

namespace {

using namespace dxf_test;
namespace dt = brivok_io::dxf_table;
using brivok_color::Color;
using brivok_doc::entity::Lineweight;
using brivok_doc::entity::Table;
using brivok_doc::entity::TableCell;
using brivok_doc::tables::TableStyle;
using brivok_doc::tables::cellstyle::CellStyle;
using brivok_dxf::Tag;
using brivok_dxf::TagList;

// A record holding the texts as 1000 groups of its BRIVOK group.
TagList record_of(const dt::Texts& texts, std::vector<Tag> before = {}) {
    TagList out{Tag::text(8, "0")};
    out.insert(out.end(), before.begin(), before.end());
    out.push_back(Tag::text(1001, "BRIVOK"));
    for (const auto& t : texts) out.push_back(Tag::text(1000, t));
    return out;
}

Table grid(std::size_t rows, std::size_t cols) {
    Table t;
    t.cells.assign(rows, std::vector<TableCell>(cols));
    return t;
}

std::string joined_after_first(const dt::Texts& t) {
    std::string s;
    for (std::size_t i = 1; i < t.size(); ++i) s += t[i];
    return s;
}

TEST(DxfTableExtra, WrittenOnlyWithExtrasAndReadBack) {
    Table t = grid(3, 2);
    t.cells[0][0].text = "x";
    EXPECT_TRUE(dt::table_xdata(t).empty());

    t.cells[1][1].formula = "=A1+1";
    t.rowStyles = {"Title", "", "Data"};
    t.breaks.emplace();
    t.breaks->heights.assign(1500, 2.0);
    t.dataLink = brivok_doc::tables::tablebreak::DataLink{"data.csv", 2};
    const dt::Texts x = dt::table_xdata(t);
    ASSERT_FALSE(x.empty());
    EXPECT_EQ(x[0], "TABLEX");
    EXPECT_NE(joined_after_first(x).find(R"("cells":[[1,1,"","=A1+1"]])"), std::string::npos);

    Table back = grid(3, 2);
    dt::read_table_xdata(record_of(x), back);
    EXPECT_EQ(back.cells[1][1].formula, "=A1+1");
    EXPECT_EQ(back.cells[1][1].style, "");
    EXPECT_EQ(back.rowStyles, t.rowStyles);
    ASSERT_TRUE(back.breaks);
    EXPECT_EQ(back.breaks->heights.size(), 1000u);
    EXPECT_EQ(back.dataLink, t.dataLink);
}

TEST(DxfTableExtra, LongestFormulaIsWrittenAndReadBack) {
    // "=" and the 1024 characters a formula may hold after it.
    Table t = grid(1, 1);
    t.cells[0][0].formula = "=" + std::string(1022, '1') + "+1";
    Table back = grid(1, 1);
    dt::read_table_xdata(record_of(dt::table_xdata(t)), back);
    EXPECT_EQ(back.cells[0][0].formula, t.cells[0][0].formula);
}

TEST(DxfTableExtra, ReadingLimits) {
    auto apply = [](std::string json, Table t) {
        dt::read_table_xdata(record_of({"TABLEX", std::move(json)}), t);
        return t;
    };
    Table base = grid(3, 2);
    base.rowStyles = {"keep"};
    base.cells[0][0].formula = "=1";

    EXPECT_EQ(apply(R"({"v":2,"rows":["a"]})", base), base);
    EXPECT_EQ(apply(R"({"rows":["a"]})", base), base);
    EXPECT_EQ(apply(R"({"v":1,"rows":["a"],"rows":["b"]})", base), base);

    const Table r = apply(R"({"v":1,"rows":["a","b","c","d"],"cells":[[5,0,"s",null],[2,0,"s",null],[0,0,"t",null]]})", base);
    EXPECT_EQ(r.rowStyles, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(r.cells[2][0].style, "s");
    EXPECT_EQ(r.cells[0][0].formula, std::nullopt);
    EXPECT_FALSE(r.dataLink);

    // The longest formula a cell takes: "=" and 1024 characters.
    const std::string f1024 = "=" + std::string(1024, 'f'), f1025 = f1024 + "f", long_style(300, 's');
    const Table f = apply(R"({"v":1,"cells":[[0,0,")" + long_style + R"(",")" + f1024 + R"("],[0,1,"",")" + f1025 + R"("]]})", base);
    EXPECT_EQ(f.cells[0][0].formula, f1024);
    EXPECT_EQ(f.cells[0][0].style.size(), 255u);
    EXPECT_EQ(f.cells[0][1].formula, std::nullopt);
    EXPECT_TRUE(f.rowStyles.empty());

    EXPECT_FALSE(apply(R"({"v":1,"link":{"path":"  ","startRow":0}})", base).dataLink);
    EXPECT_FALSE(apply(R"({"v":1,"link":{"path":")" + std::string(4097, 'p') + R"(","startRow":0}})", base).dataLink);

    // The keyword is matched exactly; a payload over 8 MiB is ignored whole.
    Table lower = base;
    dt::read_table_xdata(record_of({"tablex", R"({"v":1})"}), lower);
    EXPECT_EQ(lower, base);
    dt::Texts big{"TABLEX", R"({"v":1,"rows":["a"],"x":")"};
    for (int i = 0; i < 34'000; ++i) big.push_back(std::string(250, 'x'));
    big.push_back(R"("})");
    Table huge = base;
    dt::read_table_xdata(record_of(big), huge);
    EXPECT_EQ(huge, base);
}

TEST(DxfTableExtra, PiecesAndProtectedBackslashes) {
    EXPECT_EQ(dt::chunks(std::string(250, 'a')).size(), 1u);
    const auto c = dt::chunks(std::string(249, 'a') + "\xC3\xA9");
    ASSERT_EQ(c.size(), 2u);  // the accented character would pass 250 once escaped
    EXPECT_EQ(c[1], "\xC3\xA9");

    // A style name holding \U+0041 comes back as written, not resolved by the reader's escapes.
    Table t = grid(1, 1);
    t.rowStyles = {"a\\U+0041"};
    const auto x = dt::table_xdata(t);
    for (const auto& piece : x) EXPECT_EQ(piece.find("\\U+"), std::string::npos);
    const TagList tags = tags_of({{1001, "BRIVOK"}, {1000, "TABLEX"}, {1000, x[1]}});
    Table back = grid(1, 1);
    dt::read_table_xdata(tags, back);
    EXPECT_EQ(back.rowStyles, t.rowStyles);
}

// A table whose style is named like the keyword: the name stands before the keyword in the
// table's items, and the payload is still found after it.
TEST(DxfTableExtra, StyleNamedLikeTheKeyword) {
    Table t = grid(2, 1);
    t.rowStyles = {"Title", "Data"};
    const dt::Texts x = dt::table_xdata(t);
    for (const char* style : {"TABLEX", " TABLEX ", "tablex"}) {
        SCOPED_TRACE(style);
        dt::Texts items = {"TABLE", style};
        items.insert(items.end(), x.begin(), x.end());
        Table back = grid(2, 1);
        dt::read_table_xdata(record_of(items), back);
        EXPECT_EQ(back.rowStyles, t.rowStyles);
    }
}

// Through a whole save and open: a table style named "TABLEX" and the table of that style with
// row styles and a title taller than its header.
TEST(DxfTableStyle, StyleNamedTablexSurvivesASave) {
    brivok_doc::Drawing d = brivok_doc::Drawing::new_metric();
    TableStyle style;
    style.name = "TABLEX";
    CellStyle title = *style.base_cell_style("Title");
    title.textHeight = 0.5;
    title.align = 5;
    style.set_cell_style(title);
    d.table_styles.push_back(style);
    Table t = grid(3, 2);
    t.style = "TABLEX";
    t.title = true;
    t.header = true;
    t.rowStyles = {"Title", "Header", "Data"};
    t.colWidths = {2, 2};
    t.rowHeights = {1, 1, 1};
    ASSERT_TRUE(d.add(brivok_doc::Space::model(), {}, brivok_doc::entity::EntityKind(t)));

    auto bytes = brivok_io::write_with(d, "t.dxf", brivok_io::WriteOptions{});
    ASSERT_TRUE(bytes) << bytes.error().display();
    auto back = brivok_io::read(*bytes, "t.dxf");
    ASSERT_TRUE(back) << back.error().display();
    const TableStyle* s = nullptr;
    for (const TableStyle& x : back->table_styles)
        if (x.name == "TABLEX") s = &x;
    ASSERT_NE(s, nullptr);
    EXPECT_DOUBLE_EQ(s->cell_style("Title").textHeight, 0.5);
    EXPECT_EQ(s->cell_style("Title").align, 5);
    EXPECT_DOUBLE_EQ(s->cell_style("Header").textHeight, style.cell_style("Header").textHeight);
    ASSERT_EQ(back->model.len(), 1u);
    const Table* read = (*back->model.begin())->kind.get_if<brivok_doc::entity::EntityKind::Type::Table>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->style, "TABLEX");
    EXPECT_EQ(read->rowStyles, t.rowStyles);
}

// A group's value is one line: cell texts with line breaks, tabs and carets read back as written.
TEST(DxfTableCells, ControlCharactersAndCaretsReadBack) {
    brivok_doc::Drawing d = brivok_doc::Drawing::new_metric();
    Table t = grid(2, 3);
    t.colWidths = {2, 2, 2};
    t.rowHeights = {1, 1};
    const std::vector<std::string> texts = {"line1\nline2", "x\r\ny", "tab\there", "a ^J b ^", "^ ",
                                            std::string(249, 'a') + "\n" + std::string(9, 'b')};
    for (std::size_t i = 0; i < texts.size(); ++i) t.cells[i / 3][i % 3].text = texts[i];
    ASSERT_TRUE(d.add(brivok_doc::Space::model(), {}, brivok_doc::entity::EntityKind(t)));
    auto bytes = brivok_io::write_with(d, "t.dxf", brivok_io::WriteOptions{});
    ASSERT_TRUE(bytes) << bytes.error().display();
    auto back = brivok_io::read(*bytes, "t.dxf");
    ASSERT_TRUE(back) << back.error().display();
    ASSERT_EQ(back->model.len(), 1u);
    const Table* read = (*back->model.begin())->kind.get_if<brivok_doc::entity::EntityKind::Type::Table>();
    ASSERT_NE(read, nullptr);
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(read->cells[i / 3][i % 3].text, texts[i]) << i;
}

TEST(DxfTableStyle, CellTypeBlocks) {
    CellStyle c;
    c.align = 0;
    const auto tags = dt::cell_type_tags(c, "Standard");
    auto value = [&](std::int32_t code) {
        for (const Tag& t : tags)
            if (t.code == code) return t.value.as_i64();
        return std::int64_t{-999};
    };
    EXPECT_EQ(value(170), 1);
    EXPECT_EQ(value(63), 7);
    EXPECT_EQ(value(283), 0);
    c.align = 12;
    c.fill = Color::index(3);
    const auto t2 = dt::cell_type_tags(c, "Standard");
    EXPECT_EQ(t2[2].value.as_i64(), 9);
    EXPECT_EQ(t2[4].value.as_i64(), 3);
    EXPECT_EQ(t2.size(), 24u);
}

TEST(DxfTableStyle, ReadingTheObject) {
    const Groups head = {{100, "AcDbTableStyle"}, {3, ""}, {70, "0"}, {71, "0"}, {40, "0.1"}, {41, "0.2"}, {280, "1"}, {281, "0"}};
    const Groups data = {{7, " Mono "}, {140, "0.25"}, {170, "10"}, {62, "256"}, {283, "1"}, {274, "300"}, {275, "-3"}, {284, "0"}, {64, "0"}};
    const TableStyle s = dt::read_table_style("S", tags_of(concat({head, data})));
    EXPECT_EQ(s.name, "S");
    EXPECT_FALSE(s.title);
    EXPECT_TRUE(s.header);
    EXPECT_DOUBLE_EQ(s.margin, 0.1);
    EXPECT_DOUBLE_EQ(s.textHeight, 0.25);
    const CellStyle d = s.cell_style("Data");
    EXPECT_EQ(d.textStyle, "Mono");
    EXPECT_EQ(d.align, s.base_cell_style("Data")->align);  // 10 keeps the starting value
    EXPECT_EQ(d.textColor, Color::by_layer());
    EXPECT_EQ(d.fill, Color::index(7));
    EXPECT_EQ(d.borders.top.lineweight, Lineweight::by_layer());
    EXPECT_EQ(d.borders.insideH.lineweight, Lineweight::default_weight());
    EXPECT_FALSE(d.borders.top.visible);
    EXPECT_EQ(d.borders.top.color, Color::by_block());
    EXPECT_DOUBLE_EQ(d.marginV, 0.2);

    // Newer files open the object with its version, a 280 before the description.
    const Groups versioned = {{100, "AcDbTableStyle"}, {280, "0"}, {3, ""}, {70, "0"}, {71, "0"}, {280, "1"}, {281, "0"}};
    const TableStyle v = dt::read_table_style("V", tags_of(versioned));
    EXPECT_FALSE(v.title);
    EXPECT_TRUE(v.header);

    // Without the marker, from the first group; no 280/281: both rows on; 40 of -1: 0.06;
    // a 140 of 0 gives 0.18.
    const TableStyle plain = dt::read_table_style("P", tags_of({{40, "-1"}, {7, "Standard"}, {140, "0"}}));
    EXPECT_TRUE(plain.title && plain.header);
    EXPECT_DOUBLE_EQ(plain.margin, 0.06);
    EXPECT_DOUBLE_EQ(plain.textHeight, 0.18);
    EXPECT_DOUBLE_EQ(dt::read_table_style("N", tags_of({{40, "abc"}})).margin, 0.0);

    // Only three blocks count.
    const TableStyle four = dt::read_table_style(
        "F", tags_of({{7, "Standard"}, {7, "Standard"}, {7, "Standard"}, {7, "Standard"}, {170, "2"}}));
    EXPECT_EQ(four.cell_style("Title").align, four.base_cell_style("Title")->align);
}

// Real files give the blocks Data, Title, Header: the second block is the title row.
TEST(DxfTableStyle, BlocksInTheOrderOfRealFiles) {
    const TableStyle s = dt::read_table_style(
        "R", tags_of({{100, "AcDbTableStyle"}, {7, "Standard"}, {140, "0.18"}, {170, "2"}, {7, "Standard"},
                      {140, "0.25"}, {170, "5"}, {7, "Standard"}, {140, "0.2"}, {170, "8"}}));
    EXPECT_DOUBLE_EQ(s.cell_style("Data").textHeight, 0.18);
    EXPECT_DOUBLE_EQ(s.cell_style("Title").textHeight, 0.25);
    EXPECT_EQ(s.cell_style("Title").align, 5);
    EXPECT_DOUBLE_EQ(s.cell_style("Header").textHeight, 0.2);
    EXPECT_EQ(s.cell_style("Header").align, 8);
}

// A written style as its object's groups, with the CELLSTYLES texts after a BRIVOK group.
TagList written(const TableStyle& s) {
    TagList out{Tag::text(100, "AcDbTableStyle"), Tag::real(40, s.margin), Tag::real(41, s.margin),
                Tag::integer(280, s.title ? 0 : 1), Tag::integer(281, s.header ? 0 : 1)};
    for (std::string_view type : {"Data", "Title", "Header"}) {
        auto block = dt::cell_type_tags(s.cell_style(type), "Standard");
        out.insert(out.end(), block.begin(), block.end());
    }
    const auto x = dt::cell_styles_xdata(s);
    if (!x.empty()) {
        out.push_back(Tag::text(1001, "BRIVOK"));
        for (const auto& t : x) out.push_back(Tag::text(1000, t));
    }
    return out;
}

TEST(DxfTableStyle, CellStylesRoundTrip) {
    TableStyle plain;
    EXPECT_TRUE(dt::cell_styles_xdata(plain).empty());
    const TableStyle p = dt::read_table_style("Standard", written(plain));
    for (std::string_view n : {"Data", "Header", "Title"}) EXPECT_EQ(p.cell_style(n), plain.cell_style(n)) << n;

    // The style's own height survives a Data cell style of another height.
    TableStyle own;
    CellStyle data = *own.base_cell_style("Data");
    data.textHeight = 0.3;
    own.set_cell_style(data);
    CellStyle extra;
    extra.name = "Extra";
    own.set_cell_style(extra);
    const TableStyle back = dt::read_table_style("Standard", written(own));
    EXPECT_DOUBLE_EQ(back.textHeight, 0.18);
    EXPECT_EQ(back.cellStyles, own.cellStyles);
    EXPECT_EQ(back.cell_style("Header"), own.cell_style("Header"));

    // Of 70 entries, the first blank: entries 2 to 64 are read.
    std::string json = R"({"v":1,"styles":[{"name":"  "})";
    for (int i = 2; i <= 70; ++i) json += R"(,{"name":"c)" + std::to_string(i) + R"("})";
    json += "]}";
    const TableStyle many = dt::read_table_style(
        "M", tags_of({{7, "Standard"}, {1001, "BRIVOK"}, {1000, "CELLSTYLES"}, {1000, json}}));
    ASSERT_EQ(many.cellStyles.size(), 63u);
    EXPECT_EQ(many.cellStyles.front().name, "c2");
    EXPECT_EQ(many.cellStyles.back().name, "c64");
}

}  // namespace

#include "doc/table_style.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "doc/json.hpp"
#include "doc/table_style_json.hpp"

using brivok_color::Color;
using brivok_doc::entity::Lineweight;
using brivok_doc::tables::TableStyle;
using brivok_doc::tables::cellstyle::CellFormat;
using brivok_doc::tables::cellstyle::CellStyle;
using brivok_doc::tables::cellstyle::read_cell_style_text;
using brivok_doc::tables::cellstyle::read_cell_styles_text;
namespace dj = brivok_doc::json;

namespace {

CellStyle named(std::string name) {
    CellStyle c;
    c.name = std::move(name);
    return c;
}

}  // namespace

TEST(TableStyle, BuiltInCellStyles) {
    TableStyle t;
    t.textHeight = 0.25;
    t.margin = 0.1;
    const CellStyle title = t.cell_style("title");
    CellStyle want;
    want.name = "Title";
    want.textHeight = 0.25 * 1.4;
    want.marginH = want.marginV = 0.1;
    want.align = 5;
    want.merge = true;
    EXPECT_EQ(title, want);
    EXPECT_EQ(t.base_cell_style("HEADER")->name, "Header");
    EXPECT_EQ(t.base_cell_style("HEADER")->align, 5);
    EXPECT_EQ(t.base_cell_style("data")->name, "Data");
    EXPECT_FALSE(t.base_cell_style("Totals"));
    EXPECT_FALSE(t.base_cell_style("Data "));

    // Unknown and empty names give the effective "Data": built-in, then a stored override.
    EXPECT_EQ(t.cell_style(""), *t.base_cell_style("Data"));
    CellStyle data = *t.base_cell_style("Data");
    data.name = "DATA";
    data.precision = 4;
    t.set_cell_style(data);
    EXPECT_EQ(t.cell_style("nothing").name, "DATA");
    EXPECT_EQ(t.cell_style("nothing").precision, 4);
    EXPECT_TRUE(t.has_cell_style("title") && t.has_cell_style("data") && !t.has_cell_style("Totals"));

    EXPECT_EQ(TableStyle().cell_style_names(), (std::vector<std::string>{"Title", "Header", "Data"}));
    t.set_cell_style(named("Totals"));
    EXPECT_TRUE(t.has_cell_style("TOTALS"));
    EXPECT_EQ(t.cell_style_names(), (std::vector<std::string>{"Title", "Header", "Data", "Totals"}));
}

TEST(TableStyle, SetCellStyleStoresCleanOverridesOnly) {
    TableStyle t;
    CellStyle totals = named("  Totals  ");
    totals.align = 10;
    t.set_cell_style(totals);
    ASSERT_EQ(t.cellStyles.size(), 1u);
    EXPECT_EQ(t.cellStyles[0].name, "Totals");
    EXPECT_EQ(t.cellStyles[0].align, 4);

    // A style equal to the built-in one drops the override; texts compare byte for byte.
    CellStyle header = *t.base_cell_style("Header");
    header.name = "HEADER";
    header.textColor = Color::index(1);
    t.set_cell_style(header);
    EXPECT_EQ(t.cellStyles.size(), 2u);
    header.textColor = Color::by_block();
    t.set_cell_style(header);
    EXPECT_EQ(t.cellStyles.size(), 1u);
    header.textStyle = "standard";
    t.set_cell_style(header);
    EXPECT_EQ(t.cellStyles.size(), 2u);

    // 64 at most: a new name beyond is dropped, a stored one moves to the end.
    TableStyle full;
    for (int i = 0; i < 64; ++i) {
        std::string name = "S";  // (not "S" + ...: GCC 12 warns wrongly about the concatenation)
        name += std::to_string(i);
        full.set_cell_style(named(name));
    }
    ASSERT_EQ(full.cellStyles.size(), 64u);
    full.set_cell_style(named("S64"));
    EXPECT_EQ(full.cellStyles.size(), 64u);
    EXPECT_FALSE(full.has_cell_style("S64"));
    CellStyle again = named("s3");
    again.precision = 5;
    full.set_cell_style(again);
    EXPECT_EQ(full.cellStyles.size(), 64u);
    EXPECT_EQ(full.cellStyles.back().name, "s3");
    EXPECT_EQ(full.cellStyles[3].name, "S4");
}

TEST(CellStyle, Sanitized) {
    CellStyle c = named("  Totals\u3000");
    c.textStyle = "   ";
    c.textHeight = 2e9;
    c.marginH = -1.0;
    c.marginV = NAN;
    c.align = 0;
    c.precision = 12;
    c.fill = Color::index(3);
    CellStyle s = c.sanitized();
    EXPECT_EQ(s.name, "Totals");
    EXPECT_EQ(s.textStyle, "Standard");
    EXPECT_EQ(s.textHeight, 1e9);
    EXPECT_EQ(s.marginH, 0.0);
    EXPECT_EQ(s.marginV, 0.0);
    EXPECT_EQ(s.align, 4);
    EXPECT_EQ(s.precision, 8);
    EXPECT_EQ(s.fill, Color::index(3));

    for (double h : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        c.textHeight = h;
        EXPECT_EQ(c.sanitized().textHeight, 0.18) << h;
    }
    c.textStyle = " Mono";  // not trimmed
    EXPECT_EQ(c.sanitized().textStyle, " Mono");
    // 300 characters (two bytes each) keep their first 255.
    std::string longname;
    for (int i = 0; i < 300; ++i) longname += "\u00e9";
    c.name = longname;
    EXPECT_EQ(c.sanitized().name, longname.substr(0, 510));
}

TEST(CellStyle, FormatNumber) {
    struct Case {
        CellFormat format;
        std::uint8_t precision;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {CellFormat::General, 2, 1234.5, "1234.5"},
        {CellFormat::General, 2, 2.0, "2"},
        {CellFormat::General, 2, -0.004, "0"},
        {CellFormat::General, 2, 1e20, "100000000000000000000"},
        {CellFormat::General, 0, -0.4, "0"},
        {CellFormat::Text, 3, 0.1, "0.1"},
        {CellFormat::Decimal, 2, -0.004, "-0.00"},
        {CellFormat::Decimal, 2, 0.125, "0.12"},  // an exact tie goes to even
        {CellFormat::Decimal, 2, 0.375, "0.38"},
        {CellFormat::Decimal, 12, 1.0, "1.00000000"},
        {CellFormat::Decimal, 0, 2.5, "2"},
        {CellFormat::Percent, 1, 0.5, "50.0%"},
        {CellFormat::Percent, 0, 1e307, "#NUM"},
        {CellFormat::General, 2, NAN, "#NUM"},
        {CellFormat::Decimal, 2, INFINITY, "#NUM"},
        {CellFormat::Percent, 2, -INFINITY, "#NUM"},
    };
    for (const Case& c : cases) {
        CellStyle s;
        s.format = c.format;
        s.precision = c.precision;
        EXPECT_EQ(s.format_number(c.value), c.text) << c.value << " p" << int(c.precision);
    }
}

TEST(CellStyle, Json) {
    CellStyle c;
    EXPECT_EQ(dj::to_text(c),
              R"({"name":"Data","textStyle":"Standard","textHeight":0.18,"textColor":{"kind":"byBlock"},"fill":null,)"
              R"("align":4,"marginH":0.06,"marginV":0.06,"borders":{)"
              R"("top":{"visible":true,"color":{"kind":"byBlock"},"lineweight":"byBlock"},)"
              R"("insideH":{"visible":true,"color":{"kind":"byBlock"},"lineweight":"byBlock"},)"
              R"("bottom":{"visible":true,"color":{"kind":"byBlock"},"lineweight":"byBlock"},)"
              R"("left":{"visible":true,"color":{"kind":"byBlock"},"lineweight":"byBlock"},)"
              R"("insideV":{"visible":true,"color":{"kind":"byBlock"},"lineweight":"byBlock"},)"
              R"("right":{"visible":true,"color":{"kind":"byBlock"},"lineweight":"byBlock"}},)"
              R"("format":"general","precision":2,"merge":false})");

    // Round trip through text and through the array form.
    c.name = "Totals";
    c.fill = Color::true_color({10, 20, 30});
    c.format = CellFormat::Percent;
    c.borders.insideV.visible = false;
    c.borders.left.lineweight = Lineweight::mm100(35);
    EXPECT_EQ(read_cell_style_text(dj::to_text(c)).value(), c);
    EXPECT_EQ(read_cell_styles_text("[" + dj::to_text(c) + "," + dj::to_text(CellStyle()) + "]").value(),
              (std::vector<CellStyle>{c, CellStyle()}));

    EXPECT_EQ(read_cell_style_text("{}").value(), CellStyle());
    CellStyle two;
    two.name = "Totals";
    two.align = 7;
    EXPECT_EQ(read_cell_style_text(R"({"name":"Totals","align":7,"other":[1]})").value(), two);
    EXPECT_EQ(read_cell_style_text(R"(["Totals","Standard",0.18])")->name, "Totals");
    EXPECT_EQ(read_cell_style_text(R"({"format":{"text":null}})")->format, CellFormat::Text);
    CellStyle border;
    border.borders.top.visible = false;
    EXPECT_EQ(read_cell_style_text(R"({"borders":{"top":{"visible":false}}})").value(), border);

    struct Bad {
        const char* text;
        const char* error;
    };
    const Bad bad[] = {
        {R"({"format":"currency"})",
         "unknown variant `currency`, expected one of `general`, `decimal`, `percent`, `text` at line 1 column 20"},
        {R"({"format":1})", "invalid type: integer `1`, expected variant identifier at line 1 column 11"},
        {R"({"align":"7"})", "invalid type: string \"7\", expected u8 at line 1 column 12"},
        {R"({"align":256})", "invalid value: integer `256`, expected u8 at line 1 column 12"},
        {R"({"name":"a","name":"b"})", "duplicate field `name` at line 1 column 18"},
        {R"({"borders":[1]})", "invalid type: integer `1`, expected struct CellBorder at line 1 column 13"},
        {R"({"borders":5})", "invalid type: integer `5`, expected struct CellBorders at line 1 column 12"},
        {"true", "invalid type: boolean `true`, expected struct CellStyle at line 1 column 4"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        const auto got = read_cell_style_text(b.text);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), b.error);
    }
}

TEST(TableStyle, Json) {
    TableStyle t;
    EXPECT_EQ(dj::dump(dj::to_value(t)), R"({"header":true,"margin":0.06,"name":"Standard","textHeight":0.18,"title":true})");
    t.set_cell_style(named("Totals"));
    const dj::Value v = dj::to_value(t);
    ASSERT_EQ(v["cellStyles"].size(), 1u);
    EXPECT_EQ(v["cellStyles"][0]["name"], "Totals");
    EXPECT_TRUE(v["cellStyles"][0]["fill"].is_null());
}

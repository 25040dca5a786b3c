/*
 * Pins the JSON form of a dimension style from both sides: the literal text the writer gives, and
 * what the reader accepts, fills in or refuses. The writing tests compare the output with the
 * field table, so a new or moved field has to change both together with the strings and counts
 * here. The reading tests compare whole styles, so a field lost on the way shows as inequality.
 */
#include "doc/dim_style.hpp"

#include <gtest/gtest.h>

#include "doc/dim_style_json.hpp"
#include "doc/dim_vars.hpp"
#include "doc/json.hpp"

using brivok_color::Color;
using brivok_doc::tables::dim_fields;
using brivok_doc::tables::dim_vars;
using brivok_doc::tables::DimStyle;
using brivok_doc::tables::read_dim_style;
using brivok_doc::tables::read_dim_style_text;
namespace dj = brivok_doc::json;

TEST(DimStyle, WritesAll69KeysInFieldOrder) {
    const std::string text = dj::to_text(DimStyle());
    EXPECT_TRUE(text.starts_with(R"({"name":"Standard","scale":1.0,"arrowSize":0.18,"extOffset":0.0625,)")) << text;
    EXPECT_TRUE(text.ends_with(R"("dimLineweight":-2,"extLineweight":-2,"fixedExt":false,"fixedExtLength":1.0,)"
                               R"("jogAngle":45.0})"))
        << text;
    // The value form serves lookups by key; it does not keep field order, which is why the order
    // check further down parses the text again.
    const dj::Value v = dj::to_value(DimStyle());
    EXPECT_EQ(v.size(), 69u);
    EXPECT_EQ(dj::dump(v["dimLineColor"]), R"({"kind":"byBlock"})");
    EXPECT_EQ(v["decimalSeparator"], ".");
    EXPECT_EQ(v["textStyle"], "Standard");
    // The field table and the writer agree.
    const dj::Ordered ordered = dj::parse_ordered(text).value();
    std::size_t i = 0;
    for (const auto& [key, _] : ordered.items()) EXPECT_EQ(key, dim_fields()[i++].key);
    // The variable table has two entries fewer than there are keys and starts at DIMSCALE, not at
    // name, so an index into one table does not fit the other.
    EXPECT_EQ(dim_vars().size(), 67u);
    EXPECT_EQ(dim_vars().front().var, "DIMSCALE");
    EXPECT_EQ(dim_vars()[13].var, "DIMBLK1");
    EXPECT_EQ(dim_vars().back().key, "jogAngle");
}

TEST(DimStyle, Iso25DiffersInFifteenFields) {
    const dj::Value standard = dj::to_value(DimStyle()), iso = dj::to_value(DimStyle::iso25());
    dj::Value diff = dj::Value::object();
    for (const auto& [key, value] : iso.items()) {
        if (standard[key] != value) diff[key] = value;
    }
    // The dump lists keys in byte order, not field order, so name stands between forceLineInside
    // and textAbove.
    EXPECT_EQ(dj::dump(diff),
              R"({"arrowSize":2.5,"baselineSpacing":3.75,"centerMark":2.5,"decimals":2,"extExtend":1.25,)"
              R"("extOffset":0.625,"forceLineInside":true,"name":"ISO-25","textAbove":1,"textGap":0.625,)"
              R"("textHeight":2.5,"textInsideHorizontal":false,"textOutsideHorizontal":false,"tolJust":0,)"
              R"("zeroSuppression":8})");
}

TEST(DimStyle, ReadsObjectsAndArrays) {
    // Round trip through the value and the text forms.
    EXPECT_EQ(read_dim_style(dj::to_value(DimStyle::iso25())).value(), DimStyle::iso25());
    DimStyle odd = DimStyle::iso25();
    odd.textColor = Color::true_color({1, 2, 3});
    odd.dimLineweight = 211;
    odd.post = "<> mm";
    EXPECT_EQ(read_dim_style_text(dj::to_text(odd)).value(), odd);

    EXPECT_EQ(read_dim_style_text("{}").value(), DimStyle());
    DimStyle a;
    a.name = "A";
    // An unknown key is skipped together with its value, even when that is an array.
    EXPECT_EQ(read_dim_style_text(R"({"name":"A","unknown":[1,2]})").value(), a);
    // A missing key is Standard's, even next to ISO-25 values.
    EXPECT_EQ(read_dim_style_text(R"({"arrowSize":2.5})")->textHeight, 0.18);
    EXPECT_EQ(read_dim_style_text(R"({"scale":2})")->scale, 2.0);
    // An array fills fields by position: "B" is the name, 3 the scale, and the fields after them
    // keep their defaults.
    EXPECT_EQ(read_dim_style_text(R"(["B",3])")->scale, 3.0);
    EXPECT_EQ(read_dim_style_text(R"(["B",3])")->name, "B");

    struct Case {
        const char* text;
        const char* error;
    };
    // The column reported is that of the value's last character: in {"decimals":2.0} the value
    // covers columns 13 to 15. Nothing is rounded or clamped here, unlike in apply_fields.
    const Case cases[] = {
        {R"({"decimals":2.0})", "invalid type: floating point `2.0`, expected u8 at line 1 column 15"},
        {R"({"decimals":256})", "invalid value: integer `256`, expected u8 at line 1 column 15"},
        {R"({"dimLineweight":40000})", "invalid value: integer `40000`, expected i16 at line 1 column 22"},
        {R"({"alt":1})", "invalid type: integer `1`, expected a boolean at line 1 column 8"},
        {R"({"post":5})", "invalid type: integer `5`, expected a string at line 1 column 9"},
        {R"({"scale":null})", "invalid type: null, expected f64 at line 1 column 13"},
        {"5", "invalid type: integer `5`, expected struct DimStyle at line 1 column 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = read_dim_style_text(c.text);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), c.error);
    }
    EXPECT_FALSE(read_dim_style_text(R"({"textColor":1})"));
    // 70 values are one too many.
    const dj::Ordered standard = dj::parse_ordered(dj::to_text(DimStyle())).value();
    // Values go in by position, so they must come from the ordered form; sorted keys would put
    // arrowSize where the name belongs.
    dj::Ordered seventy = dj::Ordered::array();
    for (const auto& [key, value] : standard.items()) seventy.push_back(value);
    EXPECT_EQ(read_dim_style_text(dj::dump(seventy)).value(), DimStyle());
    seventy.push_back(0);
    // Fifty characters end inside the expected count, so the rest of the message is left open.
    EXPECT_EQ(read_dim_style_text(dj::dump(seventy)).error().substr(0, 50), "invalid length 70, expected struct DimStyle with 6");
}

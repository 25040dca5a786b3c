#include "doc/dim_vars.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "doc/dim_style.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/dimension.hpp"
#include "doc/json.hpp"

using brivok_color::Color;
using brivok_doc::Drawing;
using brivok_doc::entity::DimKind;
using brivok_doc::entity::Dimension;
using brivok_doc::header::HVal;
using brivok_doc::tables::DimStyle;
namespace dj = brivok_doc::json;

namespace {

// The value of a field after applying {key: value} to Standard, as JSON text; "refused" when the
// key came back.
std::string applied(const char* key, const char* value_json, const char* field) {
    DimStyle s;
    dj::Value fields = dj::Value::object();
    fields[key] = dj::parse(value_json).value();
    const auto refused = s.apply_fields(fields);
    if (!refused.empty()) return "refused";
    return dj::dump(dj::to_value(s)[field]);
}

}  // namespace

TEST(DimVars, FieldName) {
    struct Case {
        const char* text;
        const char* key;  // null: nothing
    };
    const Case cases[] = {
        {"DIMASZ", "arrowSize"}, {"dimasz", "arrowSize"},     {"DimAsz", "arrowSize"}, {"ARROWSIZE", "arrowSize"},
        {"NAME", "name"},        {"Annotative", "annotative"}, {"DIMJOGANG", "jogAngle"}, {"dimclrt", "textColor"},
        {"DIMFOO", nullptr},     {"", nullptr},               {"DIMASZ ", nullptr},     {"DIMUPT", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = DimStyle::field_name(c.text);
        if (c.key == nullptr) {
            EXPECT_FALSE(got);
        } else {
            EXPECT_EQ(got.value_or("<none>"), c.key);
        }
    }
}

TEST(DimVars, ApplyConvertsAndChecksEachValue) {
    struct Case {
        const char* key;
        const char* value;
        const char* field;
        const char* want;  // JSON of the field afterwards, or "refused"
    };
    const Case cases[] = {
        // booleans
        {"DIMTIH", R"("YES")", "textInsideHorizontal", "true"},
        {"DIMTIH", R"("yes")", "textInsideHorizontal", "true"},
        {"DIMTOH", R"("y")", "textOutsideHorizontal", "false"},
        {"DIMTOH", R"(" on")", "textOutsideHorizontal", "false"},
        {"DIMTOL", "0.5", "tolerance", "true"},
        {"DIMTOL", R"("1")", "tolerance", "true"},
        {"DIMTOL", "[]", "tolerance", "refused"},
        {"DIMTOL", "null", "tolerance", "refused"},
        // bytes
        {"DIMDEC", "2.6", "decimals", "3"},
        {"DIMDEC", "-1", "decimals", "0"},
        {"DIMDEC", "300.0", "decimals", "refused"},  // 255, more places than are drawn
        {"DIMDEC", "8", "decimals", "8"},
        {"DIMDEC", "9", "decimals", "refused"},
        {"DIMDEC", "8.4", "decimals", "8"},
        {"DIMTDEC", "9", "tolDecimals", "refused"},
        {"DIMTAD", "4", "textAbove", "4"},
        {"DIMTAD", "5", "textAbove", "refused"},
        {"DIMLUNIT", "0", "linearUnit", "refused"},
        {"DIMAUNIT", "5", "angularUnit", "refused"},
        {"DIMFRAC", "3", "fractionFormat", "refused"},
        {"DIMDEC", "300", "decimals", "refused"},
        {"DIMDEC", R"(" 2.5 ")", "decimals", "3"},
        {"DIMDEC", "true", "decimals", "1"},
        {"DIMDEC", R"("two")", "decimals", "refused"},
        {"DIMATFIT", "4", "fit", "refused"},
        {"DIMATFIT", "3", "fit", "3"},
        {"DIMTMOVE", "2.4", "textMove", "2"},
        {"DIMTMOVE", "2.5", "textMove", "refused"},
        // lineweights
        {"DIMLWD", R"("BYLAYER")", "dimLineweight", "-1"},
        {"DIMLWD", R"(" ByBlock ")", "dimLineweight", "-2"},
        {"DIMLWE", R"("default")", "extLineweight", "-3"},
        {"DIMLWD", "212", "dimLineweight", "refused"},
        {"DIMLWD", "-4", "dimLineweight", "refused"},
        {"DIMLWD", "12.4", "dimLineweight", "12"},
        {"DIMLWD", "500.5", "dimLineweight", "211"},
        {"DIMLWD", "18446744073709551615", "dimLineweight", "211"},
        {"DIMLWD", R"("thick")", "dimLineweight", "refused"},
        // colours
        {"DIMCLRD", "0", "dimLineColor", R"({"kind":"byBlock"})"},
        {"DIMCLRD", "1", "dimLineColor", R"({"kind":"index","value":1})"},
        {"DIMCLRD", "256", "dimLineColor", R"({"kind":"byLayer"})"},
        {"DIMCLRD", "-5", "dimLineColor", "refused"},
        {"DIMCLRD", "300", "dimLineColor", "refused"},
        {"DIMCLRD", "40000", "dimLineColor", "refused"},
        {"DIMCLRD", "1.0", "dimLineColor", "refused"},
        {"DIMCLRE", R"("red")", "extLineColor", R"({"kind":"index","value":1})"},
        {"DIMCLRE", R"("no colour")", "extLineColor", "refused"},
        {"DIMCLRT", R"({"kind":"true","value":[1,2,3]})", "textColor", R"({"kind":"true","value":[1,2,3]})"},
        {"textColor", R"({"kind":"index","value":300})", "textColor", "refused"},
        // texts
        {"DIMPOST", "5", "post", R"("5")"},
        {"DIMPOST", "2.0", "post", R"("2.0")"},
        {"DIMPOST", "false", "post", "refused"},
        {"DIMBLK", R"("_DOT")", "arrowBlock", R"("_DOT")"},
        {"DIMDSEP", R"(",")", "decimalSeparator", R"(",")"},
        {"DIMDSEP", R"("ab")", "decimalSeparator", "refused"},
        {"DIMDSEP", R"("")", "decimalSeparator", "refused"},
        {"DIMDSEP", R"("\t")", "decimalSeparator", "refused"},
        {"DIMDSEP", R"("\u00b7")", "decimalSeparator", "\"\u00b7\""},
        // doubles and their ranges
        {"DIMTXT", "0", "textHeight", "refused"},
        {"DIMTXT", R"("big")", "textHeight", "refused"},
        {"DIMTXT", R"("inf")", "textHeight", "refused"},
        {"DIMTXT", R"(" 2.5")", "textHeight", "2.5"},
        {"DIMSCALE", "0", "scale", "0.0"},
        {"DIMSCALE", "-1", "scale", "refused"},
        {"DIMJOGANG", "4.9", "jogAngle", "refused"},
        {"DIMJOGANG", "90", "jogAngle", "90.0"},
        {"DIMTP", "-0.5", "tolPlus", "-0.5"},
        {"annotative", "1", "annotative", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        EXPECT_EQ(applied(c.key, c.value, c.field), c.want);
    }
}

TEST(DimVars, ApplyReportsRefusedKeysAndKeepsTheRest) {
    DimStyle s;
    const auto refused = s.apply_fields(dj::parse(R"({"name":"X","DIMDEC":2.6,"DIMLWD":"BYLAYER",)"
                                                  R"("DIMCLRD":"red","DIMJOGANG":4.9,"bogus":1})")
                                            .value());
    EXPECT_EQ(refused, (std::vector<std::string>{"DIMJOGANG", "bogus", "name"}));
    EXPECT_EQ(s.name, "Standard");
    EXPECT_EQ(s.decimals, 3);
    EXPECT_EQ(s.dimLineweight, -1);
    EXPECT_EQ(s.dimLineColor, Color::index(1));
    EXPECT_EQ(s.jogAngle, 45.0);

    // Keys apply in byte order: the camel-case key sorts after the variable and wins.
    DimStyle t;
    EXPECT_TRUE(t.apply_fields(dj::parse(R"({"arrowSize":2,"DIMASZ":1})").value()).empty());
    EXPECT_EQ(t.arrowSize, 2.0);
    EXPECT_TRUE(t.apply_fields(dj::Value::object()).empty());
    EXPECT_EQ(t.apply_fields(dj::Value::array()), std::vector<std::string>{});

    dj::Value over = dj::Value::object();
    over["decimals"] = 1;
    over["textHeight"] = 0;
    const DimStyle o = DimStyle::iso25().with_overrides(dj::Object(over));
    EXPECT_EQ(o.decimals, 1);
    EXPECT_EQ(o.textHeight, 2.5);
    EXPECT_EQ(DimStyle::iso25().with_overrides(dj::Object()), DimStyle::iso25());
}

TEST(DimVars, EffectiveScale) {
    DimStyle s;
    EXPECT_EQ(s.effective_scale(3.0), 1.0);
    s.scale = 0.0;
    EXPECT_EQ(s.effective_scale(3.0), 3.0);
    EXPECT_EQ(s.effective_scale(-3.0), 1.0);
    s.scale = NAN;
    EXPECT_EQ(s.effective_scale(INFINITY), 1.0);
}

TEST(DimVars, OverridesFromTheHeader) {
    Drawing d = Drawing::new_imperial();
    d.header.set_f64("DIMSCALE", 2.0);
    d.header.set_i64("DIMDEC", 4);
    d.header.set_str("DIMTXSTY", "STANDARD");
    d.header.set_str("DIMTXT", "tall");  // refused: no override
    d.header.set_i64("DIMCLRD", 1);
    EXPECT_EQ(dj::dump(d.dim_overrides().value()), R"({"dimLineColor":{"kind":"index","value":1},"scale":2.0})");

    // An integer DIMSCALE, as setvar may store it, gives the double field's value.
    Drawing i = Drawing::new_imperial();
    i.header.set_i64("DIMSCALE", 2);
    EXPECT_EQ(dj::dump(i.dim_overrides().value()), R"({"scale":2.0})");

    // Against ISO-25 the same DIMDEC differs.
    Drawing m = Drawing::new_metric();
    m.header.set_i64("DIMDEC", 4);
    EXPECT_EQ(dj::dump(m.dim_overrides().value()), R"({"decimals":4})");
    // No current style, no overrides.
    m.header.set_str("DIMSTYLE", "missing");
    EXPECT_TRUE(m.dim_overrides().empty());
}

TEST(DimVars, SyncKeepsEveryVariable) {
    Drawing d = Drawing::new_metric();
    d.header.vars.clear();
    d.header.set_str("DIMSTYLE", "iso-25");
    d.header.set_i64("DIMCLRD", 7);      // a colour into an integer: its number
    d.header.set_i64("DIMSCALE", 5);     // a whole double stays an integer
    d.header.set_i64("DIMTXT", 1);       // a fraction becomes a real rather than be lost
    d.header.set_f64("DIMDEC", 9.0);     // a byte into a real
    d.header.set_str("DIMBLK", "x");
    d.header.set_i64("DIMTOFL", 0);
    d.header.set_f64("DIMTOH", 1.0);     // a boolean into a real
    d.header.set_i64("DIMPOST", 3);      // a text into an integer: the text
    d.sync_dim_vars();
    EXPECT_EQ(*d.header.get("DIMCLRD"), HVal::integer(0));
    EXPECT_EQ(*d.header.get("DIMSCALE"), HVal::integer(1));
    EXPECT_EQ(*d.header.get("DIMTXT"), HVal::real(2.5));
    EXPECT_EQ(*d.header.get("DIMDEC"), HVal::real(2.0));
    EXPECT_EQ(*d.header.get("DIMBLK"), HVal::text(""));
    EXPECT_EQ(*d.header.get("DIMTOFL"), HVal::integer(1));
    EXPECT_EQ(*d.header.get("DIMTOH"), HVal::real(0.0));
    EXPECT_EQ(*d.header.get("DIMPOST"), HVal::text(""));
    EXPECT_EQ(d.header.get("DIMASZ"), nullptr);  // not added
    EXPECT_EQ(d.header.vars.size(), 9u);

    // Without a current style nothing changes.
    d.header.set_str("DIMSTYLE", "gone");
    d.header.set_i64("DIMCLRD", 3);
    const auto expected = d.header;
    d.sync_dim_vars();
    EXPECT_EQ(d.header, expected);
}

// A true colour has no number of its own: the header's nearest number would stand on every new
// dimension as an override of another colour.
TEST(DimVars, SyncDropsATrueColourTheHeaderCannotHold) {
    Drawing d = Drawing::new_imperial();
    d.header.set_i64("DIMCLRD", 3);
    d.header.set_i64("DIMCLRT", 3);
    d.dim_styles.front().dimLineColor = Color::true_color({10, 20, 30});
    d.dim_styles.front().textColor = Color::index(5);
    d.sync_dim_vars();
    EXPECT_EQ(d.header.get("DIMCLRD"), nullptr);
    EXPECT_EQ(*d.header.get("DIMCLRT"), HVal::integer(5));
    EXPECT_TRUE(d.dim_overrides().empty());
    // Read without the header, it shows its nearest number.
    const auto shown = brivok_doc::tables::dim_var_value(d, "DIMCLRD");
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown, HVal::integer(Color::true_color({10, 20, 30}).to_aci()));
}

TEST(DimVars, FollowText) {
    Dimension dim;
    dim.kind = DimKind::linear(0.0);
    dim.p13 = {0, 0, 0};
    dim.p14 = {10, 0, 0};
    dim.defpt = {10, 5, 3};
    dim.textMid = {4, 8, 0};
    dim.userTextPos = true;
    DimStyle s;
    s.textAbove = 1;  // text height 0.18 and gap 0.09 at scale 1

    Dimension moved = dim;
    s.follow_text(moved, 1.0);
    EXPECT_NEAR(moved.defpt.y, 8.0 - 0.18, 1e-12);
    EXPECT_EQ(moved.defpt.x, 10.0);
    EXPECT_EQ(moved.defpt.z, 3.0);

    // Below the line, and centred with a vertical offset.
    s.textAbove = 4;
    moved = dim;
    s.follow_text(moved, 1.0);
    EXPECT_NEAR(moved.defpt.y, 8.18, 1e-12);
    s.textAbove = 0;
    s.textVerticalPos = 2.0;
    moved = dim;
    s.follow_text(moved, 2.0);  // the fallback scale is not used while scale is 1
    EXPECT_NEAR(moved.defpt.y, 8.0 - 0.36, 1e-12);

    // A vertical dimension's normal points left whichever way it runs.
    s.textAbove = 1;
    Dimension vertical = dim;
    vertical.kind = DimKind::linear(-brivok_geom::kPi / 2);
    s.follow_text(vertical, 1.0);
    EXPECT_NEAR(vertical.defpt.x, 4.0 + 0.18, 1e-12);

    // Aligned: along p13 -> p14; the far side from p13 for textAbove 2.
    Dimension aligned = dim;
    aligned.kind = DimKind::of(DimKind::Tag::Aligned);
    s.textAbove = 2;
    s.follow_text(aligned, 1.0);
    EXPECT_NEAR(aligned.defpt.y, 8.0 - 0.18, 1e-12);

    // Nothing happens when the text was not placed, the style keeps the line, the kind has no
    // direction, or the points coincide.
    s.textAbove = 1;
    for (int i = 0; i < 4; ++i) {
        Dimension same = dim;
        DimStyle st = s;
        if (i == 0) same.userTextPos = false;
        if (i == 1) st.textMove = 1;
        if (i == 2) same.kind = DimKind::of(DimKind::Tag::Radius);
        if (i == 3) {
            same.kind = DimKind::of(DimKind::Tag::Aligned);
            same.p14 = same.p13;
        }
        const Dimension before = same;
        st.follow_text(same, 1.0);
        EXPECT_EQ(same, before) << i;
    }
    Dimension bad = dim;
    bad.textMid.x = INFINITY;
    s.follow_text(bad, 1.0);
    EXPECT_EQ(bad.defpt, dim.defpt);
}

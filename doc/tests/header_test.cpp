#include "doc/header.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "doc/json.hpp"

using brivok_doc::header::Header;
using brivok_doc::header::HVal;
using brivok_geom::Vec2;
using brivok_geom::Vec3;

TEST(Header, NamesAreNormalised) {
    const Header h = Header::metric();
    ASSERT_NE(h.get("LUNITS"), nullptr);
    EXPECT_EQ(h.get("$lunits"), h.get("LUNITS"));
    EXPECT_EQ(h.get("$$LUnits"), h.get("LUNITS"));
    EXPECT_EQ(h.get("lun$its"), nullptr);
    Header e;
    e.set("$$abc", HVal::integer(1));
    ASSERT_EQ(e.vars.size(), 1u);
    EXPECT_EQ(e.vars.begin()->first, "ABC");
    e.set_i64("Abc", 2);
    EXPECT_EQ(e.vars.size(), 1u);
    EXPECT_EQ(e.i64("abc", 0), 2);
    // Only ASCII letters fold; a dollar sign after the first other character stays.
    EXPECT_EQ(Header::normalize("$$a$b\xC3\xA9"), "A$B\xC3\xA9");
    EXPECT_EQ(Header::normalize("$$"), "");
}

TEST(Header, Defaults) {
    const Header c = Header::common(), m = Header::metric(), i = Header::imperial();
    EXPECT_EQ(c.vars.size(), 33u);
    EXPECT_EQ(m.vars.size(), 40u);
    EXPECT_EQ(i.vars.size(), 42u);
    EXPECT_EQ(m.i64("LUNITS", 0), 2);
    EXPECT_EQ(m.i64("INSUNITS", 0), 4);
    EXPECT_EQ(i.i64("INSUNITS", 0), 1);
    EXPECT_EQ(m.point("LIMMAX"), Vec3(420, 297, 0));
    EXPECT_EQ(i.point("LIMMAX"), Vec3(12, 9, 0));
    EXPECT_EQ(m.f64("CHAMFERA", -7.0), -7.0);
    EXPECT_EQ(i.f64("CHAMFERA", -7.0), 0.0);
    EXPECT_EQ(c.point("INSBASE"), Vec3(0, 0, 0));
    EXPECT_EQ(c.str("CECOLOR", "dflt"), "dflt");  // an integer is not text
    EXPECT_EQ(c.str("CLAYER", ""), "0");
    EXPECT_EQ(c.str("DIMSTYLE", ""), "Standard");
    EXPECT_EQ(c.i64("CECOLOR", 0), 256);
    EXPECT_EQ(c.f64("TEXTSIZE", 9.0), 9.0);
    EXPECT_EQ(m.f64("TEXTSIZE", 9.0), 2.5);
    EXPECT_EQ(c.point("CLAYER"), std::nullopt);
}

TEST(HVal, ToDouble) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        HVal v;
        std::optional<double> as_f64;
        double f64;  // Header::f64 with default -1
    } cases[] = {
        {"int", HVal::integer(3), 3.0, 3.0},
        {"real", HVal::real(2.25), 2.25, 2.25},
        {"real inf", HVal::real(inf), inf, -1},
        {"text padded", HVal::text(" 2.5 "), 2.5, 2.5},
        {"text unicode space", HVal::text("\u00A02.5\u3000"), 2.5, 2.5},
        {"text exponent", HVal::text("-1.5E2"), -150.0, -150.0},
        {"text plus", HVal::text("+.5"), 0.5, 0.5},
        {"text trailing point", HVal::text("5."), 5.0, 5.0},
        {"text inf", HVal::text("inf"), inf, -1},
        {"text -Infinity", HVal::text("-Infinity"), -inf, -1},
        {"text huge", HVal::text("1e400"), inf, -1},
        {"text lone point", HVal::text("."), std::nullopt, -1},
        {"text empty", HVal::text(""), std::nullopt, -1},
        {"text hex", HVal::text("0x10"), std::nullopt, -1},
        {"text nan payload", HVal::text("nan(1)"), std::nullopt, -1},
        {"text bare exponent", HVal::text("1e"), std::nullopt, -1},
        {"text two signs", HVal::text("+-1"), std::nullopt, -1},
        {"point", HVal::point({1, 2, 3}), std::nullopt, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.v.as_f64(), c.as_f64);
        Header h;
        h.set("V", c.v);
        EXPECT_EQ(h.f64("V", -1.0), c.f64);
    }
    EXPECT_TRUE(std::isnan(*HVal::text("NaN").as_f64()));
    Header h;
    h.set_str("V", "nan");
    EXPECT_EQ(h.f64("V", -1.0), -1.0);
}

TEST(HVal, ToInteger) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* name;
        HVal v;
        std::optional<std::int64_t> want;
    } cases[] = {
        {"int", HVal::integer(-9), -9},
        {"2.5", HVal::real(2.5), 3},
        {"-2.5", HVal::real(-2.5), -3},
        {"2.4", HVal::real(2.4), 2},
        {"1e30", HVal::real(1e30), max},
        {"-1e30", HVal::real(-1e30), min},
        {"nan", HVal::real(std::nan("")), std::nullopt},
        {"+7", HVal::text(" +7 "), 7},
        {"-12", HVal::text("-12"), -12},
        {"7.0", HVal::text("7.0"), std::nullopt},
        {"too big", HVal::text("99999999999999999999"), std::nullopt},
        {"min", HVal::text("-9223372036854775808"), min},
        {"lone sign", HVal::text("-"), std::nullopt},
        {"empty", HVal::text(""), std::nullopt},
        {"hex", HVal::text("0x1"), std::nullopt},
        {"point", HVal::point({}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.v.as_i64(), c.want);
        Header h;
        h.set("V", c.v);
        EXPECT_EQ(h.i64("V", 42), c.want.value_or(42));
    }
}

TEST(Header, SnapAndGridUnits) {
    struct Case {
        const char* name;
        std::optional<HVal> v;
        Vec2 snap, grid;
    } cases[] = {
        {"missing", std::nullopt, {0.5, 0.5}, {0.5, 0.5}},
        {"(0,1)", HVal::point({0, 1, 0}), {0.5, 0.5}, {0, 1}},
        {"(2,3)", HVal::point({2, 3, 9}), {2, 3}, {2, 3}},
        {"negative", HVal::point({-1, 1, 0}), {0.5, 0.5}, {0.5, 0.5}},
        {"infinite", HVal::point({std::numeric_limits<double>::infinity(), 1, 0}), {0.5, 0.5}, {0.5, 0.5}},
        {"real", HVal::real(1.0), {0.5, 0.5}, {0.5, 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Header h;
        if (c.v) {
            h.set("SNAPUNIT", *c.v);
            h.set("GRIDUNIT", *c.v);
        }
        EXPECT_EQ(h.snap_unit(), c.snap);
        EXPECT_EQ(h.grid_unit(), c.grid);
    }
}

TEST(HVal, Json) {
    namespace dj = brivok_doc::json;
    EXPECT_EQ(dj::to_text(HVal::integer(-3)), "-3");
    EXPECT_EQ(dj::to_text(HVal::real(2.0)), "2.0");
    EXPECT_EQ(dj::to_text(HVal::real(std::nan(""))), "null");
    EXPECT_EQ(dj::to_text(HVal::text("a\"b")), "\"a\\\"b\"");
    EXPECT_EQ(dj::to_text(HVal::point({1, 2, 3})), R"({"x":1.0,"y":2.0,"z":3.0})");
    EXPECT_EQ(dj::dump(dj::to_value(HVal::point({1, 2, 3}))), R"({"x":1.0,"y":2.0,"z":3.0})");
}

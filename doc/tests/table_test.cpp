#include "doc/entity/table.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "doc/json.hpp"
#include "geom/finite.hpp"

namespace dj = brivok_doc::json;
namespace be = brivok_doc::entity;
namespace tb = brivok_doc::tables::tablebreak;

TEST(TableRecord, PresenceRules) {
    be::Table t;
    t.style = "Standard";
    EXPECT_EQ(dj::to_text(t),
              R"({"insert":{"x":0.0,"y":0.0,"z":0.0},"colWidths":[],"rowHeights":[],"cells":[],"style":"Standard",)"
              R"("textHeight":0.18,"title":false,"header":false})");
    be::TableCell merged;
    merged.text = "A";
    merged.merged = std::pair<std::uint32_t, std::uint32_t>{2, 3};
    be::TableCell plain;
    EXPECT_EQ(dj::to_text(merged), R"({"text":"A","merged":[2,3]})");
    EXPECT_EQ(dj::to_text(plain), R"({"text":"","merged":null})");
    plain.style = "Data";
    plain.formula = "=A1";
    EXPECT_EQ(dj::to_text(plain), R"({"text":"","merged":null,"style":"Data","formula":"=A1"})");

    t.cells = {{merged, plain}, {}};
    t.colWidths = {1, 2};
    t.rowHeights = {0.5};
    t.rowStyles = {"Title"};
    t.breaks = tb::TableBreak{};
    t.dataLink = tb::DataLink{"data.csv", 2};
    const std::string text = dj::to_text(t);
    EXPECT_NE(text.find(R"("cells":[[{"text":"A","merged":[2,3]},{"text":"","merged":null,"style":"Data","formula":"=A1"}],[]])"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with(R"("header":false,"rowStyles":["Title"],"breaks":{"enabled":false,"direction":"right",)"
                               R"("repeatTop":true,"repeatBottom":false,"height":0.0,"heights":[],"spacing":0.5,"offsets":[]},)"
                               R"("dataLink":{"path":"data.csv","startRow":2}})"))
        << text;
    auto parsed = dj::parse(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(dj::to_value(t), *parsed);
}

TEST(TableRecord, NonFiniteCheck) {
    be::Table t;
    t.cells = {{be::TableCell{}}};
    EXPECT_TRUE(brivok_geom::finite::is_finite(t));
    be::Table w = t;
    w.rowHeights = {1, INFINITY};
    EXPECT_FALSE(brivok_geom::finite::is_finite(w));
    be::Table b = t;
    b.breaks = tb::TableBreak{};
    EXPECT_TRUE(brivok_geom::finite::is_finite(b));
    b.breaks->offsets = {{0, 0}, {std::numeric_limits<double>::infinity(), 0}};
    EXPECT_FALSE(brivok_geom::finite::is_finite(b));
    b.breaks->offsets.clear();
    b.breaks->spacing = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(brivok_geom::finite::is_finite(b));
}

TEST(TableBreak, ReadDefaultsAndRoundTrip) {
    auto empty = tb::read_table_break_text("{}");
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(*empty, tb::TableBreak{});
    EXPECT_FALSE(empty->enabled);
    EXPECT_EQ(empty->direction, tb::BreakDirection::Right);
    EXPECT_TRUE(empty->repeatTop);
    EXPECT_EQ(empty->spacing, 0.5);
    EXPECT_EQ(tb::read_data_link_text("{}"), tb::DataLink{});

    tb::TableBreak b;
    b.enabled = false;  // still written and read with all its fields
    b.direction = tb::BreakDirection::Down;
    b.repeatTop = false;
    b.repeatBottom = true;
    b.height = 12.5;
    b.heights = {1, 2.25};
    b.spacing = -1;
    b.offsets = {{1, 2}, {-3, 4.5}};
    const std::string text = dj::to_text(b);
    EXPECT_EQ(tb::read_table_break_text(text), b) << text;
    EXPECT_EQ(dj::dump(dj::to_value(b)), dj::dump(*dj::parse(text)));
    tb::DataLink l{"C:\\data\\x.csv", UINT64_MAX};
    EXPECT_EQ(tb::read_data_link_text(dj::to_text(l)), l);

    auto down = tb::read_table_break_text(R"({"direction":"down","unknown":[1,{"a":2}]})");
    ASSERT_TRUE(down);
    EXPECT_EQ(down->direction, tb::BreakDirection::Down);
    auto wrapped = tb::read_table_break_text(R"({"direction":{"left":null}})");
    ASSERT_TRUE(wrapped) << wrapped.error();
    EXPECT_EQ(wrapped->direction, tb::BreakDirection::Left);
    auto arr = tb::read_table_break_text(R"([true,"left"])");
    ASSERT_TRUE(arr) << arr.error();
    EXPECT_TRUE(arr->enabled);
    EXPECT_EQ(arr->direction, tb::BreakDirection::Left);
    EXPECT_TRUE(arr->repeatTop);
    EXPECT_EQ(tb::read_data_link_text(R"(["p",7])"), (tb::DataLink{"p", 7}));
    // Offsets may be given as pairs too.
    auto pairs = tb::read_table_break_text(R"({"offsets":[[1,2]]})");
    ASSERT_TRUE(pairs);
    EXPECT_EQ(pairs->offsets, (std::vector<brivok_geom::Vec2>{{1, 2}}));
}

TEST(TableBreak, ReadRefusals) {
    struct Case {
        const char* text;
        const char* error;
    } breaks[] = {
        {R"({"direction":"up"})", "unknown variant `up`, expected one of `right`, `left`, `down` at line 1 column 17"},
        {R"({"direction":3})", "invalid type: integer `3`, expected variant identifier at line 1 column 14"},
        {R"({"enabled":true,"enabled":false})", "duplicate field `enabled` at line 1 column 25"},
        {R"({"height":null})", "invalid type: null, expected f64 at line 1 column 14"},
        {R"({"enabled":"yes"})", "invalid type: string \"yes\", expected a boolean at line 1 column 16"},
        {R"({"heights":[1,"2"]})", "invalid type: string \"2\", expected f64 at line 1 column 17"},
        {R"({"offsets":[{"x":1}]})", "missing field `y` at line 1 column 19"},
        {R"("x")", "invalid type: string \"x\", expected struct TableBreak at line 1 column 3"},
        {R"([false,"right",true,false,0,[],0.5,[],9])",
         "invalid length 9, expected struct TableBreak with 8 elements at line 1 column 40"},
    };
    for (const auto& c : breaks) {
        SCOPED_TRACE(c.text);
        auto b = tb::read_table_break_text(c.text);
        ASSERT_FALSE(b);
        EXPECT_EQ(b.error(), c.error);
    }
    struct Case links[] = {
        {R"({"startRow":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 14"},
        {R"({"startRow":2.5})", "invalid type: floating point `2.5`, expected u64 at line 1 column 15"},
        {R"({"path":1})", "invalid type: integer `1`, expected a string at line 1 column 9"},
        {R"({"path":"a","path":"b"})", "duplicate field `path` at line 1 column 18"},
        {"[]]", "syntax error while parsing value - unexpected ']'; expected end of input at line 1 column 3"},
    };
    for (const auto& c : links) {
        SCOPED_TRACE(c.text);
        auto l = tb::read_data_link_text(c.text);
        ASSERT_FALSE(l);
        EXPECT_EQ(l.error(), c.error);
    }
}

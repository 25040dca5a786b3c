#include "doc/plot_style.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/json.hpp"

namespace dj = brivok_doc::json;
namespace ps = brivok_doc::plotstyle;
using brivok_color::Rgb;
using ps::PlotStyle;
using ps::PlotStyleKind;
using ps::PlotStyleTable;

namespace {

std::vector<std::string> names_of(const PlotStyleTable& t) {
    std::vector<std::string> n;
    for (const auto& s : t.styles) n.push_back(s.name);
    return n;
}

std::string round_trip(std::string_view style_json) {
    auto s = ps::read_plot_style_text(style_json);
    if (!s) return "error: " + s.error();
    return dj::to_text(*s);
}

}  // namespace

TEST(PlotStyle, ApplyColor) {
    PlotStyle gray = PlotStyle::object("g");
    gray.grayscale = true;
    EXPECT_EQ(gray.apply_color({255, 0, 0}), (Rgb{54, 54, 54}));

    PlotStyle screened = PlotStyle::object("s");
    screened.screening = 50;
    EXPECT_EQ(screened.apply_color({0, 0, 0}), (Rgb{128, 128, 128}));
    screened.screening = 0;
    EXPECT_EQ(screened.apply_color({12, 200, 7}), (Rgb{255, 255, 255}));
    screened.screening = 150;  // acts as 100
    EXPECT_EQ(screened.apply_color({12, 200, 7}), (Rgb{12, 200, 7}));

    // The style's own colour is what turns grey, not the object's.
    PlotStyle both = PlotStyle::object("b");
    both.color = Rgb{0, 0, 255};
    both.grayscale = true;
    EXPECT_EQ(both.apply_color({255, 255, 255}), (Rgb{18, 18, 18}));
}

TEST(PlotStyle, WritersLeaveOutDefaultsAndAgree) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"{}", R"({"name":""})"},
        {R"({"name":"A","screening":100,"end":"object","grayscale":false})", R"({"name":"A"})"},
        {R"({"name":"A","screening":0})", R"({"name":"A","screening":0})"},
        {R"({"name":"A","screening":99})", R"({"name":"A","screening":99})"},
        {R"({"name":"A","screening":150})", R"({"name":"A"})"},
        {R"({"name":"A","lineweight":0})", R"({"name":"A","lineweight":0})"},
        {R"({"name":"A","lineweight":null,"linetype":null,"color":null})", R"({"name":"A"})"},
        {R"({"name":"A","color":[255,128,0]})", R"({"name":"A","color":"#ff8000"})"},
        {R"({"name":"A","color":"#FF8000"})", R"({"name":"A","color":"#ff8000"})"},
        {R"({"name":"A","color":"  ##ff8000 "})", R"({"name":"A","color":"#ff8000"})"},
        {R"({"name":"A","end":{"butt":null},"fill":"horizontalBars","unknown":[1,{"x":2}]})",
         R"({"name":"A","end":"butt","fill":"horizontalBars"})"},
        {R"(["A","d",null,true,40,"DASHED",30,"round","bevel","solid"])",
         R"({"name":"A","description":"d","grayscale":true,"screening":40,"linetype":"DASHED","lineweight":30,)"
         R"("end":"round","join":"bevel","fill":"solid"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(round_trip(c.in), c.out);
    }

    // Text form keeps member order, the value form sorts keys.
    PlotStyle red = PlotStyle::object("Red");
    red.color = Rgb{255, 0, 0};
    red.screening = 50;
    EXPECT_EQ(dj::to_text(red), R"({"name":"Red","color":"#ff0000","screening":50})");
    EXPECT_EQ(dj::dump(dj::to_value(red)), R"({"color":"#ff0000","name":"Red","screening":50})");
    PlotStyleTable t{"T", "", PlotStyleKind::Named, {red}};
    EXPECT_EQ(dj::dump(dj::to_value(t)),
              R"({"description":"","kind":"named","name":"T","styles":[{"color":"#ff0000","name":"Red","screening":50}]})");
}

TEST(PlotStyle, ReaderRefusals) {
    struct Case {
        const char* in;
        const char* error;  // the start of the failure text
    } cases[] = {
        {R"({"color":"#12345"})", "colour must be \"#rrggbb\""},
        {R"({"color":"#1234567"})", "colour must be \"#rrggbb\""},
        {R"({"color":"#gg0000"})", "colour must be \"#rrggbb\""},
        {R"({"color":"+12345"})", "colour must be \"#rrggbb\""},
        {R"({"color":[255,128]})", "data did not match any variant of untagged enum Any"},
        {R"({"color":[255,128,0,0]})", "data did not match any variant of untagged enum Any"},
        {R"({"color":[256,0,0]})", "data did not match any variant of untagged enum Any"},
        {R"({"color":16744448})", "data did not match any variant of untagged enum Any"},
        {R"({"end":"Round"})", "unknown variant `Round`"},
        {R"({"end":"Butt"})", "unknown variant `Butt`"},
        {R"({"screening":"50"})", "invalid type: string \"50\", expected u8"},
        {R"({"screening":256})", "invalid value: integer `256`, expected u8"},
        {R"({"lineweight":-1})", "invalid value: integer `-1`, expected u16"},
        {R"({"lineweight":65536})", "invalid value: integer `65536`, expected u16"},
        {R"({"name":"a","name":"b"})", "duplicate field `name`"},
        {R"(["a","",null,false,100,null,null,"object","object","object",1])", "invalid length 11, expected struct PlotStyle with 10 elements"},
        {R"(7)", "invalid type: integer `7`, expected struct PlotStyle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        auto s = ps::read_plot_style_text(c.in);
        ASSERT_FALSE(s);
        EXPECT_TRUE(s.error().starts_with(c.error)) << s.error();
    }
    auto named = ps::read_plot_style_table_text(R"({"kind":"Named"})");
    ASSERT_FALSE(named);
    EXPECT_TRUE(named.error().starts_with("unknown variant `Named`, expected `colorDependent` or `named`")) << named.error();
    // A refused style refuses its table; a table read from a value sees no position.
    dj::Value v = dj::parse(R"({"styles":[{"end":"Round"}]})").value();
    auto t = ps::read_plot_style_table_value(v);
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error(), "unknown variant `Round`, expected one of `object`, `butt`, `square`, `round`, `diamond`");

    auto plain = ps::read_plot_style_table_text(R"({"name":"T"})");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->kind, PlotStyleKind::ColorDependent);
    EXPECT_TRUE(plain->styles.empty());
}

TEST(PlotStyleTable, CleaningNamedTables) {
    auto mk = [](std::vector<std::string> names) {
        PlotStyleTable t;
        t.kind = PlotStyleKind::Named;
        for (auto& n : names) t.styles.push_back(PlotStyle::object(n));
        return t;
    };
    EXPECT_EQ(names_of(mk({"A", "a", " ", "NORMAL", "b"}).sanitized()), (std::vector<std::string>{"Normal", "A", "b"}));
    EXPECT_EQ(names_of(mk({}).sanitized()), (std::vector<std::string>{"Normal"}));
    // Unicode lower-casing makes these two the same name.
    EXPECT_EQ(names_of(mk({"ÄRGER", "ärger"}).sanitized()), (std::vector<std::string>{"Normal", "ÄRGER"}));

    std::vector<std::string> many;
    for (int i = 0; i < 2000; ++i) many.push_back(fmt::format("S{}", i));
    auto big = mk(many).sanitized();
    ASSERT_EQ(big.styles.size(), 1024u);
    EXPECT_EQ(big.styles[0].name, "Normal");
    EXPECT_EQ(big.styles[1].name, "S0");
    EXPECT_EQ(big.styles[1023].name, "S1022");

    PlotStyleTable t = mk({"x"});
    t.name = "   " + std::string(300, 'n');
    t.description = "  keep leading";
    t.styles[0].lineweight = 300;
    t.styles[0].linetype = "   ";
    t.styles[0].screening = 200;
    auto c = std::move(t).sanitized();
    EXPECT_EQ(c.name, std::string(255, 'n'));
    EXPECT_EQ(c.description, "  keep leading");
    EXPECT_EQ(c.styles[1].lineweight, 211);
    EXPECT_FALSE(c.styles[1].linetype);
    EXPECT_EQ(c.styles[1].screening, 100);
}

TEST(PlotStyleTable, CleaningColorDependentTables) {
    PlotStyleTable t;
    t.styles = {PlotStyle::object("X"), PlotStyle::object("Y"), PlotStyle::object("Z")};
    t.styles[1].grayscale = true;
    auto c = t.sanitized();
    ASSERT_EQ(c.styles.size(), 255u);
    EXPECT_EQ(c.styles[0].name, "Color_1");
    EXPECT_TRUE(c.styles[1].grayscale);
    EXPECT_EQ(c.styles[254], PlotStyle::object("Color_255"));

    auto made = PlotStyleTable::color_dependent(" n ", " d ", [](std::uint8_t i) { return PlotStyle::object(std::to_string(i)); });
    ASSERT_EQ(made.styles.size(), 255u);
    EXPECT_EQ(made.styles.front().name, "1");
    EXPECT_EQ(made.styles.back().name, "255");
    EXPECT_EQ(made.name, " n ");
}

TEST(PlotStyleTable, Builtins) {
    auto mono = PlotStyleTable::builtin("monochrome.ctb");
    ASSERT_TRUE(mono);
    ASSERT_EQ(mono->styles.size(), 255u);
    EXPECT_EQ(mono->styles[0].name, "Color_1");
    EXPECT_EQ(mono->styles[254].name, "Color_255");
    for (const auto& s : mono->styles) EXPECT_EQ(s.color, (Rgb{0, 0, 0}));
    EXPECT_EQ(mono->kind, PlotStyleKind::ColorDependent);

    auto gray = PlotStyleTable::builtin(" Grayscale ");
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray->name, "grayscale.ctb");
    EXPECT_EQ(gray->styles[0].apply_color({255, 0, 0}), (Rgb{54, 54, 54}));

    auto stb = PlotStyleTable::builtin("DEFAULT.STB");
    ASSERT_TRUE(stb);
    EXPECT_EQ(stb->name, "default.stb");
    EXPECT_EQ(names_of(*stb), (std::vector<std::string>{"Normal", "Black", "Screened 50%", "Thick"}));
    EXPECT_EQ(stb->styles[3].lineweight, 50);

    auto mstb = PlotStyleTable::builtin("monochrome.stb");
    ASSERT_TRUE(mstb);
    EXPECT_EQ(names_of(*mstb), (std::vector<std::string>{"Normal", "Screened 50%"}));
    EXPECT_EQ(mstb->styles[0].color, (Rgb{0, 0, 0}));
    EXPECT_EQ(mstb->styles[1].apply_color({9, 9, 9}), (Rgb{128, 128, 128}));

    EXPECT_FALSE(PlotStyleTable::builtin("grayscale.stb"));
    EXPECT_FALSE(PlotStyleTable::builtin("nothing"));
    for (auto n : PlotStyleTable::builtin_names()) {
        auto b = PlotStyleTable::builtin(n);
        ASSERT_TRUE(b) << n;
        EXPECT_EQ(b->sanitized(), *b) << n;  // built-ins are already clean
    }
}

TEST(PlotStyleFile, RoundTripAndLayout) {
    auto t = PlotStyleTable::builtin("default.stb").value();
    t.styles[1].description = "ünïcödé \"quoted\"";
    t.styles[1].end = ps::EndStyle::Diamond;
    auto text = t.to_file_text();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->starts_with("{\n  \"brivokPlotStyleTable\": 1,\n  \"description\": "));
    EXPECT_FALSE(text->ends_with("\n"));
    EXPECT_NE(text->find("\"styles\": [\n    {\n      \"name\": \"Normal\"\n    },"), std::string::npos) << *text;
    auto back = PlotStyleTable::from_file_text(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, t);

    PlotStyleTable empty;
    empty.kind = PlotStyleKind::Named;
    EXPECT_NE(empty.to_file_text()->find("\"styles\": []"), std::string::npos);

    // A writer that would produce a file no reader takes back fails instead of writing it.
    PlotStyleTable broken;
    broken.name = "bad \xff name";
    auto refused = broken.to_file_text();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "the plot style table can't be written: it holds text that is not valid UTF-8");
}

TEST(PlotStyleFile, ReadingFailures) {
    struct Case {
        std::string text;
        std::string error;  // whole message, or its start when it ends in "…"
    } cases[] = {
        {"", "not a Brivok plot style table: …"},
        {"  \n ", "not a Brivok plot style table: …"},
        {"[1]", "not a Brivok plot style table (no `brivokPlotStyleTable`)"},
        {"{}", "not a Brivok plot style table (no `brivokPlotStyleTable`)"},
        {R"({"brivokPlotStyleTable":"1"})", "not a Brivok plot style table (no `brivokPlotStyleTable`)"},
        {R"({"brivokPlotStyleTable":1.0})", "not a Brivok plot style table (no `brivokPlotStyleTable`)"},
        {R"({"brivokPlotStyleTable":-1})", "not a Brivok plot style table (no `brivokPlotStyleTable`)"},
        {R"({"brivokPlotStyleTable":2})", "plot style table format version 2 is newer than this Brivok reads"},
        {R"({"brivokPlotStyleTable":0})", "unsupported plot style table format version 0"},
        {R"({"brivokPlotStyleTable":1,"styles":[{"screening":"50"}]})", "bad plot style table: invalid type: …"},
        {std::string(300, '[') + std::string(300, ']'), "not a Brivok plot style table: recursion limit exceeded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        auto t = PlotStyleTable::from_file_text(c.text);
        ASSERT_FALSE(t);
        if (c.error.ends_with("…")) {
            EXPECT_TRUE(t.error().message().starts_with(c.error.substr(0, c.error.size() - 3))) << t.error().message();
        } else {
            EXPECT_EQ(t.error().message(), c.error);
        }
    }
}

TEST(PlotStyleFile, ReadingRepairsAndIgnores) {
    auto only_tag = PlotStyleTable::from_file_text(R"({"brivokPlotStyleTable":1})");
    ASSERT_TRUE(only_tag);
    EXPECT_EQ(only_tag->kind, PlotStyleKind::ColorDependent);
    ASSERT_EQ(only_tag->styles.size(), 255u);
    EXPECT_EQ(only_tag->styles[254].name, "Color_255");

    auto named = PlotStyleTable::from_file_text(R"({"brivokPlotStyleTable":1,"kind":"named","x":{"y":[1]}})");
    ASSERT_TRUE(named);
    EXPECT_EQ(names_of(*named), std::vector<std::string>{"Normal"});

    // Out of range is repaired; a key given twice keeps its last value.
    auto fixed = PlotStyleTable::from_file_text(
        R"({"brivokPlotStyleTable":1,"kind":"named","styles":[{"name":"Normal","screening":250,"screening":20,"q":1}]})");
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->styles[0].screening, 20);
    auto clamped = PlotStyleTable::from_file_text(R"({"brivokPlotStyleTable":1,"styles":[{"screening":250}]})");
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->styles[0].screening, 100);
}

TEST(PlotStyleFile, SizeLimitIsExact) {
    const std::string head = R"({"brivokPlotStyleTable":1,"name":"big"})";
    std::string exact = head + std::string((std::size_t{4} << 20) - head.size(), ' ');
    ASSERT_EQ(exact.size(), 4194304u);
    EXPECT_TRUE(PlotStyleTable::from_file_text(exact));
    exact.push_back(' ');
    auto refused = PlotStyleTable::from_file_text(exact);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "the plot style table file is too large");
}

#include "doc/plotter.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "doc/json.hpp"

namespace dj = brivok_doc::json;
namespace pl = brivok_doc::plotter;
using pl::DevicePaper;
using pl::PlotterConfig;

namespace {

DevicePaper paper(std::string name, double w, double h, std::array<double, 4> m = {}) {
    return DevicePaper{std::move(name), w, h, m};
}

}  // namespace

TEST(PlotterNames, CleanKeyAndFileName) {
    EXPECT_EQ(pl::clean_name("  \x01 Plot\x7f" "ter \x1f "), "Plotter");
    EXPECT_EQ(pl::clean_name(std::string(150, 'x')), std::string(100, 'x'));
    EXPECT_EQ(pl::clean_name(" \t\x02\x03 "), "");
    EXPECT_EQ(pl::clean_name("\xc2\x85" "a\xc2\x9f" "b\xe3\x80\x80"), "ab");  // NEL, C1 control, ideographic space

    for (auto n : {"A4 Paper", "a4-paper", "A4_PAPER", "a4\xe3\x80\x80paper"}) EXPECT_EQ(pl::key(n), "a4paper") << n;
    EXPECT_EQ(pl::key("ÄB"), "Äb");  // only ASCII letters fold

    struct Case {
        const char* name;
        const char* file;  // nullptr: none
    } cases[] = {
        {"HP (A3), rev 1.2", "HP (A3), rev 1_2.plotter.json"},
        {"a/b:c", "a_b_c.plotter.json"},
        {"...", "___.plotter.json"},
        {"Office A3 / draft.1", "Office A3 _ draft_1.plotter.json"},
        {"Zeichner ü 2", "Zeichner ü 2.plotter.json"},
        {"x\\y*?", "x_y__.plotter.json"},
        {"a\xe2\x80\xa2" "b", "a_b.plotter.json"},  // a bullet is neither letter nor number
        {"   ", nullptr},
        {"\x01\x02", nullptr},
        {"nul", "_nul.plotter.json"},
        {"COM1", "_COM1.plotter.json"},
        {"lpt\xc2\xb9", "_lpt\xc2\xb9.plotter.json"},
        {"CON.", "CON_.plotter.json"},  // no longer the device's name
        {"COM10", "COM10.plotter.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = pl::plotter_file_name(c.name);
        if (c.file) {
            ASSERT_TRUE(f);
            EXPECT_EQ(*f, c.file);
        } else {
            EXPECT_FALSE(f);
        }
    }
    EXPECT_EQ(pl::plotter_file_name(std::string(150, 'q')), std::string(100, 'q') + ".plotter.json");

    EXPECT_EQ(pl::parse_output(" PDF "), pl::PlotOutput::Pdf);
    EXPECT_EQ(pl::parse_output("Svg"), pl::PlotOutput::Svg);
    EXPECT_FALSE(pl::parse_output("pdf2"));
    EXPECT_FALSE(pl::parse_output(""));
}

TEST(DevicePaper, Cleaning) {
    struct Case {
        DevicePaper in;
        double w, h;
        std::array<double, 4> m;
    } cases[] = {
        {paper("p", 297, 210), 210, 297, {}},
        {paper("p", -5, 297), 1, 297, {}},
        {paper("p", 6000, 297), 297, 5080, {}},
        {paper("p", NAN, INFINITY), 1, 1, {}},
        {paper("p", 210, 297, {100, 140, 100, 150}), 210, 297, {100, 140, 100, 150}},
        {paper("p", 210, 297, {100, 0, 110, 0}), 210, 297, {}},
        {paper("p", 210, 297, {0, 150, 0, 147}), 210, 297, {}},
        {paper("p", 4000, 5000, {-3, NAN, 2000, 5}), 4000, 5000, {0, 0, 1000, 5}},
    };
    for (const auto& c : cases) {
        auto p = c.in.sanitized();
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
        EXPECT_EQ(p.margins, c.m);
    }
    EXPECT_EQ(paper("  ", 100, 150).sanitized().name, "User (100.00 x 150.00 MM)");
}

TEST(PlotterConfig, Cleaning) {
    PlotterConfig c;
    c.name = " Dev ";
    c.description = "line 1\nline\t2\r\n";
    c.resolution = 10;
    c.papers = {paper("A4", 210, 297), paper("a-4", 100, 100), paper("A 4", 1, 1), paper("ISO_A3", 297, 420)};
    c.defaultPaper = "iso a3";
    auto s = c.sanitized();
    EXPECT_EQ(s.name, "Dev");
    EXPECT_EQ(s.description, "line 1\nline2\n");
    EXPECT_EQ(s.resolution, 50u);
    ASSERT_EQ(s.papers.size(), 2u);
    EXPECT_EQ(s.papers[1].name, "ISO_A3");
    EXPECT_EQ(s.defaultPaper, "ISO_A3");
    EXPECT_EQ(s.default_paper(), &s.papers[1]);
    EXPECT_EQ(s.paper("a4"), &s.papers[0]);
    EXPECT_EQ(s.paper(" - "), nullptr);

    c.resolution = 9600;
    c.defaultPaper = "nothing";
    s = c.sanitized();
    EXPECT_EQ(s.resolution, 2400u);
    EXPECT_EQ(s.defaultPaper, "A4");
    c.papers.clear();
    EXPECT_EQ(c.sanitized().defaultPaper, "");
    EXPECT_EQ(c.sanitized().default_paper(), nullptr);

    c.papers.assign(600, paper("", 100, 100));
    for (std::size_t i = 0; i < c.papers.size(); ++i) c.papers[i].width = 100 + static_cast<double>(i);
    EXPECT_EQ(c.sanitized().papers.size(), 512u);
    c.description = std::string(1500, 'd');
    EXPECT_EQ(c.sanitized().description.size(), 1000u);
}

TEST(PlotterConfig, JsonForms) {
    auto only_name = pl::read_config_text(R"({"name":"X"})");
    ASSERT_TRUE(only_name);
    EXPECT_EQ(only_name->output, pl::PlotOutput::Pdf);
    EXPECT_EQ(only_name->resolution, 300u);
    EXPECT_EQ(only_name->orientation, pl::Orientation::Landscape);
    EXPECT_TRUE(only_name->papers.empty());

    auto p = pl::read_config_text(R"({"papers":[{"name":"q"},{"name":"w","width":420,"margins":[1,2,3,4.5]}],)"
                                  R"("output":{"svg":null},"x":[1]})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->output, pl::PlotOutput::Svg);
    EXPECT_EQ(p->papers[0], paper("q", 210, 297));
    EXPECT_EQ(dj::to_text(p->papers[1]), R"({"name":"w","width":420.0,"height":297.0,"margins":[1.0,2.0,3.0,4.5]})");
    EXPECT_EQ(dj::to_text(*only_name),
              R"({"name":"X","description":"","output":"pdf","resolution":300,"orientation":"landscape",)"
              R"("defaultPaper":"","papers":[]})");

    auto arr = pl::read_config_text(R"(["Dev","d","png",600])");
    ASSERT_TRUE(arr);
    EXPECT_EQ(arr->output, pl::PlotOutput::Png);
    EXPECT_EQ(arr->resolution, 600u);

    struct Case {
        const char* in;
        const char* error;
    } refusals[] = {
        {R"({"output":"PDF"})", "unknown variant `PDF`, expected one of `pdf`, `png`, `svg`"},
        {R"({"orientation":"up"})", "unknown variant `up`, expected `portrait` or `landscape`"},
        {R"({"papers":[{"margins":[1,2,3]}]})", "invalid length 3, expected an array of length 4"},
        {R"({"papers":[{"margins":[1,2,3,4,5]}]})", "invalid length 5, expected an array of length 4"},
        {R"({"resolution":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"resolution":1.5})", "invalid type: floating point `1.5`, expected u32"},
        {R"({"papers":[{"width":"1"}]})", "invalid type: string \"1\", expected f64"},
        {R"({"name":null})", "invalid type: null, expected a string"},
        {R"(["a","b","pdf",1,"portrait","","[]",7])", "invalid type: string \"[]\", expected a sequence"},
        {R"("x")", "invalid type: string \"x\", expected struct PlotterConfig"},
        {R"({"papers":[7]})", "invalid type: integer `7`, expected struct DevicePaper"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.in);
        auto r = pl::read_config_text(c.in);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
    }
}

TEST(PlotterFile, WriteAndRead) {
    PlotterConfig c;
    c.name = "Office";
    c.resolution = 10;
    c.papers = {paper("A4", 297, 210), paper("a-4", 1, 1), paper("A 4", 1, 1)};
    auto text = c.to_file_text();
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              "{\n"
              "  \"brivokPlotter\": 1,\n"
              "  \"defaultPaper\": \"A4\",\n"
              "  \"description\": \"\",\n"
              "  \"name\": \"Office\",\n"
              "  \"orientation\": \"landscape\",\n"
              "  \"output\": \"pdf\",\n"
              "  \"papers\": [\n"
              "    {\n"
              "      \"height\": 297.0,\n"
              "      \"margins\": [\n"
              "        0.0,\n"
              "        0.0,\n"
              "        0.0,\n"
              "        0.0\n"
              "      ],\n"
              "      \"name\": \"A4\",\n"
              "      \"width\": 210.0\n"
              "    }\n"
              "  ],\n"
              "  \"resolution\": 50\n"
              "}");
    auto back = PlotterConfig::from_file_text(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c.sanitized());
    EXPECT_EQ(c.name, "Office");  // the given configuration is not changed
    EXPECT_EQ(c.papers.size(), 3u);

    PlotterConfig broken;
    broken.name = "x\xff";
    ASSERT_FALSE(broken.to_file_text());
}

TEST(PlotterFile, ReadingFailures) {
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {R"({"brivokPlotter":2,"name":"X"})", "plotter configuration format version 2 is newer than this Brivok reads"},
        {R"({"brivokPlotter":0,"name":"X"})", "unsupported plotter configuration format version 0"},
        {R"({"brivokPlotter":"1","name":"X"})", "not a Brivok plotter configuration (no `brivokPlotter`)"},
        {R"({"brivokPlotter":1.0,"name":"X"})", "not a Brivok plotter configuration (no `brivokPlotter`)"},
        {R"({"brivokPlotter":-1,"name":"X"})", "not a Brivok plotter configuration (no `brivokPlotter`)"},
        {R"([{"brivokPlotter":1}])", "not a Brivok plotter configuration (no `brivokPlotter`)"},
        {R"({"brivokPlotter":1,"name":"\u0001 \u0002"})", "the plotter configuration has no name"},
        {R"({"brivokPlotter":1})", "the plotter configuration has no name"},
        {R"({"brivokPlotter":1,"name":"X","output":"PDF"})",
         "bad plotter configuration: unknown variant `PDF`, expected one of `pdf`, `png`, `svg`"},
        {"{\"brivokPlotter\":1,", "not a Brivok plotter configuration: syntax error while parsing object key - "
                                  "unexpected end of input; expected string literal at line 1 column 19"},
        {std::string(std::size_t{1} << 20, ' ') + "x", "the plotter configuration file is too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        auto r = PlotterConfig::from_file_text(c.text);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), c.error);
    }
    auto ok = PlotterConfig::from_file_text(R"({"brivokPlotter":1,"name":"X"})");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->name, "X");
    EXPECT_EQ(ok->defaultPaper, "");
}

#include "io/pdf/options.hpp"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace pdf = brivok_io::pdf;
using Json = nlohmann::json;

namespace {

pdf::PdfOptions read(const char* text) { return pdf::PdfOptions::from_json(Json::parse(text)); }

void expect_default(const pdf::PdfOptions& o) {
    EXPECT_FALSE(o.size);
    EXPECT_FALSE(o.text_as_geometry);
    EXPECT_TRUE(o.layers);
    EXPECT_FALSE(o.off_layers);
    EXPECT_TRUE(o.links.empty());
    EXPECT_FALSE(o.plot_style_table);
    EXPECT_FALSE(o.paper);
    EXPECT_FALSE(o.landscape);
    EXPECT_FALSE(o.fit);
    EXPECT_FALSE(o.scale);
    EXPECT_FALSE(o.lineweights);
    EXPECT_TRUE(o.compress);
    EXPECT_TRUE(o.title.empty());
    EXPECT_FALSE(o.window);
}

}  // namespace

TEST(PdfOptions, NonObjectsAndEmptyObjectGiveTheDefaults) {
    for (const char* t : {"[1, 2]", "\"pdf\"", "null", "{}", "5"}) expect_default(read(t));
}

TEST(PdfOptions, EveryKey) {
    const auto o = read(R"({"width": 420, "height": 297, "text": "Geometry", "layers": false, "offLayers": true,
        "plotStyleTable": "mono.ctb", "paper": " A3 ", "landscape": false, "fit": true, "scale": 0.5,
        "lineweights": false, "compress": false, "title": "Plan", "window": [[10, 20], [0, 0]],
        "output": "png", "layouts": "all"})");
    ASSERT_TRUE(o.size);
    EXPECT_EQ(*o.size, std::pair(420.0, 297.0));
    EXPECT_TRUE(o.text_as_geometry);
    EXPECT_FALSE(o.layers);
    EXPECT_TRUE(o.off_layers);
    EXPECT_EQ(o.plot_style_table, "mono.ctb");
    EXPECT_EQ(o.paper, " A3 ");
    EXPECT_EQ(o.landscape, false);
    EXPECT_EQ(o.fit, true);
    EXPECT_EQ(o.scale, 0.5);
    EXPECT_EQ(o.lineweights, false);
    EXPECT_FALSE(o.compress);
    EXPECT_EQ(o.title, "Plan");
    ASSERT_TRUE(o.window);
    EXPECT_EQ(o.window->min, brivok_geom::Vec2(0, 0));
    EXPECT_EQ(o.window->max, brivok_geom::Vec2(10, 20));
}

TEST(PdfOptions, UnusableValuesStayAbsent) {
    const char* cases[] = {
        R"({"width": 0, "height": 297})",   R"({"width": 420})",
        R"({"scale": -2})",                 R"({"scale": 0})",
        R"({"scale": "1:50"})",             R"({"window": [[0, 0], [0, 10]]})",
        R"({"window": [[0, 0], [5]]})",     R"({"window": [[0, 0], ["5", 5]]})",
        R"({"text": "outline"})",           R"({"text": true})",
        R"({"layers": "no"})",              R"({"landscape": 1})",
    };
    for (const char* c : cases) expect_default(read(c));
    EXPECT_TRUE(read(R"({"window": [[0, 0, 9], [5, 5], 7]})").window);
}

TEST(PdfOptions, Links) {
    const auto o = read(R"({"links": [
        {"handle": "2A", "url": "  https://example.com/a b  "},
        {"handle": -5, "url": "https://x"},
        {"handle": 1.5, "url": "https://x"},
        {"handle": "zz", "url": "https://x"},
        {"handle": "2B", "url": "   "},
        {"handle": 44, "url": "mailto:a@b"},
        "text"]})");
    ASSERT_EQ(o.links.size(), 2u);
    EXPECT_EQ(o.links[0].first, brivok_doc::Handle(0x2A));
    EXPECT_EQ(o.links[0].second, "https://example.com/a b");
    EXPECT_EQ(o.links[1].first, brivok_doc::Handle(44));

    Json many = Json::object();
    many["links"] = Json::array();
    for (int i = 0; i < 10'001; ++i) many["links"].push_back({{"handle", i + 1}, {"url", "https://x"}});
    EXPECT_EQ(pdf::PdfOptions::from_json(many).links.size(), pdf::PdfOptions::kMaxLinks);
}

TEST(PdfOptions, PlotStyleTableKeepsTheFirst260Characters) {
    std::string long_name;
    for (int i = 0; i < 300; ++i) long_name += "\xC3\xA9";
    Json j = {{"plotStyleTable", long_name}};
    EXPECT_EQ(pdf::PdfOptions::from_json(j).plot_style_table->size(), 520u);
    EXPECT_EQ(read(R"({"plotStyleTable": ""})").plot_style_table, "");
}

// PREVIEW: the sheet's size in pixels from its paper, and where the drawing lands on it, read
// back from the PNG image.
#include <png.h>

#include "base/base64.hpp"
#include "engine/cmd/layout/tests/layout_support.hpp"
#include "render/paper.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::layout;

namespace {

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;

    // Dark: the line colour on the white paper.
    bool dark(std::uint32_t x, std::uint32_t y) const { return rgba.at((std::size_t{y} * width + x) * 4) < 128; }
};

Image decode(const Json& answer) {
    const auto bytes = brivok_base::base64_decode(answer.at("data").get<std::string>());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Image out;
    if (!bytes || !png_image_begin_read_from_memory(&image, bytes->data(), bytes->size())) return out;
    image.format = PNG_FORMAT_RGBA;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return {};
    out.width = image.width;
    out.height = image.height;
    return out;
}

Json preview(Session& s, std::string_view params) {
    auto r = run(s, "preview", params);
    EXPECT_TRUE(r) << params << ": " << r.error().text();
    return r ? *r : Json();
}

}  // namespace

TEST(PreviewSheet, SizeFromThePaper) {
    Session imperial = session();
    Session metric = session();
    (**metric.doc_mut()).header.set("MEASUREMENT", brivok_doc::header::HVal::integer(1));

    auto r = preview(metric, "{}");
    EXPECT_EQ(r["width"], 1200);
    EXPECT_EQ(r["height"], 848);  // 210 * 1200 / 297 = 848.48
    EXPECT_EQ(r["paper"], brivok_render::paper::paper_size("A4")->name);
    EXPECT_EQ(r["layout"], "Model");
    EXPECT_EQ(r["landscape"], true);
    const Image blank = decode(r);
    ASSERT_EQ(blank.width, 1200u);
    ASSERT_EQ(blank.height, 848u);
    EXPECT_FALSE(blank.dark(600, 424));  // an empty model space is a blank sheet

    r = preview(imperial, "{}");
    EXPECT_EQ(r["paper"], "ANSI A (8.50 x 11.00 Inches)");
    struct Case {
        const char* params;
        int width;
        int height;
    };
    const Case cases[] = {
        {"{}", 1200, 927},
        {R"({"landscape":false})", 1200, 1553},
        {R"({"width":5})", 16, 16},
        {R"({"width":10000})", 4096, 3165},
        {R"({"width":4000,"landscape":false})", 4000, 4096},
    };
    for (const Case& c : cases) {
        r = preview(imperial, c.params);
        EXPECT_EQ(r["width"], c.width) << c.params;
        EXPECT_EQ(r["height"], c.height) << c.params;
    }
    EXPECT_EQ(preview(imperial, R"({"paper":"a4","layout":"MODEL"})")["paper"], "ISO A4 (210.00 x 297.00 MM)");
    EXPECT_EQ(preview(imperial, R"({"layout":"layout1"})")["layout"], "Layout1");
    EXPECT_EQ(fails(imperial, "preview", R"({"layout":"Nope"})"), "invalid parameters for `preview`: no layout `Nope`");
    EXPECT_EQ(fails(imperial, "preview", R"({"paper":"X"})"), "invalid parameters for `preview`: unknown paper size `X`");
    // Values of the wrong type are refused, not taken as absent.
    const std::pair<const char*, const char*> wrong[] = {
        {R"({"landscape":0})", "`landscape` (true/false) is required"},
        {R"({"width":800.5})", "`width` must be a whole number, 0 or more"},
        {R"({"width":-3})", "`width` must be a whole number, 0 or more"},
    };
    for (const auto& [params, text] : wrong) {
        EXPECT_EQ(fails(imperial, "preview", params), std::string("invalid parameters for `preview`: ") + text) << params;
    }
}

TEST(PreviewSheet, PlacesTheDrawing) {
    Session s = session();
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Layout1"})"));
    ASSERT_TRUE(run(s, "line", R"({"points":[[1,1],[3,1]]})"));
    // A layout at 1:1 without fit: its origin at the sheet's lower-left corner, 11 x 8.5 inches
    // at 100 pixels an inch; a scale of 2 doubles it.
    Image image = decode(preview(s, R"({"width":1100})"));
    ASSERT_EQ(image.height, 850u);
    EXPECT_TRUE(image.dark(200, 750));
    EXPECT_FALSE(image.dark(400, 650));
    image = decode(preview(s, R"({"width":1100,"scale":2})"));
    EXPECT_TRUE(image.dark(400, 650));
    EXPECT_FALSE(image.dark(200, 750));
    // Fitted, the line spans the printable width (0.25 inch margins) through the sheet's middle.
    image = decode(preview(s, R"({"width":1100,"fit":true,"scale":2})"));
    EXPECT_TRUE(image.dark(50, 425) && image.dark(1050, 425));
    EXPECT_FALSE(image.dark(20, 425));

    // A huge scale shows a speck and stays bounded; it never fails.
    EXPECT_EQ(preview(s, R"({"scale":1e300})")["width"], 1200);
}

// Fitted, a circle keeps its round outline beside an object far away on a layer that does not
// plot: the drawing's extents count that object, and the circle was cut for their tiny scale.
TEST(PreviewSheet, FittedCurvesCutForTheScaleShown) {
    Session s = session();
    ASSERT_TRUE(run(s, "circle", R"({"center":[0,0],"radius":10})"));
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"NoPlot","plot":false})"));
    ASSERT_TRUE(run(s, "layer.current", R"({"name":"NoPlot"})"));
    ASSERT_TRUE(run(s, "line", R"({"points":[[100000,100000],[100001,100001]]})"));
    const Image image = decode(preview(s, R"({"width":600})"));
    std::uint32_t top = image.height, bottom = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            if (!image.dark(x, y)) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // The circle fills the printable height: far more than the one row of a flat line.
    EXPECT_GT(bottom - top, image.height * 3 / 4) << top << ".." << bottom;
}

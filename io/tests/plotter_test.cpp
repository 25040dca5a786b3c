/*
 * Plots small in-memory drawings and judges the result from the returned bytes, without a
 * reference image. File kinds are told by their leading signature, PNG dimensions by the header,
 * and drawn content by inflating the pixels and finding the box of the dark ones. The cases pass
 * their settings as JSON through one local wrapper that reports a failed plot, and go to the
 * plotter directly where an error, the parsed margins or the laid-out sheet is what gets checked.
 */
#include "io/plotter/plotter.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include "doc/drawing.hpp"
#include "doc/entity/curves.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/layer.hpp"
#include "io/tests/pdf_support.hpp"

namespace plotter = brivok_io::plotter;
namespace be = brivok_doc::entity;
using brivok_doc::Drawing;
using brivok_doc::Space;
using Json = nlohmann::json;

namespace {

// Raises the handle counter past 0x100 first, so the handle given to the line by hand cannot be
// handed out again.
Drawing with_line(Drawing d) {
    d.next_handle.raise_to(0x101);
    EXPECT_TRUE(d.model.push(be::Entity{brivok_doc::Handle(0x100), {}, be::Line{{0, 0, 0}, {100, 50, 0}}}));
    return d;
}

// Searching backwards from position 0 can match only at the start, which makes this a prefix test.
bool is_png(const std::string& b) { return b.rfind("\x89PNG\r\n\x1a\n", 0) == 0; }
bool is_pdf(const std::string& b) { return b.rfind("%PDF-1.4\n", 0) == 0; }

// Width and height from the PNG header.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& b) {
    // PNG integers are big-endian. The cast to unsigned char keeps a byte of 0x80 or more from
    // being sign-extended into the higher bits.
    const auto be32 = [&b](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
        return v;
    };
    // The 8-byte signature and the header chunk's 4-byte length and 4-byte type come first, so
    // width starts at 16 and height at 20.
    return {be32(16), be32(20)};
}

// The box [min x, min y, max x, max y] of the dark pixels of a plotted PNG (8-bit RGBA, rows
// filtered by none or "sub", as the plotter writes them); all -1 when there is none.
std::array<int, 4> dark_box(const std::string& b) {
    const auto be32 = [&b](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
        return v;
    };
    const auto [w, h] = png_size(b);
    std::string packed;
    for (std::size_t at = 8; at + 8 <= b.size();) {
        const std::uint32_t n = be32(at);
        // The image data is one zlib stream that may be split over several IDAT chunks, so the
        // pieces are joined before inflating.
        if (b.compare(at + 4, 4, "IDAT") == 0) packed.append(b, at + 8, n);
        // Length, type and checksum take 4 bytes each around the n data bytes, hence 12 + n to the
        // next chunk.
        at += 12 + n;
    }
    // One filter byte, then four bytes per pixel.
    const std::size_t line = 1 + 4 * std::size_t(w);
    std::vector<unsigned char> rows(line * h);
    uLongf size = static_cast<uLongf>(rows.size());
    EXPECT_EQ(uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()), Z_OK);
    std::array<int, 4> box{-1, -1, -1, -1};
    for (std::uint32_t y = 0; y < h; ++y) {
        unsigned char* r = rows.data() + line * y;
        EXPECT_LE(r[0], 1) << "row filter";
        // Undoes "sub" in place: a byte was stored as its difference, modulo 256, from the same
        // channel one pixel to the left. It must run left to right, since r[i - 4] has to be
        // restored already; the first pixel (bytes 1 to 4) has no left neighbour and stays as it
        // is.
        for (std::size_t i = 5; r[0] == 1 && i < line; ++i) r[i] = static_cast<unsigned char>(r[i] + r[i - 4]);
        for (std::uint32_t x = 0; x < w; ++x) {
            // Only the red channel decides whether a pixel is dark.
            if (r[1 + 4 * x] >= 128) continue;
            const int px = static_cast<int>(x), py = static_cast<int>(y);
            box = box[0] < 0 ? std::array<int, 4>{px, py, px, py}
                             : std::array<int, 4>{std::min(box[0], px), std::min(box[1], py), std::max(box[2], px),
                                                  std::max(box[3], py)};
        }
    }
    return box;
}

// A failed plot is recorded here and yields an empty string, so the caller's signature checks fail
// too instead of reading a missing result.
std::string plot(const Drawing& d, const Space& s, const Json& settings) {
    auto r = plotter::plot(d, s, settings);
    EXPECT_TRUE(r) << r.error().display();
    return r ? *r : std::string();
}

}  // namespace

TEST(Plotter, OutputKinds) {
    const Drawing d = with_line(Drawing::new_imperial());
    EXPECT_TRUE(is_pdf(plot(d, Space::model(), Json::object())));
    // Null settings and an output that is not a string both fall back to PDF, while an unknown or
    // empty string is an error.
    EXPECT_TRUE(is_pdf(plot(d, Space::model(), nullptr)));
    EXPECT_TRUE(is_pdf(plot(d, Space::model(), {{"output", 5}})));
    EXPECT_TRUE(is_png(plot(d, Space::model(), {{"output", "PNG"}, {"resolution", 50}})));
    const std::string svg = plot(d, Space::model(), {{"output", "svg"}, {"window", {{0, 0}, {10, 10}}}});
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    for (const char* bad : {"", "tiff"}) {
        const auto r = plotter::plot(d, Space::model(), {{"output", bad}});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind(), brivok_io::IoError::Kind::UnsupportedType);
        EXPECT_EQ(r.error().display(), std::string("unsupported file type `") + bad + "`");
    }
    EXPECT_EQ(plotter::plot(d, Space::paper("nope"), {{"output", "svg"}}).error().display(), "no layout `nope`");
    EXPECT_EQ(plotter::plot(d, Space::paper("nope"), {{"output", "png"}}).error().display(), "no layout `nope`");
}

TEST(Plotter, PngSizeFollowsResolutionAndCaps) {
    const Drawing d = with_line(Drawing::new_imperial());
    // The default gives 300 pixels per inch on an 11 by 8.5 inch sheet, and so does a resolution
    // passed as a string. Asking for 10 gives 50 per inch (550 / 11), and 10000 ends at about 654
    // per inch on both sides.
    const std::pair<Json, std::pair<std::uint32_t, std::uint32_t>> cases[] = {
        {Json{{"output", "png"}}, {3300, 2550}},
        {Json{{"output", "png"}, {"resolution", 10}}, {550, 425}},
        {Json{{"output", "png"}, {"resolution", "600"}}, {3300, 2550}},
        {Json{{"output", "png"}, {"resolution", 10000}}, {7195, 5560}},
    };
    for (const auto& [settings, size] : cases) EXPECT_EQ(png_size(plot(d, Space::model(), settings)), size) << settings;
    const Drawing metric = with_line(Drawing::new_metric());
    // The long side stops at 16384 and the short one follows at the same scale: 16384 / 5080 is
    // about 3.2, so 3 pixels.
    EXPECT_EQ(png_size(plot(metric, Space::model(),
                            {{"output", "png"}, {"resolution", 2400}, {"width", 5080}, {"height", 1}})),
              (std::pair<std::uint32_t, std::uint32_t>(16384, 3)));
}

TEST(Plotter, Margins) {
    // Entries that are not numbers are dropped before counting, so five entries with one "x" leave
    // the four required, while five numbers are refused.
    const std::pair<const char*, bool> cases[] = {
        {R"({"margins": [10, 10, 10]})", false},        {R"({"margins": [10, 10, 10, 1001]})", false},
        {R"({"margins": [10, "x", 10, 10, 10]})", true}, {R"({"margins": [10, 10, 10, 10, 10]})", false},
        {R"({"margins": [0, 0, 0, -1]})", false},        {R"({"margins": "10"})", false},
    };
    for (const auto& [text, present] : cases) EXPECT_EQ(plotter::read_margins(Json::parse(text)).has_value(), present) << text;

    // Margins reach model space's PDF and PNG alike.
    const Drawing d = with_line(Drawing::new_metric());
    const Json wide = {{"margins", {100, 10, 10, 10}}, {"compress", false}};
    EXPECT_NE(plot(d, Space::model(), wide), plot(d, Space::model(), {{"compress", false}}));
    Json png = wide;
    png["output"] = "png";
    png["resolution"] = 50;
    EXPECT_NE(plot(d, Space::model(), png), plot(d, Space::model(), {{"output", "png"}, {"resolution", 50}}));

    // A layout's margins go through a copy of its page setup.
    auto sheet = plotter::sheet(d, Space::model(), brivok_io::pdf::PdfOptions{}, std::array<double, 4>{1, 2, 3, 4});
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->page.marginsMm, (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_EQ(sheet->sheet.printable.min, brivok_geom::Vec2(1, 2));
    // For a layout the margins passed in do not show in the returned page, which still carries
    // those of the layout's own setup.
    auto layout = plotter::sheet(d, Space::paper("Layout1"), {}, std::array<double, 4>{1, 2, 3, 4});
    EXPECT_EQ(layout->page.marginsMm, d.layouts[0].pageSetup.marginsMm);
}

// A fitted PNG cuts its curves for the scale it plots at, though the drawing's extents also take
// in an object far away on a layer that does not plot: the circle came out as a flat line.
TEST(Plotter, FittedPngCutsCurvesForTheScaleItPlotsAt) {
    const Drawing d = brivok_io::pdf_test::circle_beside_unplotted(Space::model());
    const auto box = dark_box(plot(d, Space::model(), {{"output", "png"}, {"resolution", 50}}));
    // A blank plot would give -1 here and make the differences below meaningless.
    ASSERT_GE(box[0], 0);
    const int across = box[2] - box[0];
    // Had the far line counted in the fit, the circle's 20 units out of some 100,000 would shrink
    // to less than a pixel.
    EXPECT_GT(across, 300);
    EXPECT_NEAR(box[3] - box[1], across, 2);
}

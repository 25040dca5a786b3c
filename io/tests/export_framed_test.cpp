#include "io/export/framed.hpp"

#include <cstring>

#include <gtest/gtest.h>
#include <png.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "io/front_door.hpp"
#include "io/tests/kit.hpp"

namespace be = brivok_doc::entity;
using brivok_doc::Drawing;
using brivok_doc::Space;
using brivok_io::ExportWindow;
using brivok_io::IoError;
using brivok_io::test::add;

namespace {

struct Png {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;

    std::array<int, 3> at(std::uint32_t x, std::uint32_t y) const {
        const std::uint8_t* p = rgba.data() + (std::size_t{y} * width + x) * 4;
        return {p[0], p[1], p[2]};
    }
};

Png decode(const std::string& bytes) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    Png out;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
    image.format = PNG_FORMAT_RGBA;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return {};
    out.width = image.width;
    out.height = image.height;
    return out;
}

constexpr std::array<int, 3> kDark{33, 40, 48};
constexpr std::array<int, 3> kWhite{255, 255, 255};

}  // namespace

TEST(CheckWindow, Messages) {
    struct Case {
        ExportWindow w;
        const char* error;  // null: accepted
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, nullptr},
        {{NAN, 0, 1, 1}, "export window: coordinates must be finite numbers"},
        {{0, 0, INFINITY, 1}, "export window: coordinates must be finite numbers"},
        {{0, 0, 2e12, 1}, "export window: coordinates must lie within \u00b11e+12"},
        {{0, 0, 0, 5}, "export window: width and height must be positive (got 0 x 5)"},
        {{0, 0, 1e-12, 1e-12}, "export window: width and height must be positive (got 0.000000000001 x 0.000000000001)"},
        {{0, 0, 1e-320, 1}, "export window: width and height must be positive (got 1e-320 x 1)"},
        {{0, 0, 1e-9, 1e-9}, nullptr},
        {{5, 0, 2, 1.5}, "export window: width and height must be positive (got -3 x 1.5)"},
        {{1e9, 1e9, 1e9 + 0.5, 1e9 + 0.5}, "export window: width and height must be positive (got 0.5 x 0.5)"},
        {{1e9, 1e9, 1e9 + 2, 1e9 + 2}, nullptr},
    };
    for (const Case& c : cases) {
        const auto r = brivok_io::check_window(c.w);
        if (c.error == nullptr) {
            EXPECT_TRUE(r) << r.error().display();
        } else {
            ASSERT_FALSE(r) << c.error;
            EXPECT_EQ(r.error(), IoError::message(c.error));
        }
    }
}

TEST(WriteFramed, ByExtension) {
    const Drawing d = Drawing::bare();
    EXPECT_TRUE(brivok_io::is_image("a/b.SVG"));
    EXPECT_TRUE(brivok_io::is_image("x.pdf"));
    EXPECT_FALSE(brivok_io::is_image("x.dxf"));

    const auto txt = brivok_io::write_framed(d, "out.txt", std::nullopt);
    ASSERT_FALSE(txt);
    EXPECT_EQ(txt.error().display(), "unsupported file type `txt`");

    EXPECT_EQ(brivok_io::write_framed(d, "dir/out.SVG", std::nullopt),
              std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1.040000 1.040000" width="1600" )"
                          R"(height="1600"><rect width="100%" height="100%" fill="white"/></svg>)"));

    // DXF for no extension and for .dxf; the window is not checked for them.
    const auto plain = brivok_io::write_framed(d, "out", std::nullopt);
    const auto dxf = brivok_io::write_framed(d, "out.dxf", ExportWindow{0, 0, 0, 5});
    ASSERT_TRUE(plain && dxf);
    EXPECT_EQ(*plain, *dxf);
    EXPECT_EQ(*dxf, *brivok_io::write_with(d, "out.dxf", {false, 255}));

    // A template gets what the same path with .dwg appended gets, success or not.
    EXPECT_EQ(brivok_io::write_framed(d, "t.DWT", std::nullopt), brivok_io::write_framed(d, "t.DWT.dwg", std::nullopt));

    // A picture's window is checked first.
    const auto bad = brivok_io::write_framed(d, "out.PNG", ExportWindow{0, 0, 0, 5});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().display(), "export window: width and height must be positive (got 0 x 5)");
}

TEST(WriteFramed, PngOfModelSpace) {
    Drawing d = Drawing::bare();
    add(d, be::Line{{0, 0, 0}, {10, 5, 0}});  // ACI 7: white on the dark background
    (void)d.add(Space::paper("Layout1"), {}, be::Line{{-100, -100, 0}, {100, 100, 0}});
    const auto bytes = brivok_io::write_framed(d, "x.png", std::nullopt);
    ASSERT_TRUE(bytes);
    const Png png = decode(*bytes);
    ASSERT_EQ(png.width, 2400u);
    ASSERT_EQ(png.height, 1600u);
    for (const auto& [x, y] : {std::pair{0u, 0u}, {2399u, 0u}, {0u, 1599u}, {2399u, 1599u}}) EXPECT_EQ(png.at(x, y), kDark);
    // The line fills the picture but for the 5% margin: its middle is at the centre.
    int brightest = 0;
    for (std::uint32_t y = 799; y <= 801; ++y) {
        for (std::uint32_t x = 1199; x <= 1201; ++x) brightest = std::max(brightest, png.at(x, y)[0]);
    }
    EXPECT_GT(brightest, 180);
}

TEST(WriteFramed, PngWindowAndConstructionLines) {
    Drawing d = Drawing::bare();
    add(d, be::EntityKind::of<be::EntityKind::Type::XLine>(be::RayLine{{1e6, 0.255, 0}, {1, 0, 0}}));
    // The window (−12, −8)–(12, 8) at 100 pixels per unit puts y 0.255 on the pixel row 774.
    const auto bytes = brivok_io::write_framed(d, "x.png", ExportWindow{-12, -8, 12, 8});
    ASSERT_TRUE(bytes);
    const Png png = decode(*bytes);
    ASSERT_EQ(png.width, 2400u);
    EXPECT_EQ(png.at(0, 774), kWhite);
    EXPECT_EQ(png.at(2399, 774), kWhite);
    EXPECT_EQ(png.at(1200, 700), kDark);

    // Without a window: the extents are empty, and the line still crosses the picture.
    const Png fitted = decode(*brivok_io::write_framed(d, "x.png", std::nullopt));
    std::size_t lit = 0;
    for (std::uint32_t y = 0; y < 1600; ++y) lit += fitted.at(0, y) != kDark && fitted.at(2399, y) != kDark;
    EXPECT_GT(lit, 0u);
}

TEST(PngFramed, RenderFailure) {
    const auto r = brivok_io::png_framed(Drawing::bare(), Space::model(), 0, 10, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), IoError::message("render failed"));
}

// Every picture says when it left out blocks nested past the depth limit; drawing files never do.
TEST(WriteFramed, PicturesNoteTheNestingCut) {
    Drawing d = Drawing::bare();
    auto self = std::make_shared<brivok_doc::tables::Block>("SELF");
    be::Insert inner;
    inner.block = "SELF";
    inner.insert = {1, 0, 0};
    (void)self->entities.push(be::Entity{brivok_doc::Handle(0x1000), {}, be::Line{{0, 0, 0}, {0, 1, 0}}});
    (void)self->entities.push(be::Entity{brivok_doc::Handle(0x1001), {}, inner});
    d.blocks["SELF"] = std::move(self);
    add(d, be::Line{{0, 0, 0}, {5, 5, 0}});
    for (const char* path : {"a.png", "a.svg", "a.pdf", "a.dxf"}) {
        SCOPED_TRACE(path);
        brivok_render::PictureNotes notes;
        ASSERT_TRUE(brivok_io::write_framed(d, path, std::nullopt, &notes));
        EXPECT_FALSE(notes.nesting_cut);
    }
    be::Insert top;
    top.block = "SELF";
    add(d, top);
    for (const char* path : {"a.png", "a.svg", "a.pdf", "a.dxf"}) {
        SCOPED_TRACE(path);
        brivok_render::PictureNotes notes;
        ASSERT_TRUE(brivok_io::write_framed(d, path, std::nullopt, &notes));
        EXPECT_EQ(notes.nesting_cut, std::string_view(path) != "a.dxf");
    }
    EXPECT_TRUE(brivok_io::write_framed(d, "a.png", std::nullopt));  // no notes asked for
}

// Curves stay round at any size of drawing and any window: a tiny circle was a two-point line and a
// close window showed a circle's chords several pixels inside it.
TEST(WriteFramed, PngCurvesFollowThePixels) {
    struct Case {
        const char* name;
        double radius;
        std::optional<ExportWindow> window;
        std::uint32_t x, y;  // a pixel on the circle
    };
    const Case cases[] = {
        // 1e-3 fitted with the 5% margin: 760 pixels of radius, the top on row 40.
        {"tiny drawing", 1e-3, std::nullopt, 1200, 40},
        // 10 000 pixels per unit around the top of a circle of radius 10: the top on row 800.
        {"close window", 10.0, ExportWindow{-0.12, 9.92, 0.12, 10.08}, 1200, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = Drawing::bare();
        add(d, be::Circle{{0, 0, 0}, c.radius});
        const auto bytes = brivok_io::write_framed(d, "x.png", c.window);
        ASSERT_TRUE(bytes);
        const Png png = decode(*bytes);
        ASSERT_EQ(png.width, 2400u);
        int brightest = 0;
        for (std::uint32_t y = c.y - 1; y <= c.y + 1; ++y) brightest = std::max(brightest, png.at(c.x, y)[0]);
        EXPECT_GT(brightest, 150);
    }
}

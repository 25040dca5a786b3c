#include "render/raster.hpp"

#include <cmath>
#include <cstring>

#include <random>

#include <gtest/gtest.h>
#include <png.h>

#include "render/raster_internal.hpp"

namespace br = brivok_render;
namespace raster = brivok_render::raster;
using br::PrimKind;
using brivok_geom::Bounds2;
using brivok_geom::Vec2;

namespace {

struct Px {
    int r, g, b;
    friend bool operator==(const Px&, const Px&) = default;
};

std::ostream& operator<<(std::ostream& os, const Px& p) { return os << "(" << p.r << "," << p.g << "," << p.b << ")"; }

Px at(const raster::Image& img, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = img.rgba.data() + (std::size_t{y} * img.width + x) * 4;
    EXPECT_EQ(p[3], 255);
    return {p[0], p[1], p[2]};
}

br::DPrim colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    br::DPrim p;
    p.r = r;
    p.g = g;
    p.b = b;
    return p;
}

const br::RasterOptions kDark = br::RasterOptions::export_png();
const br::RasterOptions kWhite{1.0f, 0.0f, {255, 255, 255}, true};

// A 20 × 20 image showing list units one to one, with the list origin at the image centre.
const raster::View kView{0, 0, 1, 20, 20};

}  // namespace

TEST(RasterView, Fit) {
    const raster::View empty = raster::View::fit(Bounds2{}, 100, 50, 0.05);
    EXPECT_EQ(empty.cx, 0.0);
    EXPECT_EQ(empty.cy, 0.0);
    EXPECT_EQ(empty.scale, 1.0);
    EXPECT_EQ(empty.width, 100u);
    const raster::View point = raster::View::fit(Bounds2::of({3, 4}, {3, 4}), 100, 50, 0.05);
    EXPECT_DOUBLE_EQ(point.scale, 0.95 * 50 / 1e-9);
    EXPECT_EQ(point.cx, 3.0);
    const raster::View box = raster::View::fit(Bounds2::of({-10, 0}, {30, 10}), 2400, 1600, 0.05);
    EXPECT_DOUBLE_EQ(box.scale, 0.95 * 60.0);
    EXPECT_EQ(box.cx, 10.0);
    EXPECT_EQ(box.cy, 5.0);
}

TEST(Raster, ImageSizeLimits) {
    const br::DisplayList none;
    EXPECT_FALSE(raster::render(none, {0, 0, 1, 16385, 1}, kDark));
    EXPECT_FALSE(raster::render(none, {0, 0, 1, 0, 10}, kDark));
    EXPECT_FALSE(raster::render(none, {0, 0, 1, 10, 0}, kDark));
    // Both sides allowed, but more pixels than any caller asks for.
    EXPECT_FALSE(raster::render(none, {0, 0, 1, 16384, 16384}, kDark));
    EXPECT_FALSE(raster::render(none, {0, 0, 1, 16384, 4097}, kDark));
    const auto wide = raster::render(none, {0, 0, 1, 16384, 1}, kDark);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->rgba.size(), 16384u * 4);
}

TEST(Raster, EmptyListIsTheBackground) {
    const auto img = raster::render(br::DisplayList{}, {0, 0, 1, 7, 5}, kDark);
    ASSERT_TRUE(img);
    for (std::uint32_t y = 0; y < 5; ++y) {
        for (std::uint32_t x = 0; x < 7; ++x) EXPECT_EQ(at(*img, x, y), (Px{33, 40, 48}));
    }
}

TEST(Raster, ContrastFollowsTheBackground) {
    br::DisplayList l;
    br::DPrim p = colour(1, 2, 3);
    p.contrast = 1;
    br::push_raw(l, p, PrimKind::Polyline, std::vector<Vec2>{{-10, 0.5}, {10, 0.5}});
    // List y 0.5 is the pixel row 9 (centre 9.5): fully covered by a 1-pixel line.
    EXPECT_EQ(at(*raster::render(l, kView, kDark), 5, 9), (Px{255, 255, 255}));
    EXPECT_EQ(at(*raster::render(l, kView, kWhite), 5, 9), (Px{0, 0, 0}));
    EXPECT_EQ(at(*raster::render(l, kView, kWhite), 5, 12), (Px{255, 255, 255}));
}

TEST(Raster, LineweightsWidenLines) {
    br::DisplayList l;
    br::DPrim p = colour(255, 0, 0);
    p.width = 0.5f;  // millimetres
    br::push_raw(l, p, PrimKind::Polyline, std::vector<Vec2>{{-10, 0}, {10, 0}});
    // The line runs along the pixel boundary between rows 9 and 10.
    br::RasterOptions wide = kWhite;
    wide.px_per_mm = 4.0f;  // 2 pixels
    const auto two = raster::render(l, kView, wide);
    EXPECT_EQ(at(*two, 5, 9), (Px{255, 0, 0}));
    EXPECT_EQ(at(*two, 5, 10), (Px{255, 0, 0}));
    EXPECT_EQ(at(*two, 5, 8), (Px{255, 255, 255}));
    const auto one = raster::render(l, kView, kWhite);  // 1 pixel: about half of each row
    for (std::uint32_t row : {9u, 10u}) {
        const Px half = at(*one, 5, row);
        EXPECT_EQ(half.r, 255);
        EXPECT_GT(half.g, 100);
        EXPECT_LT(half.g, 155);
    }
}

TEST(Raster, TrianglesFillWholeGroupsOnly) {
    br::DisplayList l;
    // Two triangles covering the square (−10, −10)–(0, 0), and a stray vertex.
    br::push_raw(l, colour(0, 0, 255), PrimKind::Triangles,
                 std::vector<Vec2>{{-10, -10}, {0, -10}, {0, 0}, {-10, -10}, {0, 0}, {-10, 0}, {5, 5}});
    // A background patch over part of it.
    br::push_raw(l, colour(9, 9, 9), PrimKind::BackgroundTriangles,
                 std::vector<Vec2>{{-10, -10}, {-5, -10}, {-10, -5}});
    const auto img = raster::render(l, kView, kWhite);
    EXPECT_EQ(at(*img, 7, 12), (Px{0, 0, 255}));       // inside the square
    EXPECT_EQ(at(*img, 1, 18), (Px{255, 255, 255}));   // under the background patch
    EXPECT_EQ(at(*img, 13, 7), (Px{255, 255, 255}));   // outside
}

TEST(Raster, InfiniteLinesCrossTheWholeImage) {
    for (const Vec2 base : {Vec2{0, 0.5}, Vec2{1e6, 0.5}, Vec2{-1e12, 0.5}}) {
        br::DisplayList l;
        br::push_raw(l, colour(0, 128, 0), PrimKind::ConstructionLine, std::vector<Vec2>{base, {1, 0}});
        const auto img = raster::render(l, kView, kWhite);
        EXPECT_EQ(at(*img, 0, 9), (Px{0, 128, 0})) << base.x;
        EXPECT_EQ(at(*img, 19, 9), (Px{0, 128, 0})) << base.x;
    }
    br::DisplayList ray;
    br::push_raw(ray, colour(0, 128, 0), PrimKind::Ray, std::vector<Vec2>{{0, 0.5}, {1, 0}});
    const auto img = raster::render(ray, kView, kWhite);
    EXPECT_EQ(at(*img, 19, 9), (Px{0, 128, 0}));
    EXPECT_EQ(at(*img, 2, 9), (Px{255, 255, 255}));
}

TEST(Raster, FarCoordinatesStillPaint) {
    br::DisplayList l;
    br::push_raw(l, colour(0, 0, 0), PrimKind::Polyline, std::vector<Vec2>{{-1e30, 0.5}, {1e30, 0.5}});
    br::push_raw(l, colour(0, 0, 255), PrimKind::Triangles, std::vector<Vec2>{{-1e30, -1e30}, {1e30, -1e30}, {0, 1e30}});
    br::push_raw(l, colour(255, 0, 0), PrimKind::Point, std::vector<Vec2>{{1e30, 1e30}});
    const auto img = raster::render(l, kView, kWhite);
    ASSERT_TRUE(img);
    EXPECT_EQ(at(*img, 3, 3), (Px{0, 0, 255}));
    EXPECT_EQ(at(*img, 19, 19), (Px{0, 0, 255}));

    // The line alone reaches both edges, with no cap inside the image.
    br::DisplayList line;
    br::push_raw(line, colour(0, 0, 0), PrimKind::Polyline, std::vector<Vec2>{{-1e30, 0.5}, {1e30, 0.5}});
    br::push_raw(line, colour(0, 0, 0), PrimKind::Polyline, std::vector<Vec2>{{-1e300, 3.5}, {4.5, 3.5}, {4.5, 1e300}});
    const auto lines = raster::render(line, kView, kWhite);
    EXPECT_EQ(at(*lines, 0, 9), (Px{0, 0, 0}));
    EXPECT_EQ(at(*lines, 19, 9), (Px{0, 0, 0}));
    EXPECT_EQ(at(*lines, 0, 6), (Px{0, 0, 0}));
    EXPECT_EQ(at(*lines, 14, 0), (Px{0, 0, 0}));
}

TEST(Raster, PointsAreSmallSquares) {
    br::DisplayList l;
    br::push_raw(l, colour(255, 0, 0), PrimKind::Point, std::vector<Vec2>{{0.25, -0.25}});  // pixel (10.25, 10.25)
    br::RasterOptions hard = kWhite;
    hard.antialias = false;
    const auto img = raster::render(l, kView, hard);
    EXPECT_EQ(at(*img, 10, 10), (Px{255, 0, 0}));
    EXPECT_EQ(at(*img, 9, 9), (Px{255, 255, 255}));
    EXPECT_EQ(at(*img, 12, 12), (Px{255, 255, 255}));
}

TEST(Raster, LaterPrimitivesPaintOver) {
    br::DisplayList l;
    br::push_raw(l, colour(255, 0, 0), PrimKind::Polyline, std::vector<Vec2>{{-10, 0.5}, {10, 0.5}});
    br::push_raw(l, colour(0, 0, 255), PrimKind::Polyline, std::vector<Vec2>{{0.5, -10}, {0.5, 10}});
    br::push_raw(l, colour(255, 0, 0), PrimKind::Polyline, std::vector<Vec2>{{-10, 3.5}, {10, 3.5}});
    const auto img = raster::render(l, kView, kWhite);
    EXPECT_EQ(at(*img, 10, 9), (Px{0, 0, 255}));
    EXPECT_EQ(at(*img, 10, 6), (Px{255, 0, 0}));
    EXPECT_EQ(at(*img, 2, 9), (Px{255, 0, 0}));
}

// A batch of one colour whose rows outnumber what is worth keeping of them (here some 4,000
// rows of 63 lines in a 256 x 64 band) is blended over the whole band: each pixel still gets the
// colour of the one line that reaches it, as when that line is painted alone.
TEST(Raster, ABatchOfManyRowsPaintsWhatEachLineDoesAlone) {
    const raster::View view{0, 0, 1, 256, 64};
    std::vector<std::vector<Vec2>> lines;
    for (int k = 0; k < 63; ++k) {
        const double x = -125.5 + 4.0 * k;
        lines.push_back({{x, -31.0}, {x + (k % 3) * 0.3, 31.0}});
    }
    for (const bool aa : {true, false}) {
        SCOPED_TRACE(aa);
        br::RasterOptions o = kWhite;
        o.antialias = aa;
        br::DisplayList all;
        for (const auto& pts : lines) br::push_raw(all, colour(20, 90, 160), PrimKind::Polyline, pts);
        const auto img = raster::render(all, view, o);
        ASSERT_TRUE(img);
        std::vector<std::uint8_t> want(img->rgba.size(), 255);
        for (const auto& pts : lines) {
            br::DisplayList one;
            br::push_raw(one, colour(20, 90, 160), PrimKind::Polyline, pts);
            const auto alone = raster::render(one, view, o);
            ASSERT_TRUE(alone);
            for (std::size_t i = 0; i < want.size(); i += 4) {
                if (alone->rgba[i] != 255 || alone->rgba[i + 1] != 255 || alone->rgba[i + 2] != 255) {
                    std::memcpy(want.data() + i, alone->rgba.data() + i, 4);
                }
            }
        }
        EXPECT_TRUE(img->rgba == want);
    }
}

TEST(Raster, PngRoundTrip) {
    br::DisplayList l;
    br::push_raw(l, colour(255, 0, 0), PrimKind::Polyline, std::vector<Vec2>{{-10, 0.5}, {10, 0.5}});
    const auto png = raster::render_png(l, {0, 0, 1, 30, 20}, kDark);
    ASSERT_TRUE(png);
    ASSERT_GT(png->size(), 8u);
    EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png->data(), png->size()));
    EXPECT_EQ(image.width, 30u);
    EXPECT_EQ(image.height, 20u);
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, PNG_FORMAT_FLAG_ALPHA);
    image.format = PNG_FORMAT_RGBA;
    raster::Image decoded{30, 20, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr));
    EXPECT_EQ(decoded.rgba, raster::render(l, {0, 0, 1, 30, 20}, kDark)->rgba);
    EXPECT_EQ(at(decoded, 0, 0), (Px{33, 40, 48}));
    EXPECT_EQ(at(decoded, 15, 9), (Px{255, 0, 0}));

    EXPECT_FALSE(raster::render_png(l, {0, 0, 1, 0, 20}, kDark));
}

TEST(Raster, CoverageLinesMatchTheReference) {
    // Random polylines of several widths, colours and lengths, and points, painted by coverage and
    // by Cairo's stroker: the pictures agree but for the anti-aliased edges.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> pos(-60.0, 60.0);
    std::uniform_real_distribution<double> step(-6.0, 6.0);
    br::DisplayList l;
    for (int i = 0; i < 300; ++i) {
        br::DPrim p = colour(static_cast<std::uint8_t>(rng() % 256), static_cast<std::uint8_t>(rng() % 256),
                             static_cast<std::uint8_t>(rng() % 256));
        p.width = static_cast<float>(rng() % 4) * 0.25f;
        if (i % 10 == 9) {
            br::push_raw(l, p, PrimKind::Point, std::vector<Vec2>{{pos(rng), pos(rng)}});
            continue;
        }
        std::vector<Vec2> pts{{pos(rng), pos(rng)}};
        for (std::size_t k = 0, n = 1 + rng() % 6; k < n; ++k) pts.push_back(pts.back() + Vec2(step(rng), step(rng)));
        br::push_raw(l, p, PrimKind::Polyline, pts);
    }
    const raster::View view{0, 0, 2.0, 200, 150};
    for (const bool aa : {true, false}) {
        SCOPED_TRACE(aa);
        br::RasterOptions o = kDark;
        o.px_per_mm = 4.0f;
        o.antialias = aa;
        const auto fast = raster::internal::render_with(l, view, o, raster::internal::Lines::Coverage);
        const auto ref = raster::internal::render_with(l, view, o, raster::internal::Lines::Cairo);
        ASSERT_TRUE(fast && ref);
        double sum = 0.0;
        std::size_t far = 0;
        for (std::size_t i = 0; i < fast->rgba.size(); ++i) {
            const int d = std::abs(int{fast->rgba[i]} - int{ref->rgba[i]});
            sum += d;
            if (d > 128) ++far;
        }
        const double mean = sum / static_cast<double>(fast->rgba.size());
        EXPECT_LT(mean, 1.0);
        EXPECT_LT(static_cast<double>(far) / static_cast<double>(fast->rgba.size()), 0.002);
    }
}

TEST(Raster, WideVectorCoverageIsBytewiseThePortableOne) {
    // Long lines at every slope (steep ones with a few pixels a row, shallow ones with many),
    // short strokes, wide lines and ends far outside: the kernels that cover several rows and
    // pixels at a time and blend a group of pixels in one wide register give the bytes of the
    // plain loops.
    br::DisplayList l;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> pos(-130.0, 130.0);
    std::uniform_real_distribution<double> step(-3.0, 3.0);
    for (int i = 0; i < 1500; ++i) {
        br::DPrim p = colour(static_cast<std::uint8_t>(rng() % 256), static_cast<std::uint8_t>(rng() % 256), 40);
        p.width = static_cast<float>(rng() % 5) * 0.5f;
        const Vec2 a{pos(rng), pos(rng)};
        std::vector<Vec2> pts{a};
        if (i % 3 == 0) {
            pts.push_back(a + Vec2(step(rng), step(rng)));
        } else {
            for (std::size_t k = 0, n = 1 + rng() % 4; k < n; ++k) pts.emplace_back(pos(rng), pos(rng));
        }
        if (i % 97 == 0) pts.emplace_back(1e7, -3e6);
        br::push_raw(l, p, PrimKind::Polyline, pts);
    }
    const raster::View view{0, 0, 1.7, 431, 389};
    for (const bool aa : {true, false}) {
        SCOPED_TRACE(aa);
        br::RasterOptions o = kDark;
        o.px_per_mm = 3.0f;
        o.antialias = aa;
        const auto wide = raster::internal::render_with(l, view, o, raster::internal::Lines::Coverage);
        const auto plain = raster::internal::render_with(l, view, o, raster::internal::Lines::CoveragePortable);
        ASSERT_TRUE(wide && plain);
        EXPECT_TRUE(wide->rgba == plain->rgba);
    }
}

TEST(Raster, ThinBandsPaintTheImageOfOneBand) {
    // Long polylines (binned by pieces of their paths: arcs of many short steps, some finer than
    // the pixels, some reaching far outside), lines of one colour in a row, fills between them
    // and points: bands of a few rows give the bytes of one band over the whole image.
    br::DisplayList l;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> pos(-120.0, 120.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 400; ++i) {
        br::DPrim p = colour(static_cast<std::uint8_t>(rng() % 2 * 200), static_cast<std::uint8_t>(rng() % 3 * 100), 60);
        p.width = static_cast<float>(rng() % 3) * 1.0f;
        const Vec2 c{pos(rng), pos(rng)};
        switch (i % 8) {
            case 5:
                br::push_raw(l, p, PrimKind::Triangles, std::vector<Vec2>{c, c + Vec2(30, 80), c + Vec2(-50, 10)});
                break;
            case 6: br::push_raw(l, p, PrimKind::Point, std::vector<Vec2>{c}); break;
            default: {
                // An arc of 20 to 400 steps, a tenth of them finer than an eighth of a pixel.
                const double r = 5.0 + 100.0 * unit(rng);
                const double a0 = 6.3 * unit(rng);
                const std::size_t n = 20 + rng() % 380;
                std::vector<Vec2> pts;
                for (std::size_t k = 0; k <= n; ++k) {
                    const double a = a0 + 4.0 * static_cast<double>(k) / static_cast<double>(n);
                    pts.push_back(c + Vec2(std::cos(a), std::sin(a)) * r);
                    if (k % 10 == 3) pts.push_back(pts.back() + Vec2(0.01, 0.0));
                }
                if (i % 16 == 1) pts.emplace_back(c.x, 1e8);
                br::push_raw(l, p, PrimKind::Polyline, pts);
            }
        }
    }
    const raster::View view{0, 0, 1.4, 330, 341};
    for (const bool aa : {true, false}) {
        SCOPED_TRACE(aa);
        br::RasterOptions o = kDark;
        o.px_per_mm = 2.0f;
        o.antialias = aa;
        const auto one = raster::internal::render_with(l, view, o, raster::internal::Lines::Coverage, 341);
        ASSERT_TRUE(one);
        for (const std::uint32_t rows : {16u, 37u}) {
            SCOPED_TRACE(rows);
            const auto thin = raster::internal::render_with(l, view, o, raster::internal::Lines::Coverage, rows);
            ASSERT_TRUE(thin);
            EXPECT_TRUE(one->rgba == thin->rgba);
        }
    }
}

TEST(Raster, BandsOnSeveralThreadsPaintTheSameImage) {
    // Overlapping lines of a few colours (some wide), fills and background fills across band
    // edges, points, and a construction line, painted in one band and in several.
    br::DisplayList l;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> pos(-150.0, 150.0);
    std::uniform_real_distribution<double> step(-40.0, 40.0);
    for (int i = 0; i < 3000; ++i) {
        br::DPrim p = colour(static_cast<std::uint8_t>(rng() % 3 * 120), static_cast<std::uint8_t>(rng() % 2 * 200), 90);
        p.width = static_cast<float>(rng() % 4) * 1.5f;
        const Vec2 a{pos(rng), pos(rng)};
        switch (i % 10) {
            case 7: br::push_raw(l, p, PrimKind::Point, std::vector<Vec2>{a}); break;
            case 8:
                br::push_raw(l, p, i % 20 == 8 ? PrimKind::Triangles : PrimKind::BackgroundTriangles,
                             std::vector<Vec2>{a, a + Vec2(step(rng), 3 * step(rng)), a + Vec2(step(rng), step(rng)),
                                               a, a + Vec2(5, 60), a + Vec2(30, 0)});
                break;
            default: {
                std::vector<Vec2> pts{a};
                for (std::size_t k = 0, n = 1 + rng() % 5; k < n; ++k) pts.push_back(pts.back() + Vec2(step(rng), step(rng)));
                br::push_raw(l, p, PrimKind::Polyline, pts);
            }
        }
    }
    br::push_raw(l, colour(250, 250, 0), PrimKind::ConstructionLine, std::vector<Vec2>{{0, 0}, {0.6, 0.8}});
    const raster::View view{0, 0, 1.3, 300, 517};
    for (const bool aa : {true, false}) {
        SCOPED_TRACE(aa);
        br::RasterOptions o = kDark;
        o.px_per_mm = 2.0f;
        o.antialias = aa;
        o.threads = 1;
        const auto one = raster::render(l, view, o);
        o.threads = 3;
        const auto many = raster::render(l, view, o);
        ASSERT_TRUE(one && many);
        EXPECT_TRUE(one->rgba == many->rgba);
    }
}

TEST(Raster, FillsPaintedOverLeaveThePixelsTheyDoNotCover) {
    // Lines, points and fills under large opaque fills: bands pass over what a later fill paints
    // over, and must leave everything else as one band paints it. Among the fills: triangles of
    // one turn that overlap, a pair of opposite turns whose overlap the non-zero rule leaves
    // empty, background fills, and fills with edges a fraction of a pixel off the pixel grid.
    br::DisplayList l;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> pos(-100.0, 100.0);
    std::uniform_real_distribution<double> step(-30.0, 30.0);
    auto lines = [&](int n) {
        for (int i = 0; i < n; ++i) {
            br::DPrim p = colour(static_cast<std::uint8_t>(rng() % 4 * 80), 120, static_cast<std::uint8_t>(rng() % 2 * 200));
            p.width = static_cast<float>(rng() % 3) * 1.5f;
            const Vec2 a{pos(rng), pos(rng)};
            if (i % 9 == 4) {
                br::push_raw(l, p, PrimKind::Point, std::vector<Vec2>{a});
                continue;
            }
            std::vector<Vec2> pts{a};
            // Some long enough to be binned by pieces of their paths, many of a pixel or two.
            const double scale = i % 7 == 0 ? 0.2 : i % 2 == 0 ? 0.04 : 1.0;
            for (std::size_t k = 0, m = i % 7 == 0 ? 60 : 1 + rng() % 4; k < m; ++k) {
                pts.push_back(pts.back() + Vec2(step(rng), step(rng)) * scale);
            }
            br::push_raw(l, p, PrimKind::Polyline, pts);
        }
    };
    // Short strokes of a pixel or so all over, so that any pixel wrongly taken as painted over
    // has one passed over under it.
    auto dust = [&](double width) {
        for (double y = -104.0; y < 104.0; y += 0.9) {
            for (double x = -107.0; x < 107.0; x += 0.9) {
                // Each a batch of its own, so that none is stood in for by its neighbours.
                br::DPrim p = colour(250, static_cast<std::uint8_t>(rng() % 250), static_cast<std::uint8_t>(rng() % 250));
                p.width = static_cast<float>(width);
                br::push_raw(l, p, PrimKind::Polyline, std::vector<Vec2>{{x, y}, {x + 0.3, y + 0.2}});
            }
        }
    };
    auto fill = [&](br::DPrim p, PrimKind kind, std::vector<Vec2> triangles) {
        dust(rng() % 2 * 2.0);
        br::push_raw(l, p, kind, triangles);
    };
    lines(300);
    // One turn, overlapping: their union is painted over.
    fill(colour(200, 30, 30), PrimKind::Triangles,
         {{-90, -80}, {80, -90}, {0, 95}, {-85, 90}, {-80, -70}, {90, 60}});
    lines(300);
    // Opposite turns: the overlap stays as it was.
    fill(colour(30, 200, 30), PrimKind::Triangles,
         {{-95, -95}, {95, -95}, {0, 90}, {-70, 20}, {70, 20}, {0, -90}});
    lines(200);
    fill(colour(0, 0, 0), PrimKind::BackgroundTriangles, {{-60.3, -60.3}, {60.7, -60.3}, {60.7, 60.45}});
    lines(200);
    // Edges just off the pixel grid, and a sliver.
    fill(colour(90, 90, 250), PrimKind::Triangles,
         {{-40.01, -40.01}, {40.01, -40.01}, {40.01, 40.01}, {-40.01, -40.01}, {40.01, 40.01}, {-40.01, 40.01},
          {-99, 0}, {99, 0.002}, {99, 0}});
    lines(100);
    const raster::View view{0, 0, 1.45, 310, 300};
    for (const bool aa : {true, false}) {
        SCOPED_TRACE(aa);
        br::RasterOptions o = kDark;
        o.px_per_mm = 2.0f;
        o.antialias = aa;
        const auto one = raster::internal::render_with(l, view, o, raster::internal::Lines::Coverage, 300);
        ASSERT_TRUE(one);
        // Two threads walk fewer bands ahead than the 16-row bands number.
        for (const auto& [rows, threads] : {std::pair{16u, 0u}, {37u, 0u}, {16u, 2u}}) {
            SCOPED_TRACE(testing::Message() << rows << " rows, " << threads << " threads");
            o.threads = threads;
            const auto banded = raster::internal::render_with(l, view, o, raster::internal::Lines::Coverage, rows);
            ASSERT_TRUE(banded);
            EXPECT_TRUE(one->rgba == banded->rgba);
        }
    }
}

TEST(Raster, RunsOfSmallStrokesUnderFillsPaintAsOneBand) {
    // Words of a few short strokes in one colour each (binned together when small and in the
    // same bands), some across band edges, some partly or wholly under later fills, and fills of
    // their own between them.
    br::DisplayList l;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(-110.0, 110.0);
    std::uniform_real_distribution<double> jitter(-2.0, 2.0);
    for (int w = 0; w < 1500; ++w) {
        const br::DPrim p = colour(static_cast<std::uint8_t>(40 + rng() % 200), static_cast<std::uint8_t>(rng() % 256), 200);
        const Vec2 at{pos(rng), pos(rng)};
        // Now and then a word too wide to go as one.
        const double step = w % 10 == 0 ? 9.0 : 1.5;
        for (int s = 0, n = 2 + static_cast<int>(rng() % 12); s < n; ++s) {
            const Vec2 a = at + Vec2(step * s + jitter(rng), jitter(rng));
            br::push_raw(l, p, s % 5 == 4 ? PrimKind::Point : PrimKind::Polyline,
                         std::vector<Vec2>{a, a + Vec2(jitter(rng), jitter(rng)), a + Vec2(jitter(rng), 1.0)});
        }
        if (w % 150 == 149) {
            const Vec2 c{pos(rng), pos(rng)};
            br::push_raw(l, colour(20, 90, 20), PrimKind::Triangles,
                         std::vector<Vec2>{c, c + Vec2(90, 10), c + Vec2(30, 70), c, c + Vec2(30, 70), c + Vec2(-40, 50)});
        }
    }
    const raster::View view{0, 0, 1.4, 320, 330};
    const auto one = raster::internal::render_with(l, view, kDark, raster::internal::Lines::Coverage, 330);
    ASSERT_TRUE(one);
    for (const std::uint32_t rows : {16u, 41u}) {
        SCOPED_TRACE(rows);
        const auto banded = raster::internal::render_with(l, view, kDark, raster::internal::Lines::Coverage, rows);
        ASSERT_TRUE(banded);
        EXPECT_TRUE(one->rgba == banded->rgba);
    }
}

// Raster rendering: a DisplayList painted into an 8-bit RGBA image through a pixel view, with
// anti-aliasing, and that image encoded as PNG. Serves PNG export, plotting, previews and the
// render tool.
//
// Painting follows the list's order, every primitive opaque in its colour; the contrast colour is
// white on a dark background and black on a light one. Coordinates far outside the image are cut
// before they reach the rasteriser, so any finite list paints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geom/bounds.hpp"
#include "render/display_list.hpp"

namespace brivok_render {

struct RasterOptions {
    struct Rgb {
        std::uint8_t r = 0, g = 0, b = 0;
    };

    float line_width = 1.0f;  // stroke width of every line, pixels
    float px_per_mm = 0.0f;   // pixels per millimetre of lineweight; ≤ 0 ignores lineweights
    Rgb background{255, 255, 255};
    bool antialias = true;
    unsigned threads = 0;     // the most threads painting uses (bands of rows); 0: one per core

    // The options of PNG export and of the render tool: hairlines on the dark background.
    static RasterOptions export_png() { return {1.0f, 0.0f, {33, 40, 48}, true, 0}; }
};

namespace raster {

// The largest width and height of an image, pixels.
inline constexpr std::uint32_t kMaxSide = 16384;
// The largest pixel count of an image (256 MiB of pixels): the largest picture any caller asks
// for, so no side length alone can claim a gigabyte.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{8192} * 8192;

// What part of a list an image shows: the list point (cx, cy) at the image centre, scale pixels
// per list unit.
struct View {
    double cx = 0.0;
    double cy = 0.0;
    double scale = 1.0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    // The view that shows the box in an image of that size, leaving the margin (a fraction of
    // the image) free; an empty box gives centre (0, 0) and scale 1.
    static View fit(const Bounds2& box, std::uint32_t width, std::uint32_t height, double margin);
};

// Pixels row by row from the top, four bytes each: red, green, blue, alpha.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// The painted image; none when the width or height is 0 or above kMaxSide, the pixel count is
// above kMaxPixels, or the image memory cannot be had.
std::optional<Image> render(const DisplayList& list, const View& view, const RasterOptions& options);

// The image as PNG file bytes (8-bit RGBA); none when encoding fails.
std::optional<std::string> encode_png(const Image& image);

// The painted image as PNG file bytes (8-bit RGBA); none when there is no image or encoding
// fails.
std::optional<std::string> render_png(const DisplayList& list, const View& view, const RasterOptions& options);

}  // namespace raster
}  // namespace brivok_render

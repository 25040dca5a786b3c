#include "color/palette.hpp"

#include <cmath>
#include <cstdint>

namespace brivok_color {

Palette build_palette() {
    Palette p{};
    const Rgb fixed[10] = {{0, 0, 0},     {255, 0, 0},   {255, 255, 0},   {0, 255, 0},     {0, 255, 255},
                           {0, 0, 255},   {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}};
    for (int a = 0; a < 10; ++a) p[a] = fixed[a];
    for (int a = 10; a < 250; ++a) {
        const int i = a - 10;
        const int sector = i / 40;
        const double t = ((i / 10) % 4) * 0.25;
        double c[3];
        switch (sector) {
        case 0: c[0] = 1; c[1] = t; c[2] = 0; break;
        case 1: c[0] = 1 - t; c[1] = 1; c[2] = 0; break;
        case 2: c[0] = 0; c[1] = 1; c[2] = t; break;
        case 3: c[0] = 0; c[1] = 1 - t; c[2] = 1; break;
        case 4: c[0] = t; c[1] = 0; c[2] = 1; break;
        default: c[0] = 1; c[1] = 0; c[2] = 1 - t; break;
        }
        const int m = a % 10;
        if (m % 2 == 1) {
            for (double& ch : c) ch = ch * 0.5 + 0.5;
        }
        static constexpr double kLevel[5] = {255, 165, 127, 76, 38};
        const double level = kLevel[m / 2];
        std::uint8_t out[3];
        for (int k = 0; k < 3; ++k) {
            // Floor before the conversion: 0.5 x 255 gives 127, not 128.
            double v = std::floor(c[k] * level);
            v = v < 0 ? 0 : (v > 255 ? 255 : v);
            out[k] = static_cast<std::uint8_t>(v);
        }
        p[a] = {out[0], out[1], out[2]};
    }
    const std::uint8_t greys[6] = {51, 91, 132, 173, 214, 255};
    for (int k = 0; k < 6; ++k) p[250 + k] = {greys[k], greys[k], greys[k]};
    return p;
}

const Palette& palette() {
    // A function-local static: built by the first caller, later callers wait for it, and every
    // read after that is lock-free.
    static const Palette table = build_palette();
    return table;
}

namespace {

// The palette's channels as separate arrays, so that the distance loop below vectorises.
struct Channels {
    std::array<std::int32_t, 256> r, g, b;
};

const Channels& channels() {
    static const Channels table = [] {
        Channels c{};
        const Palette& p = palette();
        for (int k = 0; k < 256; ++k) {
            c.r[k] = p[k].r;
            c.g[k] = p[k].g;
            c.b[k] = p[k].b;
        }
        return c;
    }();
    return table;
}

}  // namespace

std::uint8_t nearest_aci(Rgb rgb) {
    const Channels& c = channels();
    // The plain scan keeps the first k of the smallest distance. The same choice as one minimum:
    // key = distance x 256 + k orders by distance, then by k, and a distance (at most
    // 3 x 255², under 2^18) shifted by 8 bits stays far inside 32 bits. A branch-free minimum
    // over an array vectorises.
    std::uint32_t least = UINT32_MAX;
    for (std::uint32_t k = 1; k < 256; ++k) {
        const std::int32_t dr = c.r[k] - rgb.r;
        const std::int32_t dg = c.g[k] - rgb.g;
        const std::int32_t db = c.b[k] - rgb.b;
        const auto key = (std::uint32_t(dr * dr + dg * dg + db * db) << 8) | k;
        least = key < least ? key : least;
    }
    return static_cast<std::uint8_t>(least & 255);
}

}  // namespace brivok_color

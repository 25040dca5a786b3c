// The fixed 256-entry palette of ACI colour numbers and the search for the entry nearest to a
// true colour. The palette is the only shared state of the colour library: built once on first
// use (concurrent first users wait for it), read without locks afterwards.
#pragma once

#include <array>
#include <cstdint>

#include "color/color.hpp"

namespace brivok_color {

using Palette = std::array<Rgb, 256>;

// Computes the table: ten fixed entries, 240 generated ones (hue sectors, steps, levels and
// half-way-to-white odd entries), six greys.
Palette build_palette();

// The process-wide palette, built by build_palette on first use.
const Palette& palette();

// The ACI number (1 to 255) of the palette entry nearest to rgb by squared channel distance; ties
// go to the lowest number, and entry 0 is never a result.
std::uint8_t nearest_aci(Rgb rgb);

}  // namespace brivok_color

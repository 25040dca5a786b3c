// The content stream of one PDF page: every primitive of the sheet's display list in drawing
// order as stroked paths, filled triangles, small squares for points and real text for glyphs
// whose font is embedded, with each run of primitives of one layer that has a group on the page
// wrapped in optional-content marked content ("/OC /Ln BDC" … "EMC"). Colours, the line width and
// the font are written only when they change, and consecutive strokes of one colour and width
// share one path and one "S". Lines are round-capped and round-joined; widths are the
// primitives' lineweights in points (at most 100). Primitives with a non-finite vertex draw
// nothing. Never fails.
//
// Text is written a line at a time: consecutive glyphs of one font, colour and size on one
// baseline share one positioning and one TJ array, with the font's space glyph for each space and
// tab of the text and advance corrections for the rest, so that readers find every line whole
// and its words apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>

#include "io/pdf/fonts.hpp"
#include "io/pdf/sheet_page.hpp"

namespace brivok_io::pdf {

// The page's content text. layers: the layer indices with a group on this page (the sheet's own
// list as a set; empty: no marked content). texts: from Fonts::texts; spaces: from
// Fonts::spaces (a font without an entry writes no spaces).
std::string content_stream(const SheetPage& sheet, const std::unordered_set<std::uint32_t>& layers,
                           const TextMap& texts, std::span<const SpaceGlyph> spaces = {});

// The primitives a part of a large page's content holds.
inline constexpr std::size_t kContentPart = std::size_t{1} << 16;

// A large page's content in parts of `part` primitives, each its own stream, so that they are
// written and deflated side by side: the number of parts (at least one), and the text of part
// k. A part knows nothing of the colour, width, font or layer group the one before set, and
// closes the text object and group it opened, so a few operators repeat at part boundaries;
// in order, the parts draw what content_stream draws, which is the one part of a smaller page.
std::size_t content_parts(const SheetPage& sheet, std::size_t part = kContentPart);
std::string content_part(const SheetPage& sheet, const std::unordered_set<std::uint32_t>& layers, const TextMap& texts,
                         std::span<const SpaceGlyph> spaces, std::size_t k, std::size_t part = kContentPart);

}  // namespace brivok_io::pdf

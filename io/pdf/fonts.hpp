// The fonts of one PDF document: which TrueType faces are embedded, the glyphs each one needs,
// which display-list primitive of a page is a glyph of which embedded font, and the writing of
// each font as a Type 0 font with a CIDFontType2 descendant, a descriptor, a subset font file
// and a ToUnicode map. Character codes are glyph ids (Identity-H), which holds because the subset
// keeps every glyph under its id in the face.
//
// A face is identified by its shared byte buffer (address and length) and face index, never by
// its contents. At most 64 fonts and 64 MiB of subset data are embedded per document; a face that
// cannot be subset (CFF outlines), whose facts cannot be read or that passes those limits is
// refused, and its glyphs stay filled outlines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "fonts/subset.hpp"
#include "fonts/ttf_face.hpp"
#include "io/pdf/objects.hpp"
#include "io/pdf/sheet_page.hpp"

namespace brivok_io::pdf {

using brivok_render::PlotText;

// One embedded font.
struct Font {
    std::vector<std::uint8_t> subset;               // the subset TrueType file
    brivok_fonts::FontInfo info;                     // name and metrics, 1/1000 em
    brivok_fonts::ttf::Face face;                    // where the glyphs come from
    std::map<std::uint16_t, std::uint32_t> glyphs;  // glyph id → the character it shows
    std::map<std::uint16_t, double> widths;         // glyph id → its width as written, 1/1000 em
    std::uint16_t space = 0;                        // the space glyph (among `glyphs`); 0: none
    // Glyphs that stand for further characters after theirs (ligatures) → those characters
    // (0: none).
    std::map<std::uint16_t, std::array<std::uint32_t, 2>> more;
};

// A glyph of an embedded font on a page: the font's index, the placed glyph (owned by the sheet
// the map was made from) and its width as the font gives it to readers (1/1000 em).
struct PageText {
    std::size_t font = 0;
    const PlotText* text = nullptr;
    double width = 0.0;
};

// What a page's text runs need of a font: its space glyph and that glyph's width (1/1000 em);
// glyph 0 when the font has none.
struct SpaceGlyph {
    std::uint16_t glyph = 0;
    double width = 0.0;
};

// Primitive index → the glyph written as text in its place.
using TextMap = std::unordered_map<std::uint32_t, PageText>;

class Fonts {
public:
    struct Limits {
        std::size_t fonts = 64;
        std::uint64_t bytes = 64ull << 20;  // subset data, all fonts together
    };

    // Gathers the usable glyphs of the sheets in page order, then subsets the faces in order of
    // first appearance within the limits.
    static Fonts collect(std::span<const SheetPage> sheets);
    static Fonts collect(std::span<const SheetPage> sheets, const Limits& limits);

    // The embedded fonts in index order (resource names /F0, /F1, …).
    const std::vector<Font>& fonts() const { return fonts_; }
    bool empty() const { return fonts_.empty(); }

    // The index of the text's embedded font; none when refused or never seen.
    std::optional<std::size_t> font_of(const PlotText& text) const;
    // The page's text map: each usable text of the sheet whose font is embedded, by its primitive
    // (a later text for the same primitive replaces an earlier one).
    TextMap texts(const SheetPage& sheet) const;
    // Writes every font in index order; the Type 0 font numbers by font index.
    std::vector<std::size_t> write(Objects& objects, bool compress) const;
    // The space glyph of every font, by font index.
    std::vector<SpaceGlyph> spaces() const;

private:
    struct Key {
        const void* bytes = nullptr;
        std::size_t length = 0;
        std::uint32_t face = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept;
    };
    static Key key_of(const PlotText& text);

    std::vector<Font> fonts_;
    std::unordered_map<Key, std::optional<std::size_t>, KeyHash> index_;
};

namespace fonts {

// Whether the text can be written as text on its sheet: its fill primitive exists and its glyph
// is not 0.
bool usable(const PlotText& text, const SheetPage& sheet);

// Adds the font's five objects (font file, descriptor, descendant font, ToUnicode map, Type 0
// font) and returns the Type 0 font's number.
std::size_t write_font(Objects& objects, const Font& font, bool compress);

// Six upper-case letters from a 64-bit multiplicative hash of the font name and the glyph ids, so
// that the same document always gets the same tags.
std::string subset_tag(const Font& font);

}  // namespace fonts
}  // namespace brivok_io::pdf

// Multiline text (MTEXT): its plain text and its layout. Contents carry format codes: "\P" new
// paragraph, "\N" new column, "\X" new line, "\~" no-break space, "\\" "\{" "\}" literal
// characters, "\U+XXXX" a character by number, "{...}" a group that restores the format at its
// end, "\L \l" "\O \o" "\K \k" underline, overline and strike-through on and off, "\H<h>;" or
// "\H<f>x;" height, "\W" width factor, "\T" tracking, "\Q<degrees>;" oblique, "\A<0|1|2>;" stack
// alignment (bottom, middle, top), "\C<aci>;" and "\c<rgb>;" colours (the true colour's low byte
// is red), "\F<font>;" and "\f<family>|b1|i1;" fonts, "\S<a>^<b>;", "\S<a>/<b>;" and "\S<a>#<b>;"
// stacks drawn at 0.7 of the height, "\p...;" paragraph properties (see ParaProps::code), tab
// characters, and the percent codes of single-line text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/shaped.hpp"
#include "fonts/text_font.hpp"
#include "geom/bounds.hpp"

namespace brivok_fonts {

enum class MTextColumnType : std::uint8_t { Static = 0, Dynamic = 1 };

// Column settings: static columns share one height and their count is fixed (the last one takes
// what is left); dynamic columns are added as the text needs them, each with its own height
// from `heights` when given, else `height`. A height of 0 or less sets no limit: static columns
// then share the lines evenly. Columns are `width` wide (MTextParams) and `gutter` apart.
struct MTextColumnSpec {
    std::vector<double> heights;
    std::uint16_t count = 1;
    double gutter = 0.0;
    double height = 0.0;
    MTextColumnType type = MTextColumnType::Static;
    bool flow_reversed = false;  // columns run from right to left
};

struct MTextParams {
    std::optional<MTextColumnSpec> columns;
    Vec2 insert;
    double height = 1.0;        // capital height of the base text
    double width = 0.0;         // box (column) width; 0: no wrapping
    double rotation = 0.0;      // radians
    double line_spacing = 1.0;  // factor on 5/3 of the line's height
    TextFont font;
    double width_factor = 1.0;
    double oblique = 0.0;       // radians
    std::uint8_t attach = 1;    // 1 top left ... 5 middle centre ... 9 bottom right
};

// A colour of the contents: an ACI number (0 ByBlock and 256 ByLayer included) or RGB.
struct MTextColor {
    enum class Kind : std::uint8_t { Aci, Rgb };
    Kind kind = Kind::Aci;
    std::uint16_t aci = 0;
    std::uint8_t r = 0, g = 0, b = 0;

    static MTextColor from_aci(std::uint16_t n) { return {Kind::Aci, n, 0, 0, 0}; }
    static MTextColor from_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {Kind::Rgb, 0, r, g, b}; }
    friend bool operator==(const MTextColor&, const MTextColor&) = default;
};

struct MTextPiece {
    Shaped shaped;  // a piece has no advance of its own: 0
    std::optional<MTextColor> color;  // none: the entity's own colour
};

struct MTextLayout {
    brivok_geom::Bounds2 bounds;  // of every point drawn; empty without glyphs
    std::vector<MTextPiece> pieces;

    // Every piece's outlines, and every piece's strokes and decorations, in piece order: for
    // callers that draw or measure the text in one colour.
    std::vector<std::vector<std::vector<Vec2>>> outlines() const;
    std::vector<std::vector<Vec2>> decorations() const;
};

// One laid-out line as a single-line text would show it: its characters (a stack as numerator
// "/" denominator, a tab as a space, the spaces it ends with left out), where its baseline
// begins, and the height, width factor and oblique of its first character.
struct MTextLine {
    std::string text;  // UTF-8
    Vec2 start;
    double height = 1.0;
    double width_factor = 1.0;
    double oblique = 0.0;  // radians
};

namespace mtext {

// The plain text: paragraph, column and line breaks become line feeds, braces and carriage
// returns are dropped, format codes removed, a stack becomes numerator "/" denominator, parted
// by a space from a digit just before or after it ("10 1/2", not 101/2), escaped and numbered
// characters become themselves. Percent codes stay as written. `parts_before`, when given, says
// which character just before a stack parts it from the stack instead (a digit by default).
std::string plain_mtext(std::string_view contents, bool (*parts_before)(char32_t) = nullptr);

// One character of the plain text and the bytes of the contents that give it: [begin, end).
struct MTextChar {
    char32_t c = 0;
    std::size_t begin = 0;
    std::size_t end = 0;

    friend bool operator==(const MTextChar&, const MTextChar&) = default;
};
// The characters of `plain_mtext`, in order, each with its bytes: a code that shows as a
// character ("\P", "\~", "\{", "\U+00B0") spans its whole code, the parts of a stack their
// own bytes, the space parting a stack from a digit none (it sits at the stack's code, or at the
// digit after the stack); format codes and braces give no character, so the text between visible
// characters is where the formatting lives.
std::vector<MTextChar> visible_mtext(std::string_view contents, bool (*parts_before)(char32_t) = nullptr);

// The laid-out text in drawing coordinates. Lines are 5/3 of their largest height times the
// line spacing apart, the first baseline one line height below the top; text wraps at the box
// width; the attachment point places the box (its width: the box width, or the widest line
// without one; its height: from the top to the last baseline) and sets the default paragraph
// alignment. Heights, factors and spacing that are not positive finite numbers count as 1.
MTextLayout layout_mtext_with(std::string_view contents, const MTextParams& params);
// The lines layout_mtext_with lays the glyphs of, in order, empty ones included.
std::vector<MTextLine> mtext_lines(std::string_view contents, const MTextParams& params);

// A text's lines laid out once, to be placed at more than one point or angle: place gives
// what layout_mtext_with gives for the same contents and parameters with those insert,
// rotation and attachment.
class PreparedMText {
public:
    PreparedMText(std::string_view contents, const MTextParams& params);
    PreparedMText(PreparedMText&&) noexcept;
    PreparedMText& operator=(PreparedMText&&) noexcept;
    ~PreparedMText();

    MTextLayout place(Vec2 insert, double rotation, int attach) const;
    // The bounds of what place would give, without its points.
    brivok_geom::Bounds2 bounds(Vec2 insert, double rotation, int attach) const;
    // The lines place would lay the glyphs of.
    std::vector<MTextLine> lines(Vec2 insert, double rotation, int attach) const;

private:
    // With `lines`, fills that instead of the layout.
    MTextLayout lay(Vec2 insert, double rotation, int attach, bool points, std::vector<MTextLine>* lines = nullptr) const;

    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace mtext
}  // namespace brivok_fonts

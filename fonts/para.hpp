// Paragraph properties of multiline text as its "\p" code writes them, and the contents of
// bulleted, numbered and lettered lists. Indents, spacings and tab positions are in text heights.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brivok_fonts {

enum class TabKind : std::uint8_t { Left, Center, Right, Decimal };
enum class ListStyle : std::uint8_t { Bullet, Number, LowerLetters, UpperLetters };
enum class ParaAlign : std::uint8_t { None, Left, Center, Right, Justified, Distributed };

struct TabStop {
    double position = 0.0;
    TabKind kind = TabKind::Left;
    friend bool operator==(const TabStop&, const TabStop&) = default;
};

struct ParaProps {
    std::vector<TabStop> tabs;
    double first_indent = 0.0;  // of the first line, relative to the left indent
    double left_indent = 0.0;
    double right_indent = 0.0;
    double space_before = 0.0;
    double space_after = 0.0;
    ParaAlign align = ParaAlign::None;

    // "\px" + parts joined by "," + ";": "i" first-line indent and "l" left indent always; "r",
    // "b", "a" (right indent, spacing before and after) when greater than 0; "ql", "qc", "qr", "qj"
    // or "qd" when aligned; "t" with the first tab stop, then each further stop as a part, a stop
    // written with "c", "r" or "d" before its position for centre, right and decimal stops. Numbers
    // have at most four decimals without trailing zeros; "-0" is written "0", and a value that is
    // not finite "0".
    std::string code() const;

    friend bool operator==(const ParaProps&, const ParaProps&) = default;
};

namespace para {

// The contents of a list: a paragraph code with a hanging indent (first line −x, left x, one tab
// stop at x; x = the indent, at most 1e4, 3 when negative or not finite), then the items joined
// by "\P", each after its label and a tab. Labels: "•" (U+2022); "1.", "2.", ...; "a.", "b.", ...,
// "z.", "aa.", ...; the same in capitals.
std::string list_contents(const std::vector<std::string>& items, ListStyle style, double indent);

// The label of the n-th item (from 0) of a list.
std::string list_label(ListStyle style, std::size_t n);

}  // namespace para
}  // namespace brivok_fonts

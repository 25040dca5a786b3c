// MTEXT contents to paragraphs of formatted characters, tabs and stacks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fonts/mtext.hpp"
#include "fonts/para.hpp"

namespace brivok_fonts::internal {

struct MFormat {
    double height = 1.0;        // drawing units
    double width_factor = 1.0;
    double oblique = 0.0;       // radians
    double tracking = 1.0;
    bool underline = false;
    bool overline = false;
    bool strike = false;
    std::optional<MTextColor> color;
    std::string font;           // empty: the layout's font
    bool family = false;        // font names a family (\f): bold and italic choose the face
    bool bold = false;
    bool italic = false;
    int stack_align = 1;        // 0 bottom, 1 middle, 2 top
    friend bool operator==(const MFormat&, const MFormat&) = default;
};

struct MStack {
    std::u32string num, den;
    char32_t kind = '/';  // '/' fraction bar, '#' diagonal, '^' tolerance (no bar)
};

inline constexpr std::uint32_t kNoStack = 0xFFFFFFFF;

// A character, a tab ('\t') or a stack (U+FFFC with its index).
struct MItem {
    char32_t ch = 0;
    std::uint16_t format = 0;
    std::uint32_t stack = kNoStack;
};

struct MParagraph {
    ParaProps props;
    std::vector<MItem> items;
    bool column_break = false;  // starts in a new column
    double height = 1.0;        // height in effect where the paragraph ends (for empty lines)
};

struct MDocument {
    std::vector<MFormat> formats;
    std::vector<MStack> stacks;
    std::vector<MParagraph> paragraphs;  // at least one
};

// base: the format of text outside any code.
MDocument parse_mtext(std::string_view contents, const MFormat& base);

// "\U+XXXX" at s[i] (the backslash): the character and the length of the escape, or none. Two
// escapes that form a surrogate pair give one character; a lone surrogate gives U+FFFD.
std::optional<std::pair<char32_t, std::size_t>> unicode_escape(std::u32string_view s, std::size_t i);

// Applies a "\p" argument (without "\p" and ";") to paragraph properties.
void apply_para_code(std::u32string_view arg, ParaProps& props);

}  // namespace brivok_fonts::internal

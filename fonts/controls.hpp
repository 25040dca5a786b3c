// The percent control codes of single-line text: "%%%" a percent sign, "%%c" the diameter sign
// (U+2300), "%%d" the degree sign, "%%p" the plus-minus sign, "%%o" and "%%u" toggle overline and
// underline, "%%" and three digits the Unicode character of that decimal number. Letters match in
// either case. Any other "%%" sequence stays as written.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace brivok_fonts {

struct ControlChar {
    char32_t ch = 0;
    bool underline = false;
    bool overline = false;
};

// The characters of a UTF-8 text (malformed bytes become U+FFFD), the codes decoded.
std::vector<ControlChar> decode_controls(std::string_view text);

// One character the codes show, and the input characters [from, to) it comes from.
struct ControlSpan {
    char32_t ch = 0;
    std::size_t from = 0;
    std::size_t to = 0;

    friend bool operator==(const ControlSpan&, const ControlSpan&) = default;
};
// The characters `chars` shows, codes decoded, each with where it comes from; the overline and
// underline switches show none. For editors that must keep the codes whole.
std::vector<ControlSpan> control_spans(std::u32string_view chars);

}  // namespace brivok_fonts

#include "fonts/controls.hpp"

#include "base/utf8.hpp"

namespace brivok_fonts {

namespace {

// The one reading of the codes: `show` gets each character with the input characters [from,
// to) that give it, `toggle` each overline ('o') or underline ('u') switch.
template <class Show, class Toggle>
void scan_controls(std::u32string_view s, Show&& show, Toggle&& toggle) {
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        if (s[i] == '%' && i + 2 < n && s[i + 1] == '%') {
            const char32_t c = s[i + 2];
            switch (c) {
                case '%': show(U'%', i, i + 3); i += 3; continue;
                case 'c': case 'C': show(char32_t{0x2300}, i, i + 3); i += 3; continue;
                case 'd': case 'D': show(char32_t{0x00B0}, i, i + 3); i += 3; continue;
                case 'p': case 'P': show(char32_t{0x00B1}, i, i + 3); i += 3; continue;
                case 'o': case 'O': toggle('o'); i += 3; continue;
                case 'u': case 'U': toggle('u'); i += 3; continue;
                default: break;
            }
            if (i + 4 < n && c >= '0' && c <= '9' && s[i + 3] >= '0' && s[i + 3] <= '9' && s[i + 4] >= '0' &&
                s[i + 4] <= '9') {
                const char32_t code = (c - '0') * 100 + (s[i + 3] - '0') * 10 + (s[i + 4] - '0');
                if (code != 0) show(code, i, i + 5);
                i += 5;
                continue;
            }
        }
        show(s[i], i, i + 1);
        ++i;
    }
}

}  // namespace

std::vector<ControlChar> decode_controls(std::string_view text) {
    const std::u32string s = brivok_base::utf8::to_u32(text);
    std::vector<ControlChar> out;
    out.reserve(s.size());
    bool under = false;
    bool over = false;
    scan_controls(
        s, [&](char32_t c, std::size_t, std::size_t) { out.push_back({c, under, over}); },
        [&](char which) {
            if (which == 'u') {
                under = !under;
            } else {
                over = !over;
            }
        });
    return out;
}

std::vector<ControlSpan> control_spans(std::u32string_view chars) {
    std::vector<ControlSpan> out;
    out.reserve(chars.size());
    scan_controls(
        chars, [&](char32_t c, std::size_t from, std::size_t to) { out.push_back({c, from, to}); }, [](char) {});
    return out;
}

}  // namespace brivok_fonts

/*
 * Copies a text byte by byte, writing a code in place of each line break.
 */
#include "engine/cmd/kit/paragraphs.hpp"

namespace brivok_engine::cmd::kit {

std::string paragraph_breaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "\\P";
            // Skips the second half of a pair: "a\r\nb" gives one code, not two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace brivok_engine::cmd::kit

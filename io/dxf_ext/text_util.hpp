// Small value helpers shared by the extension-record readers and writers.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

namespace brivok_io::dxf_ext {

// Non-finite values are written as 0, which every reader takes back.
inline double fin(double v) { return std::isfinite(v) ? v : 0.0; }

// Without ASCII blanks (space, tab, CR, LF, FF, VT) at either end.
inline std::string_view trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n\f\v") - b + 1);
}

// a-z folded to A-Z, every other byte kept.
inline std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace brivok_io::dxf_ext

#include "fonts/para.hpp"

#include <cmath>
#include <optional>
#include <string_view>

#include <fmt/format.h>

namespace brivok_fonts {

namespace {

std::string num(double v) {
    if (!std::isfinite(v)) return "0";
    std::string s = fmt::format("{:.4f}", v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s.empty() || (s.size() == 2 && s[0] == '-' && s[1] == '0')) return std::string(1, '0');
    return s;
}

const char* align_code(ParaAlign a) {
    switch (a) {
        case ParaAlign::Left: return "ql";
        case ParaAlign::Center: return "qc";
        case ParaAlign::Right: return "qr";
        case ParaAlign::Justified: return "qj";
        case ParaAlign::Distributed: return "qd";
        default: return nullptr;
    }
}

const char* tab_prefix(TabKind k) {
    switch (k) {
        case TabKind::Center: return "c";
        case TabKind::Right: return "r";
        case TabKind::Decimal: return "d";
        default: return "";
    }
}

}  // namespace

std::string ParaProps::code() const {
    // Parts are appended in place: "prefix" + std::string trips a false -Wrestrict in GCC 12.
    std::string out = "\\px";
    bool first = true;
    auto part = [&](std::string_view prefix, std::optional<double> value) {
        if (!first) out += ',';
        first = false;
        out += prefix;
        if (value) out += num(*value);
    };
    part("i", first_indent);
    part("l", left_indent);
    if (right_indent > 0.0) part("r", right_indent);
    if (space_before > 0.0) part("b", space_before);
    if (space_after > 0.0) part("a", space_after);
    if (const char* q = align_code(align)) part(q, std::nullopt);
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        std::string prefix = i == 0 ? "t" : "";
        prefix += tab_prefix(tabs[i].kind);
        part(prefix, tabs[i].position);
    }
    out += ';';
    return out;
}

namespace para {

std::string list_label(ListStyle style, std::size_t n) {
    switch (style) {
        case ListStyle::Bullet: return "\xE2\x80\xA2";
        case ListStyle::Number: {
            std::string s = std::to_string(n + 1);
            s += '.';
            return s;
        }
        case ListStyle::LowerLetters:
        case ListStyle::UpperLetters: {
            // Bijective base 26: a..z, aa..az, ba...
            char base = style == ListStyle::LowerLetters ? 'a' : 'A';
            std::string s;
            std::size_t k = n + 1;
            while (k > 0) {
                --k;
                s.insert(s.begin(), static_cast<char>(base + static_cast<char>(k % 26)));
                k /= 26;
            }
            s += '.';
            return s;
        }
    }
    return {};
}

std::string list_contents(const std::vector<std::string>& items, ListStyle style, double indent) {
    double x = indent;
    if (!std::isfinite(x) || x < 0.0) x = 3.0;
    if (x > 1e4) x = 1e4;
    ParaProps props;
    props.first_indent = -x;
    props.left_indent = x;
    props.tabs.push_back({x, TabKind::Left});
    std::string out = props.code();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += "\\P";
        out += list_label(style, i);
        out += '\t';
        out += items[i];
    }
    return out;
}

}  // namespace para
}  // namespace brivok_fonts

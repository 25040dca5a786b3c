// The scale the layout commands take: a number, or a text such as "1:50", "1/50" or "2x".
#include <charconv>
#include <cmath>

#include "base/unicode.hpp"
#include "doc/json.hpp"
#include "engine/cmd/layout/layout.hpp"

namespace brivok_engine::cmd::layout {

namespace unicode = brivok_base::unicode;

namespace {

// A decimal number, whole text: an optional sign, digits with an optional fraction and exponent,
// or the words for infinity and not-a-number.
std::optional<double> read_decimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -v : v;
}

}  // namespace

std::optional<double> parse_scale(const Json& value) {
    std::optional<double> v;
    if (value.is_number()) {
        v = value.get<double>();
    } else if (value.is_string()) {
        const std::string_view text = unicode::trim(value.get_ref<const std::string&>());
        const std::size_t cut = text.find_first_of(":/");
        if (cut != std::string_view::npos) {
            auto a = read_decimal(unicode::trim(text.substr(0, cut)));
            auto b = read_decimal(unicode::trim(text.substr(cut + 1)));
            if (a && b) v = *a / *b;
        } else {
            std::string_view rest = text;
            while (!rest.empty() && (rest.back() == 'x' || rest.back() == 'X')) rest.remove_suffix(1);
            v = read_decimal(rest);
        }
    }
    if (!v || !std::isfinite(*v) || !(*v > 0.0)) return std::nullopt;
    return v;
}

}  // namespace brivok_engine::cmd::layout

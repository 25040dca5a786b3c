// The colour, transparency and lineweight readers (see values.hpp).
#include "engine/cmd/props/values.hpp"

#include <cmath>
#include <cstdint>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/header.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/layer_rules.hpp"

namespace brivok_engine::cmd::props {

namespace ascii = brivok_base::ascii;
using brivok_color::Color;
using brivok_doc::entity::Transparency;

std::optional<Color> colour_value(const Json& value) {
    if (value.is_string()) return Color::parse(value.get_ref<const std::string&>());
    if (!value.is_number_integer()) return std::nullopt;
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > 32767) return std::nullopt;
    const std::int64_t n = value.get<std::int64_t>();
    if (n < -32768 || n > 32767) return std::nullopt;
    if (n == 0) return Color::by_block();
    if (n >= 1 && n <= 255) return Color::index(static_cast<std::uint8_t>(n));
    return Color::by_layer();
}

std::optional<Transparency> transparency_param(const Json& value) {
    std::optional<double> percent;
    if (value.is_number()) {
        percent = value.get<double>();
    } else if (value.is_string()) {
        std::string_view text = brivok_base::unicode::trim(value.get_ref<const std::string&>());
        if (ascii::iequals(text, "ByLayer")) return Transparency::by_layer();
        if (ascii::iequals(text, "ByBlock")) return Transparency::by_block();
        while (text.ends_with('%')) text.remove_suffix(1);
        text = brivok_base::unicode::trim(text);
        // The header's reader of real variables reads exactly a decimal number.
        percent = brivok_doc::header::HVal::text(std::string(text)).as_f64();
    }
    if (!percent || !std::isfinite(*percent) || *percent < 0.0 || *percent > 90.0) return std::nullopt;
    return Transparency::percent(static_cast<std::uint8_t>(std::round(*percent)));
}

std::optional<std::int64_t> lineweight_code(const Json& value) {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (ascii::iequals(text, "ByLayer")) return -1;
        if (ascii::iequals(text, "ByBlock")) return -2;
        if (ascii::iequals(text, "Default")) return -3;
        return std::nullopt;
    }
    if (!value.is_number()) return std::nullopt;
    const double hundredths = value.get<double>() * 100.0;
    if (std::isnan(hundredths)) return std::nullopt;
    // New objects take it, and drawing files hold only the standard weights.
    return kit::layers::standard_lineweight(hundredths);
}

}  // namespace brivok_engine::cmd::props

#include "render/dim/text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/dim_style.hpp"
#include "doc/entity/dimension.hpp"
#include "fonts/controls.hpp"
#include "fonts/mtext.hpp"
#include "render/dim/internal/replace.hpp"
#include "render/units/num_format.hpp"

namespace brivok_render::dim {

using internal::replace_all;

namespace {

bool only_zero_chars(std::string_view s) { return s.find_first_not_of("0.,") == std::string_view::npos; }

// A part of a stack: a stack holds no stack of its own, so a value goes in its plain form, and its
// separators are escaped so that a fraction's "/" does not split the stack it stands in.
std::string stack_part(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            out += s[i];
            out += s[++i];
            continue;
        }
        if (s[i] == '/' || s[i] == '#' || s[i] == '^') out += '\\';
        out += s[i];
    }
    return out;
}

// The alternate unit kinds that name no unit of their own (architectural and fractional stacked
// or not) map onto the linear kinds.
void alt_unit(std::uint8_t alt, std::uint8_t style_fraction, NumFormat& f) {
    if (alt >= 1 && alt <= 5) {
        f.unit = alt;
        f.fraction_format = style_fraction;
    } else if (alt == 6) {
        f.unit = 4;
        f.fraction_format = 2;
    } else if (alt == 7) {
        f.unit = 5;
        f.fraction_format = 2;
    } else {
        f.unit = 2;
        f.fraction_format = style_fraction;
    }
}

// The stacked deviations "{\H..;\A.;\S+up^-low;}" of an unequal tolerance.
std::string deviations(const brivok_doc::tables::DimStyle& st, const NumFormat& t, std::string_view suffix) {
    std::string upper = units::format_linear(st.tolPlus, t).plain;
    upper.append(suffix);
    std::string lower = units::format_linear(st.tolMinus, t).plain;
    lower.append(suffix);

    // A zero deviation carries no sign; a negative upper one keeps its own "-"; a negative lower
    // one is shown as a plus deviation.
    if (!only_zero_chars(upper) && !(st.tolPlus < 0)) upper.insert(upper.begin(), '+');
    if (st.tolMinus < 0) {
        const std::size_t keep = lower.find_first_not_of('-');
        lower.erase(0, keep == std::string::npos ? lower.size() : keep);
        lower.insert(lower.begin(), '+');
    } else if (!only_zero_chars(lower)) {
        lower.insert(lower.begin(), '-');
    }

    std::string out = "{\\H" + tol_height_code(st.tolScale) + ";";
    if (st.tolJust != 1) out += "\\A" + std::to_string(std::min<int>(st.tolJust, 2)) + ";";
    out += "\\S" + stack_part(upper) + "^" + stack_part(lower) + ";}";
    return out;
}

}  // namespace

std::string post(std::string_view pattern, std::string_view value) {
    if (pattern.find("<>") != std::string_view::npos) return replace_all(pattern, "<>", value);
    std::string out(value);
    out.append(pattern);
    return out;
}

std::string alt_post(std::string_view pattern, std::string_view value) {
    // Files mark the alternate value's place with "[]", the main value's with "<>".
    if (pattern.find("[]") != std::string_view::npos) return replace_all(pattern, "[]", value);
    return post(pattern, value);
}

std::string tol_height_code(double scale) {
    const double v = (std::isfinite(scale) && scale > 0.0 ? scale : 1.0) / 0.7;
    return units::format_decimal(v, 4, 8, ".") + "x";
}

std::string inspected(std::string_view text, const brivok_doc::entity::Dimension& dimension) {
    const auto& inspect = dimension.marks.inspect;
    if (!inspect) return std::string(text);
    std::string out;
    for (std::string_view part : {std::string_view(inspect->label), text, std::string_view(inspect->rate)}) {
        if (part.empty()) continue;
        if (!out.empty()) out += "  ";
        out.append(part);
    }
    return out;
}

std::string decode_value(std::string_view text) {
    // A stack stands apart from whatever it follows, as it is drawn: a whole number and its
    // fraction read "10 1/2", not "101/2", and a value and its deviations "12.5 +0.2/-0.1".
    const std::string plain = brivok_fonts::mtext::plain_mtext(
        text, [](char32_t c) { return !brivok_base::unicode::is_white_space(c); });
    std::string out;
    out.reserve(plain.size());
    for (const brivok_fonts::ControlChar& c : brivok_fonts::decode_controls(plain)) brivok_base::utf8::append(out, c.ch);
    return out;
}

double shown_value(double measurement, const brivok_doc::entity::Dimension& dimension,
                   const brivok_doc::tables::DimStyle& st) {
    using Tag = brivok_doc::entity::DimKind::Tag;
    if (dimension.kind.tag == Tag::Angular || dimension.kind.tag == Tag::Angular3P) return measurement;
    return measurement * st.linearFactor;
}

std::string linear_text(double measurement, const brivok_doc::entity::Dimension& dimension,
                        const brivok_doc::tables::DimStyle& st, std::string_view prefix) {
    const double x = shown_value(measurement, dimension, st);
    const NumFormat f = NumFormat::from_style(st);

    std::string main;
    if (st.limits) {
        main = "{\\H" + tol_height_code(st.tolScale) + ";\\S" + stack_part(units::format_linear(x + st.tolPlus, f).plain) +
               "^" + stack_part(units::format_linear(x - st.tolMinus, f).plain) + ";}";
    } else {
        main = std::string(prefix) + units::format_linear(x, f).mtext;
    }
    std::string text = post(st.post, main);

    if (st.tolerance && !st.limits) {
        NumFormat t = f;
        t.decimals = st.tolDecimals;
        t.zero_suppression = st.tolZeroSuppression;
        t.round = 0.0;
        const std::size_t marker = st.post.find("<>");
        const std::string_view suffix =
            marker == std::string::npos ? std::string_view(st.post) : std::string_view(st.post).substr(marker + 2);
        if (std::fabs(st.tolPlus - st.tolMinus) < 1e-12) {
            text += "%%p" + units::format_linear(st.tolPlus, t).mtext;
            text.append(suffix);
        } else {
            text += deviations(st, t, suffix);
        }
    }

    if (st.alt) {
        NumFormat a;
        a.decimal_separator = f.decimal_separator;
        a.round = st.altRound;
        alt_unit(st.altUnit, st.fractionFormat, a);
        a.decimals = st.altDecimals;
        a.zero_suppression = st.altZeroSuppression;
        text += " [" + alt_post(st.altPost, units::format_linear(x * st.altFactor, a).mtext) + "]";
    }

    if (!dimension.text.empty()) {
        text = brivok_base::unicode::is_blank(dimension.text) ? std::string() : replace_all(dimension.text, "<>", text);
    }
    return inspected(text, dimension);
}

}  // namespace brivok_render::dim

#include "render/units/num_format.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

#include "doc/dim_style.hpp"

namespace brivok_render {

NumFormat NumFormat::from_style(const brivok_doc::tables::DimStyle& style) {
    NumFormat f;
    f.decimal_separator = style.decimalSeparator;
    f.round = style.round;
    f.unit = style.linearUnit;
    f.decimals = style.decimals;
    f.zero_suppression = style.zeroSuppression;
    f.fraction_format = style.fractionFormat;
    return f;
}

namespace units {

namespace {

constexpr int kMaxPrecision = 8;
// Counts of fraction steps are kept within ±9e15, where doubles still hold every integer.
constexpr double kMaxCount = 9e15;

int precision_of(std::uint8_t p) { return std::min<int>(p, kMaxPrecision); }

// round(x) with halves away from zero, within ±9e15, NaN as 0, as an integer.
std::int64_t rounded_count(double x) {
    if (std::isnan(x)) return 0;
    const double r = std::clamp(std::round(x), -kMaxCount, kMaxCount);
    return static_cast<std::int64_t>(r);
}

bool only_chars(std::string_view s, std::string_view allowed) {
    return s.find_first_not_of(allowed) == std::string_view::npos;
}

// The MTEXT form of the fraction n/d.
std::string stacked(std::int64_t n, std::int64_t d, std::uint8_t fraction_format) {
    const std::string num = std::to_string(n);
    const std::string den = std::to_string(d);
    switch (fraction_format) {
        case 1: return "\\S" + num + "#" + den + ";";
        case 2: return num + "/" + den;
        default: return "\\S" + num + "/" + den + ";";
    }
}

}  // namespace

std::string format_decimal(double value, std::uint8_t precision, std::uint8_t flags, std::string_view separator) {
    if (!std::isfinite(value)) value = 0.0;
    // std::to_chars with a precision gives the correctly rounded fixed form of the exact binary
    // value, exact halves to the even digit, and never an exponent; 310 integer digits, a point and
    // 8 decimals fit.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision_of(precision));
    std::string s(buf, res.ptr);

    if (!s.empty() && s[0] == '-' && only_chars(s, "-.0")) s.erase(0, 1);
    if ((flags & 8) != 0 && s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        while (!s.empty() && s.back() == '.') s.pop_back();
    }
    if ((flags & 4) != 0 && s.size() >= 2) {
        if (s.starts_with("0.")) {
            s.erase(0, 1);
        } else if (s.starts_with("-0.")) {
            s.erase(1, 1);
        }
    }
    if (s.empty() || s == "-") s.assign(1, '0');
    if (!separator.empty() && separator != ".") {
        std::string out;
        out.reserve(s.size() + separator.size());
        for (char c : s) {
            if (c == '.') {
                out.append(separator);
            } else {
                out.push_back(c);
            }
        }
        s = std::move(out);
    }
    return s;
}

MixedText mixed(double value, std::uint8_t precision, std::uint8_t fraction_format) {
    const std::int64_t d = std::int64_t{1} << precision_of(precision);
    const std::int64_t n = rounded_count(value * static_cast<double>(d));
    MixedText out;
    out.whole = n / d;
    const std::int64_t r = n % d;
    if (r == 0) {
        out.plain = out.mtext = std::to_string(out.whole);
        out.zero = out.whole == 0;
        return out;
    }
    const std::int64_t g = std::gcd(r < 0 ? -r : r, d);
    const std::int64_t num = r / g;
    const std::int64_t den = d / g;
    const std::string plain_frac = std::to_string(num) + "/" + std::to_string(den);
    const std::string mtext_frac = stacked(num, den, fraction_format);
    if (out.whole != 0) {
        const std::string whole = std::to_string(out.whole);
        out.plain = whole + " " + plain_frac;
        out.mtext = fraction_format == 2 ? whole + " " + mtext_frac : whole + mtext_frac;
    } else {
        out.plain = plain_frac;
        out.mtext = mtext_frac;
    }
    return out;
}

Texts feet_inches(bool negative, std::int64_t feet, std::string_view inches_plain, std::string_view inches_mtext,
                  bool inches_zero, std::uint8_t flags) {
    const int z = flags & 3;
    const bool feet_shown = !(feet == 0 && (z == 0 || z == 3));
    // A zero length under z = 0 still shows its inch part, so that something is always shown.
    const bool inches_shown = !(inches_zero && (z == 0 || z == 2)) || (z == 0 && feet == 0);

    Texts out;
    if (negative) {
        out.plain.push_back('-');
        out.mtext.push_back('-');
    }
    if (feet_shown) {
        const std::string f = std::to_string(feet) + "'";
        out.plain += f;
        out.mtext += f;
        if (inches_shown) {
            out.plain += "-";
            out.mtext += "-";
            out.plain.append(inches_plain).append("\"");
            out.mtext.append(inches_mtext).append("\"");
        }
    } else {
        out.plain.append(inches_plain).append("\"");
        out.mtext.append(inches_mtext).append("\"");
    }
    return out;
}

Texts format_linear(double value, const NumFormat& format) {
    if (!std::isfinite(value)) value = 0.0;
    if (std::isfinite(format.round) && format.round > 0.0) {
        value = std::round(value / format.round) * format.round;
        if (!std::isfinite(value)) value = 0.0;
    }
    const int p = precision_of(format.decimals);
    const std::string_view sep = format.decimal_separator;

    switch (format.unit) {
        case 1: {  // scientific
            const std::uint8_t trailing = format.zero_suppression & 8;
            if (value == 0.0) {
                const std::string s = format_decimal(0.0, format.decimals, trailing, sep) + "E+00";
                return {s, s};
            }
            double ef = std::floor(std::log10(std::fabs(value)));
            ef = std::clamp(ef, double(std::numeric_limits<std::int32_t>::min()),
                            double(std::numeric_limits<std::int32_t>::max()));
            auto e = static_cast<std::int64_t>(ef);
            double m = value / std::pow(10.0, static_cast<double>(e));
            const double scale = std::pow(10.0, p);
            if (std::round(std::fabs(m) * scale) / scale >= 10.0) {
                m /= 10.0;
                ++e;
            }
            std::string exp = std::to_string(e < 0 ? -e : e);
            if (exp.size() < 2) exp.insert(exp.begin(), '0');
            const std::string s = format_decimal(m, format.decimals, trailing, sep) + "E" + (e >= 0 ? "+" : "-") + exp;
            return {s, s};
        }
        case 3: {  // engineering: feet and decimal inches
            const double scale = std::pow(10.0, p);
            const double v = std::round(std::fabs(value) * scale) / scale;
            const double feet_f = std::min(std::floor(v / 12.0 + 1e-12), kMaxCount);
            const auto feet = static_cast<std::int64_t>(feet_f);
            const double inches = std::max(v - 12.0 * feet_f, 0.0);
            const std::string in = format_decimal(inches, format.decimals, format.zero_suppression & 12, sep);
            return feet_inches(value < 0.0, feet, in, in, inches < 0.5 / scale, format.zero_suppression);
        }
        case 4: {  // architectural: feet and fractional inches
            const std::int64_t d = std::int64_t{1} << p;
            const std::int64_t n = rounded_count(std::fabs(value) * static_cast<double>(d));
            const std::int64_t feet = n / (12 * d);
            const double inches = static_cast<double>(n - feet * 12 * d) / static_cast<double>(d);
            const MixedText in = mixed(inches, format.decimals, format.fraction_format);
            return feet_inches(value < 0.0, feet, in.plain, in.mtext, in.zero, format.zero_suppression);
        }
        case 5: {  // fractional
            MixedText m = mixed(std::fabs(value), format.decimals, format.fraction_format);
            if (value < 0.0 && m.plain != "0") return {"-" + m.plain, "-" + m.mtext};
            return {std::move(m.plain), std::move(m.mtext)};
        }
        default: {
            const std::string s = format_decimal(value, format.decimals, format.zero_suppression, sep);
            return {s, s};
        }
    }
}

std::string format_angle(double radians, std::uint8_t unit, std::uint8_t precision, std::uint8_t flags) {
    if (!std::isfinite(radians)) radians = 0.0;
    const double degrees = radians * 57.29577951308232;
    switch (unit) {
        case 1: {  // degrees, minutes and seconds
            const double step_seconds = precision == 0 ? 3600.0 : precision <= 2 ? 60.0 : 1.0;
            // Whole seconds stay exact far beyond any angle worth showing.
            const double count = std::clamp(std::round(degrees * 3600.0 / step_seconds), 0.0, kMaxCount / 3600.0);
            const auto s = static_cast<std::int64_t>(count * step_seconds);
            const std::int64_t d = s / 3600;
            const std::int64_t m = (s / 60) % 60;
            const std::int64_t sec = s % 60;
            std::string out = std::to_string(d) + "°";
            if (precision >= 1) out += std::to_string(m) + "'";
            if (precision >= 3) out += std::to_string(sec) + "\"";
            return out;
        }
        case 2: return format_decimal(degrees / 0.9, precision, flags, ".") + "g";
        case 3: return format_decimal(radians, precision, flags, ".") + "r";
        default: return format_decimal(degrees, precision, flags, ".") + "°";
    }
}

}  // namespace units
}  // namespace brivok_render

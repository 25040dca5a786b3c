#include "engine/units.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "doc/header.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {

namespace ascii = brivok_base::ascii;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The whole text (no white space) as a decimal number; a leading '+' is allowed.
std::optional<double> plain(std::string_view s) {
    if (s.empty()) return std::nullopt;
    if (s.front() == '+') {
        s.remove_prefix(1);
        if (s.empty() || s.front() == '-' || s.front() == '+') return std::nullopt;
    }
    // from_chars also takes "inf" and "nan"; only digits, a point, signs and an exponent may
    // make a plain number.
    for (char c : s) {
        if (!is_digit(c) && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E') {
            return std::nullopt;
        }
    }
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// An unsigned number, a fraction "a/b" or a whole number and a fraction "w a/b", or "w-a/b" as
// lengths are typed where a blank would end the entry ("1'6-1/2\"").
std::optional<double> unsigned_quantity(std::string_view s) {
    s = ascii::trim(s);
    if (s.empty() || s.front() == '-' || s.front() == '+') return std::nullopt;
    auto slash = s.find('/');
    if (slash == std::string_view::npos) return plain(s);
    std::string_view left = ascii::trim(s.substr(0, slash));
    auto den = plain(ascii::trim(s.substr(slash + 1)));
    if (!den || *den == 0 || *den < 0) return std::nullopt;
    double whole = 0;
    std::string_view num_text = left;
    auto sp = left.find_last_of(" \t");
    if (sp == std::string_view::npos) {
        // "w-a/b": a dash after a digit (one after an exponent's "e" belongs to the number).
        if (auto dash = left.find('-'); dash != std::string_view::npos && dash > 0 && is_digit(left[dash - 1])) {
            sp = dash;
        }
    }
    if (sp != std::string_view::npos) {
        auto w = plain(ascii::trim(left.substr(0, sp)));
        if (!w || *w < 0) return std::nullopt;
        whole = *w;
        num_text = ascii::trim(left.substr(sp + 1));
    }
    auto num = plain(num_text);
    if (!num || *num < 0) return std::nullopt;
    double v = whole + *num / *den;
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// Feet and inches without sign: "F'", "F'I\"", "F'-I\"", "I\"" (I may hold a fraction).
std::optional<double> feet_inches(std::string_view s) {
    double feet = 0;
    auto quote = s.find('\'');
    if (quote != std::string_view::npos) {
        auto f = unsigned_quantity(s.substr(0, quote));
        if (!f) return std::nullopt;
        feet = *f;
        s = ascii::trim(s.substr(quote + 1));
        if (!s.empty() && s.front() == '-') s = ascii::trim(s.substr(1));
        if (s.empty()) return feet * 12.0;
    }
    if (s.empty() || s.back() != '"') return std::nullopt;
    auto inches = unsigned_quantity(s.substr(0, s.size() - 1));
    if (!inches) return std::nullopt;
    return feet * 12.0 + *inches;
}

std::string fixed(double v, int decimals) { return fmt::format("{:.{}f}", v, decimals); }

int clamp_prec(int p) { return p < 0 ? 0 : (p > 8 ? 8 : p); }

// An angle of one turn less a little, in a unit of `turn` per turn: what rounds to the full turn
// shows as 0, the same direction.
std::string in_turn(double v, double turn, int decimals) {
    std::string text = fixed(v, decimals);
    return text == fixed(turn, decimals) ? fixed(0.0, decimals) : text;
}

// "n..e", "n..w", "s..e", "s..w" (trimmed, any case): a surveyor's bearing.
bool bearing_form(std::string_view t) {
    if (t.size() < 3) return false;
    const char first = ascii::lower(t.front());
    const char last = ascii::lower(t.back());
    return (first == 'n' || first == 's') && (last == 'e' || last == 'w');
}

}  // namespace

AngleSettings AngleSettings::from_header(const brivok_doc::header::Header& header) {
    AngleSettings a;
    a.aunits = static_cast<int>(std::clamp<std::int64_t>(header.i64("AUNITS", 0), -1000, 1000));
    a.angbase = header.f64("ANGBASE", 0.0);
    a.clockwise = header.i64("ANGDIR", 0) == 1;
    return a;
}

std::optional<double> AngleSettings::direction(std::string_view text) const {
    std::string_view t = ascii::trim(text);
    if (t.starts_with("<<")) {
        t.remove_prefix(t.starts_with("<<<") ? 3 : 2);
        return units::parse_units(t, aunits);
    }
    auto v = units::parse_units(t, aunits);
    if (!v) return std::nullopt;
    // A bearing names its direction from north and east itself: turning it by ANGBASE and
    // ANGDIR would point it elsewhere.
    if (bearing_form(t)) return v;
    double d = angbase + (clockwise ? -*v : *v);
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<double> AngleSettings::direction_after_mark(std::string_view rest) const {
    const std::string_view t = ascii::trim(rest);
    if (!t.starts_with('<')) return direction(t);
    std::string marked(1, '<');
    marked.append(t);
    return direction(marked);
}

std::string AngleSettings::shown_direction(double radians, int auprec) const {
    if (aunits == 4) return units::format_angle(radians, aunits, auprec);
    const double from_base = radians - angbase;
    return units::format_angle(clockwise ? -from_base : from_base, aunits, auprec);
}

namespace units {

double shown_degrees(double radians) {
    const double d = radians * kDegreesPerRadian;
    // Past 1e15 a double holds no decimals to round, and scaling it up could overflow.
    if (!std::isfinite(d) || std::fabs(d) >= 1e15) return d;
    const double r = std::round(d * 1e9) / 1e9;
    return r == 0 ? 0.0 : r;
}

double direction_of_degrees(double degrees) {
    // Any finite number of degrees is a finite number of radians.
    return brivok_geom::norm_angle(degrees * kRadiansPerDegree);
}

std::optional<double> parse_number(std::string_view text) { return plain(ascii::trim(text)); }

bool beyond_range(std::string_view text) {
    std::string_view s = ascii::trim(text);
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    if (s.empty() || s.front() == '+' || s.front() == '-') return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc::result_out_of_range || end != s.data() + s.size()) return false;
    // Out of range either way: too large when the first significant digit stands at a positive
    // power of ten. Its position: the digits before the point (leading zeros dropped), or minus
    // the zeros after the point, plus the exponent.
    const auto e = s.find_first_of("eE");
    const std::string_view mantissa = s.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view x = s.substr(e + 1);
        const bool negative = !x.empty() && x.front() == '-';
        if (!x.empty() && (x.front() == '-' || x.front() == '+')) x.remove_prefix(1);
        for (char c : x) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
        if (negative) exponent = -exponent;
    }
    const auto point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const auto first = whole.find_first_not_of('0');
    long long position = 0;
    if (first != std::string_view::npos) {
        position = static_cast<long long>(whole.size() - first);
    } else if (point != std::string_view::npos) {
        const std::string_view fraction = mantissa.substr(point + 1);
        const auto nonzero = fraction.find_first_not_of('0');
        if (nonzero == std::string_view::npos) return false;
        position = -static_cast<long long>(nonzero);
    }
    return position + exponent > 0;
}

std::optional<double> parse_distance(std::string_view text) {
    std::string_view s = ascii::trim(text);
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s = ascii::trim(s.substr(1));
    } else if (!s.empty() && s.front() == '+') {
        s = ascii::trim(s.substr(1));
    }
    if (s.empty()) return std::nullopt;
    std::optional<double> v;
    if (s.find('\'') != std::string_view::npos || s.back() == '"') {
        v = feet_inches(s);
    } else {
        v = unsigned_quantity(s);
    }
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return negative ? -*v : *v;
}

std::optional<double> parse_dms(std::string_view text) {
    std::string_view s = ascii::trim(text);
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s = ascii::trim(s.substr(1));
    }
    if (s.empty()) return std::nullopt;
    if (auto v = plain(s); v && *v >= 0) return negative ? -*v : *v;
    // Each part is a non-negative number followed by its mark, in the order d, ', ".
    double total = 0;
    const char marks[] = {'d', '\'', '"'};
    const double scale[] = {1.0, 1.0 / 60.0, 1.0 / 3600.0};
    int next = 0;
    bool any = false;
    while (!s.empty()) {
        std::size_t i = 0;
        while (i < s.size() && (is_digit(s[i]) || s[i] == '.')) ++i;
        if (i == 0 || i == s.size()) return std::nullopt;
        auto v = plain(s.substr(0, i));
        if (!v) return std::nullopt;
        char mark = ascii::lower(s[i]);
        int k = next;
        while (k < 3 && marks[k] != mark) ++k;
        if (k == 3) return std::nullopt;
        total += *v * scale[k];
        next = k + 1;
        any = true;
        s = ascii::trim(s.substr(i + 1));
    }
    if (!any || !std::isfinite(total)) return std::nullopt;
    return negative ? -total : total;
}

std::optional<double> parse_units(std::string_view text, int aunits) {
    std::string t = ascii::lower(ascii::trim(text));
    if (t.empty()) return std::nullopt;
    std::optional<double> degrees;
    if (t.back() == 'g') {
        auto v = plain(ascii::trim(std::string_view(t).substr(0, t.size() - 1)));
        if (v) degrees = *v * 0.9;
    } else if (t.back() == 'r') {
        auto v = plain(ascii::trim(std::string_view(t).substr(0, t.size() - 1)));
        if (!v || !std::isfinite(*v)) return std::nullopt;
        return *v;
    } else if (bearing_form(t)) {
        auto b = parse_dms(std::string_view(t).substr(1, t.size() - 2));
        if (!b) return std::nullopt;
        bool north = t.front() == 'n';
        bool east = t.back() == 'e';
        degrees = north ? (east ? 90 - *b : 90 + *b) : (east ? 270 + *b : 270 - *b);
    } else if (auto v = plain(t)) {
        if (aunits == 2) {
            degrees = *v * 0.9;
        } else if (aunits == 3) {
            return *v;
        } else {
            degrees = *v;
        }
    } else {
        degrees = parse_dms(t);
    }
    if (!degrees) return std::nullopt;
    double r = *degrees * units::kRadiansPerDegree;
    if (!std::isfinite(r)) return std::nullopt;
    return r;
}

std::string format_angle(double radians, int aunits, int auprec) {
    const int prec = clamp_prec(auprec);
    double a = std::isfinite(radians) ? std::fmod(radians, 2 * std::numbers::pi) : 0.0;
    if (a < 0) a += 2 * std::numbers::pi;
    // A negated zero (a clockwise default of 0) must show as "0", not "-0".
    if (a >= 2 * std::numbers::pi || a == 0) a = 0;
    const double deg = a * 180.0 / std::numbers::pi;
    switch (aunits) {
        case 1: {
            // The precision picks the last part shown: degrees (0), minutes (1 and 2), seconds
            // (3 and 4), seconds with prec - 4 decimals above. Rounded once, in units of that
            // step, so that 59.9999" carries into the minutes.
            const int dec = prec > 4 ? prec - 4 : 0;
            const auto per = static_cast<std::int64_t>(std::pow(10, dec));
            const std::int64_t step = prec == 0 ? 3600 * per : prec < 3 ? 60 * per : 1;
            auto scaled = static_cast<std::int64_t>(std::llround(deg * 3600.0 * per / static_cast<double>(step))) * step;
            if (scaled >= 360 * 3600 * per) scaled = 0;
            const std::int64_t d = scaled / (3600 * per);
            const std::int64_t m = scaled % (3600 * per) / (60 * per);
            const std::int64_t s = scaled % (60 * per);
            if (prec == 0) return fmt::format("{}d", d);
            if (prec < 3) return fmt::format("{}d{}'", d, m);
            std::string secs = std::to_string(s / per);
            if (dec > 0) secs += fmt::format(".{:0{}}", s % per, dec);
            return fmt::format("{}d{}'{}\"", d, m, secs);
        }
        case 2: return in_turn(a * 200.0 / std::numbers::pi, 400.0, prec) + "g";
        case 3: return in_turn(a, 2 * std::numbers::pi, prec) + "r";
        case 4: {
            // The quadrant follows the angle as rounded for showing: 90.00004 at precision 0 is
            // "N 0d E", not "N 0d W", and just short of a full turn is east as 0 is.
            const std::string t = fixed(deg, prec);
            double shown = deg;
            std::from_chars(t.data(), t.data() + t.size(), shown);
            const double rd = shown >= 360.0 ? 0.0 : shown;
            const char* ns = "N";
            const char* ew = "E";
            double b = 0;
            if (rd <= 90) {
                b = 90 - rd;
            } else if (rd <= 180) {
                b = rd - 90;
                ew = "W";
            } else if (rd <= 270) {
                ns = "S";
                b = 270 - rd;
                ew = "W";
            } else {
                ns = "S";
                b = rd - 270;
            }
            return fmt::format("{} {}d {}", ns, fixed(b, prec), ew);
        }
        default: return in_turn(deg, 360.0, prec);
    }
}

namespace {

// A value that shows as nothing but zeros shows without a sign: "0.0000", never "-0.0000".
std::string unsigned_zero(std::string text) {
    if (text.empty() || text.front() != '-') return text;
    const std::size_t mantissa = std::min(text.find('E'), text.size());
    if (text.find_first_of("123456789") < mantissa) return text;
    return text.substr(1);
}

std::string shown_distance(double value, int lunits, int luprec) {
    const int prec = clamp_prec(luprec);
    const char* sign = value < 0 ? "-" : "";
    const double a = std::fabs(value);
    switch (lunits) {
        case 1: return fmt::format("{:.{}E}", value, prec);
        case 3: {
            double feet = std::floor(a / 12.0);
            double inches = a - feet * 12.0;
            // Inches that round up to a whole foot carry over.
            if (fixed(inches, prec) == fixed(12.0, prec)) {
                feet += 1;
                inches = 0;
            }
            return fmt::format("{}{:.0f}'-{}\"", sign, feet, fixed(inches, prec));
        }
        case 4:
        case 5: {
            const double den = std::ldexp(1.0, prec);
            const double n = std::round(a * den);  // in 1/den units
            double whole = std::floor(n / den);
            double num = n - whole * den;
            double d = den;
            while (num > 0 && std::fmod(num, 2.0) == 0 && d > 1) {
                num /= 2;
                d /= 2;
            }
            std::string frac = num > 0 ? fmt::format(" {:.0f}/{:.0f}", num, d) : std::string();
            if (lunits == 5) return fmt::format("{}{:.0f}{}", sign, whole, frac);
            const double feet = std::floor(whole / 12.0);
            const double inches = whole - feet * 12.0;
            return fmt::format("{}{:.0f}'-{:.0f}{}\"", sign, feet, inches, frac);
        }
        default: return fixed(value, prec);
    }
}

}  // namespace

std::string format_distance(double value, int lunits, int luprec) {
    if (!std::isfinite(value)) return "0";
    return unsigned_zero(shown_distance(value, lunits, luprec));
}

}  // namespace units

}  // namespace brivok_engine

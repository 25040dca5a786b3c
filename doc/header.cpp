/*
 * Keeps header variables in a map under their normalised names and turns each stored value into
 * the number, text or point a caller asks for. The typed readers all go through get and then the
 * value's own conversions, where texts are read by two local parsers. A missing or unusable
 * variable ends in a default or none, not an error. set normalises too, so a write and a later
 * read meet at one key.
 */
#include "doc/header.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/ascii.hpp"
#include "base/unicode.hpp"

namespace brivok_doc::header {

namespace ascii = brivok_base::ascii;

namespace {

// A decimal floating-point number: [sign] (digits [. [digits]] | . digits) [(e|E) [sign] digits],
// or [sign] inf / infinity / nan in any case. Nothing else (no hexadecimal, no "nan(...)").
std::optional<double> parse_real(std::string_view s) {
    // The sign is taken off because from_chars refuses a plus, and put back at the return, so "-0"
    // still gives negative zero.
    bool negative = false;
    std::string_view body = s;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (ascii::iequals(body, "inf") || ascii::iequals(body, "infinity")) {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (ascii::iequals(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

    // Counts both sides of the point, so "5." and ".5" pass, while "." and "e5" have no digits and
    // are refused.
    std::size_t i = 0, digits = 0;
    while (i < body.size() && ascii::is_digit(body[i])) ++i, ++digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && ascii::is_digit(body[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < body.size() && ascii::is_digit(body[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    if (i != body.size()) return std::nullopt;

    double v = 0.0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: strtod gives the infinity or the underflowed value.
        const std::string copy(body);
        // strtod needs a terminating zero, which a view need not have, hence the copy; "1e999"
        // becomes infinity here.
        v = std::strtod(copy.c_str(), nullptr);
    } else if (ec != std::errc() || end != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

std::optional<std::int64_t> parse_int(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::string_view digits = s;
    if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    // Checked before from_chars, which would otherwise accept the "-5" left of "+-5" once the plus
    // is dropped.
    for (char c : digits) {
        if (!ascii::is_digit(c)) return std::nullopt;
    }
    // from_chars reads a minus sign but not a plus sign.
    std::string_view text = s.front() == '+' ? digits : s;
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // A value that does not fit gives none, not a clamp: "9223372036854775808" is refused, though
    // the same digits with a minus fit.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// False must mean that normalize would return the name unchanged, since get then searches with the
// name as given. A change to one needs a matching change in the other.
bool needs_normalizing(std::string_view name) {
    if (!name.empty() && name.front() == '$') return true;
    for (char c : name) {
        if (c >= 'a' && c <= 'z') return true;
    }
    return false;
}

}  // namespace

std::optional<double> HVal::as_f64() const {
    switch (kind()) {
    case Kind::Int: return static_cast<double>(*if_int());
    case Kind::Real: return *if_real();
    case Kind::Str: return parse_real(brivok_base::unicode::trim(*if_text()));
    case Kind::Point: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::int64_t> HVal::as_i64() const {
    switch (kind()) {
    case Kind::Int: return *if_int();
    case Kind::Real: {
        const double r = *if_real();
        // NaN would fail both range comparisons below and reach the cast, which is undefined for
        // it. Infinities give none too, rather than an end of the range.
        if (!std::isfinite(r)) return std::nullopt;
        const double rounded = std::round(r);  // halves away from zero
        // 2^63 is the first double above the range; -2^63 is exactly its lowest value.
        if (rounded >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
        if (rounded <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(rounded);
    }
    // Whole numbers only: the text "2.0" gives none here, while as_f64 reads it as 2.
    case Kind::Str: return parse_int(brivok_base::unicode::trim(*if_text()));
    case Kind::Point: return std::nullopt;
    }
    return std::nullopt;
}

void serialize(brivok_base::json::Sink& s, const HVal& v) {
    switch (v.kind()) {
    case HVal::Kind::Int: s.integer(*v.if_int()); break;
    case HVal::Kind::Real: s.number(*v.if_real()); break;
    case HVal::Kind::Str: s.string(*v.if_text()); break;
    case HVal::Kind::Point: brivok_geom::serialize(s, *v.if_point()); break;
    }
}

std::string Header::normalize(std::string_view name) {
    while (!name.empty() && name.front() == '$') name.remove_prefix(1);
    return ascii::upper(name);
}

// The map's transparent comparison lets find take a view without building a string. The pointer
// returned aims into the map, so a later set of the same name changes the value behind it.
const HVal* Header::get(std::string_view name) const {
    // Most readers already pass the normal form; they need no new text for the lookup.
    const auto it = needs_normalizing(name) ? vars.find(normalize(name)) : vars.find(name);
    return it == vars.end() ? nullptr : &it->second;
}

void Header::set(std::string_view name, HVal v) { vars.insert_or_assign(normalize(name), std::move(v)); }

double Header::f64(std::string_view name, double def) const {
    const HVal* v = get(name);
    if (v == nullptr) return def;
    const auto d = v->as_f64();
    // as_f64 lets infinities and NaN through, from a Real or from a text such as "inf"; they are
    // stopped here.
    if (!d || !std::isfinite(*d)) return def;
    return *d;
}

// Uses the rounding of as_i64, so a real 1.2 or the text "1" also counts as metric, and a missing
// variable as imperial.
bool Header::is_metric() const { return i64("MEASUREMENT", 0) == 1; }

std::int64_t Header::i64(std::string_view name, std::int64_t def) const {
    const HVal* v = get(name);
    if (v == nullptr) return def;
    return v->as_i64().value_or(def);
}

std::string Header::str(std::string_view name, std::string_view def) const {
    const HVal* v = get(name);
    // An empty stored text is returned as it is; only a missing variable or another kind gives the
    // default.
    if (v != nullptr && v->if_text() != nullptr) return *v->if_text();
    return std::string(def);
}

std::optional<brivok_geom::Vec3> Header::point(std::string_view name) const {
    const HVal* v = get(name);
    if (v == nullptr || v->if_point() == nullptr) return std::nullopt;
    return *v->if_point();
}

brivok_geom::Vec2 Header::grid_unit() const {
    const auto p = point("GRIDUNIT");
    // Both values stand or fall together: (-1, 5) gives (0.5, 0.5), not (0.5, 5).
    if (p && std::isfinite(p->x) && std::isfinite(p->y) && p->x >= 0.0 && p->y >= 0.0) return {p->x, p->y};
    return {0.5, 0.5};
}

brivok_geom::Vec2 Header::snap_unit() const {
    const auto p = point("SNAPUNIT");
    // Stricter than the grid: (0, 1) is kept there but replaced by (0.5, 0.5) here.
    if (p && std::isfinite(p->x) && std::isfinite(p->y) && p->x > 0.0 && p->y > 0.0) return {p->x, p->y};
    return {0.5, 0.5};
}

Header Header::common() {
    Header h;
    const brivok_geom::Vec3 origin{0.0, 0.0, 0.0};
    h.set_str("ACADVER", "AC1032");
    h.set_str("CLAYER", "0");
    h.set_i64("CECOLOR", 256);
    h.set_str("CELTYPE", "ByLayer");
    h.set_i64("CELWEIGHT", -1);
    h.set_f64("CELTSCALE", 1.0);
    h.set_f64("LTSCALE", 1.0);
    h.set_i64("PSLTSCALE", 1);
    h.set_str("TEXTSTYLE", "Standard");
    h.set_str("DIMSTYLE", "Standard");
    h.set_str("CMLEADERSTYLE", "Standard");
    h.set_str("CTABLESTYLE", "Standard");
    h.set_i64("LUNITS", 2);
    h.set_i64("LUPREC", 4);
    h.set_i64("AUNITS", 0);
    h.set_i64("AUPREC", 0);
    h.set_f64("ANGBASE", 0.0);
    h.set_i64("ANGDIR", 0);
    h.set_i64("PDMODE", 0);
    h.set_f64("PDSIZE", 0.0);
    h.set_i64("FILLMODE", 1);
    h.set_i64("MIRRTEXT", 0);
    h.set_i64("ATTMODE", 1);
    h.set_f64("THICKNESS", 0.0);
    h.set_f64("ELEVATION", 0.0);
    h.set_i64("LWDISPLAY", 0);
    h.set("INSBASE", HVal::point(origin));
    h.set("SNAPBASE", HVal::point(origin));
    h.set_f64("SNAPANG", 0.0);
    // The same steps that snap_unit and grid_unit fall back to, so a drawing without these
    // variables reads alike.
    h.set("SNAPUNIT", HVal::point({0.5, 0.5, 0.0}));
    h.set("GRIDUNIT", HVal::point({0.5, 0.5, 0.0}));
    h.set_str("CANNOSCALE", "1:1");
    h.set_i64("ANNOALLVISIBLE", 1);
    return h;
}

// CHAMFERA and CHAMFERB stay unset here, unlike in imperial, so f64 gives the caller's default for
// them.
Header Header::metric() {
    Header h = common();
    h.set_i64("MEASUREMENT", 1);
    h.set_i64("INSUNITS", 4);  // millimetres
    h.set_f64("TEXTSIZE", 2.5);
    h.set_f64("DIMSCALE", 1.0);
    h.set_f64("FILLETRAD", 0.0);
    h.set("LIMMIN", HVal::point({0.0, 0.0, 0.0}));
    h.set("LIMMAX", HVal::point({420.0, 297.0, 0.0}));
    return h;
}

Header Header::imperial() {
    Header h = common();
    h.set_i64("MEASUREMENT", 0);
    h.set_i64("INSUNITS", 1);  // inches
    h.set_f64("TEXTSIZE", 0.2);
    h.set_f64("DIMSCALE", 1.0);
    h.set_f64("FILLETRAD", 0.0);
    h.set_f64("CHAMFERA", 0.0);
    h.set_f64("CHAMFERB", 0.0);
    h.set("LIMMIN", HVal::point({0.0, 0.0, 0.0}));
    h.set("LIMMAX", HVal::point({12.0, 9.0, 0.0}));
    return h;
}

}  // namespace brivok_doc::header

#include "geom/fit_options.hpp"

#include <array>
#include <cmath>
#include <string>

namespace brivok_geom {

namespace {

// The Unicode White_Space code points. The kernel is standard-library only, and the set is small
// and fixed, so it is listed here instead of asking a Unicode library.
bool is_white_space(char32_t c) {
    if (c >= 0x09 && c <= 0x0D) return true;
    if (c >= 0x2000 && c <= 0x200A) return true;
    switch (c) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000:
        return true;
    default:
        return false;
    }
}

// Decodes the UTF-8 sequence at text[i]; returns its length, 0 for a malformed sequence.
std::size_t decode_utf8(std::string_view text, std::size_t i, char32_t& out) {
    auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > text.size()) return 0;
    char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(text[i + k]);
        if ((b >> 6) != 0x2) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    out = c;
    return len;
}

std::string_view trim_unicode(std::string_view text) {
    // Leading white space.
    std::size_t start = 0;
    while (start < text.size()) {
        char32_t c = 0;
        std::size_t len = decode_utf8(text, start, c);
        if (len == 0 || !is_white_space(c)) break;
        start += len;
    }
    // Trailing white space: step back over continuation bytes to the start of each sequence.
    std::size_t end = text.size();
    while (end > start) {
        std::size_t begin = end - 1;
        while (begin > start && (static_cast<unsigned char>(text[begin]) >> 6) == 0x2) --begin;
        char32_t c = 0;
        std::size_t len = decode_utf8(text, begin, c);
        if (len != end - begin || !is_white_space(c)) break;
        end = begin;
    }
    return text.substr(start, end - start);
}

}  // namespace

std::optional<KnotParam> KnotParam::parse(std::string_view text) {
    std::string word(trim_unicode(text));
    for (char& ch : word) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    struct Entry {
        std::string_view word;
        Value value;
    };
    static constexpr std::array<Entry, 12> kWords{{
        {"chord", Chord}, {"c", Chord}, {"0", Chord},
        {"sqrt", SqrtChord}, {"s", SqrtChord}, {"1", SqrtChord}, {"squareroot", SqrtChord},
        {"square root", SqrtChord}, {"centripetal", SqrtChord},
        {"uniform", Uniform}, {"u", Uniform}, {"2", Uniform},
    }};
    for (const Entry& e : kWords) {
        if (word == e.word) return KnotParam(e.value);
    }
    return std::nullopt;
}

std::string_view KnotParam::name() const {
    switch (v_) {
    case SqrtChord: return "SqrtChord";
    case Uniform: return "Uniform";
    case Chord: break;
    }
    return "Chord";
}

double KnotParam::step(double d) const {
    switch (v_) {
    case Uniform: return 1.0;
    case SqrtChord: return std::isnan(d) ? 1e-12 : std::fmax(std::sqrt(d), 1e-12);
    case Chord: break;
    }
    return std::isnan(d) ? 1e-12 : std::fmax(d, 1e-12);
}

namespace {
std::optional<Vec2> sanitize_tangent(const std::optional<Vec2>& t) {
    if (!t || !std::isfinite(t->x) || !std::isfinite(t->y) || !(t->len() > 1e-12)) return std::nullopt;
    return t->normalized();
}
}  // namespace

FitOptions FitOptions::sanitized() const {
    FitOptions o;
    o.knots = knots;
    o.start_tangent = sanitize_tangent(start_tangent);
    o.end_tangent = sanitize_tangent(end_tangent);
    o.tolerance = std::isfinite(tolerance) && tolerance > 0.0 ? tolerance : 0.0;
    return o;
}

void serialize(json::Sink& s, KnotParam k) { s.string(k.name()); }

namespace {
void tangent_member(json::Sink& s, std::string_view key, const std::optional<Vec2>& t) {
    s.key(key);
    if (t) {
        serialize(s, *t);
    } else {
        s.null();
    }
}
}  // namespace

void serialize(json::Sink& s, const FitOptions& o) {
    s.begin_object();
    s.key("knots");
    serialize(s, o.knots);
    tangent_member(s, "start_tangent", o.start_tangent);
    tangent_member(s, "end_tangent", o.end_tangent);
    s.member("tolerance", o.tolerance);
    s.end_object();
}

}  // namespace brivok_geom

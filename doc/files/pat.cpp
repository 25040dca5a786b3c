#include "doc/files/pat.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"

namespace brivok_doc::files {

namespace unicode = brivok_base::unicode;
namespace quote = brivok_base::quote;
namespace utf8 = brivok_base::utf8;

namespace {

constexpr std::size_t kMaxFamilies = 1024;
constexpr std::size_t kMaxDashes = 256;
constexpr std::size_t kMaxNumbers = 5 + kMaxDashes;
constexpr std::size_t kMaxPatterns = 4096;
constexpr std::size_t kMaxNameChars = 255;
constexpr double kMaxMagnitude = 1'000'000.0;
constexpr double kMinSpacing = 1e-9;

// The reader's messages.
std::string orphan_family() { return "line family without a *NAME line before it; skipped"; }
std::string too_many_families(std::string_view name) {
    return fmt::format("pattern {}: more than {} line families; skipped", name, kMaxFamilies);
}
std::string bad_family(std::string_view name, std::string_view why) { return fmt::format("pattern {}: {}; skipped", name, why); }
std::string not_a_number(std::string_view field) { return fmt::format("`{}` is not a number", quote::text(field)); }
std::string too_many_dashes() { return fmt::format("more than {} dashes in a line family", kMaxDashes); }
std::string too_few_numbers() { return "a line family needs angle, x, y, delta-x and delta-y"; }
std::string zero_spacing() { return "a line family with zero spacing (delta-y)"; }
std::string no_families(std::string_view name) { return fmt::format("pattern {} has no line families; skipped", name); }
std::string too_many_patterns(std::string_view name) {
    return fmt::format("more than {} patterns; {} skipped", kMaxPatterns, name);
}
std::string pattern_defined_twice(std::string_view name) {
    return fmt::format("pattern {} is defined twice; the first definition is kept", name);
}

// The pattern under construction.
struct Pending {
    UserPattern pattern;
    std::size_t line = 0;
    bool broken = false;
};

// One family line, or the reason it fails.
std::variant<PatternLine, std::string> family(std::string_view text) {
    std::vector<double> numbers;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view field =
            unicode::trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        // A trailing or doubled comma after the five required numbers is harmless.
        if (!(field.empty() && numbers.size() > 4)) {
            if (numbers.size() == kMaxNumbers) return too_many_dashes();
            auto v = number(field);
            if (!v) return not_a_number(field);
            numbers.push_back(*v);
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (numbers.size() < 5) return too_few_numbers();
    if (std::fabs(numbers[4]) < kMinSpacing) return zero_spacing();
    return PatternLine{numbers[0], {numbers[1], numbers[2]}, {numbers[3], numbers[4]},
                       std::vector<double>(numbers.begin() + 5, numbers.end())};
}

}  // namespace

namespace detail {

std::string warning_text(std::size_t line, std::string_view message) { return fmt::format("line {}: {}", line, message); }
std::string line_too_long() { return "line too long; skipped"; }
std::string bad_header(std::string_view why) { return fmt::format("{}; skipped", why); }

std::vector<std::string_view> split_lines(std::string_view text) {
    while (text.starts_with(brivok_base::utf8::kBom)) text.remove_prefix(brivok_base::utf8::kBom.size());
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace detail

std::variant<Header, std::string> header(std::string_view text) {
    const std::size_t comma = text.find(',');
    const std::string_view name = unicode::trim(text.substr(0, comma));
    if (name.empty()) return std::string("a definition without a name");
    if (utf8::count(name) > kMaxNameChars || unicode::has_control(name)) {
        return std::string("a definition name that is too long or has control characters");
    }
    Header h;
    h.name = std::string(name);
    if (comma != std::string_view::npos) {
        const std::string_view d = unicode::trim(text.substr(comma + 1));
        std::size_t kept = 0;
        for (std::size_t i = 0; i < d.size() && kept < kMaxNameChars;) {
            const std::size_t at = i;
            if (unicode::is_control(utf8::next(d, i))) continue;
            h.description.append(d.substr(at, i - at));
            ++kept;
        }
    }
    return h;
}

std::optional<double> number(std::string_view text) {
    auto v = detail::decimal(text);
    if (!v || std::fabs(*v) > kMaxMagnitude) return std::nullopt;
    return v;
}

namespace detail {

std::optional<double> decimal(std::string_view text) {
    std::string_view s = unicode::trim(text);
    // Check the syntax first: from_chars would also take "inf", "nan" and hexadecimal forms.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // The decimal exponent of the first significant digit, to tell overflow from underflow.
    long long lead = 0;
    bool significant = false;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (s[i] != '0') significant = true;
        if (significant) ++lead;
        ++i, ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            if (!significant) {
                if (s[i] != '0') significant = true;
                --lead;
            }
            ++i, ++digits;
        }
    }
    if (digits == 0) return std::nullopt;
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
        std::size_t exp_digits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            exponent = std::min<long long>(exponent * 10 + (s[i] - '0'), 1'000'000'000);
            ++i, ++exp_digits;
        }
        if (exp_digits == 0) return std::nullopt;
        if (negative) exponent = -exponent;
    }
    if (i != s.size()) return std::nullopt;
    // from_chars takes no "+" sign.
    const std::string_view body = s.substr(s.front() == '+' ? 1 : 0);
    double v = 0.0;
    const auto res = std::from_chars(body.data(), body.data() + body.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Out of range upwards is far above the limit; downwards it is a zero.
        if (lead + exponent > 0) return std::nullopt;
        v = s.front() == '-' ? -0.0 : 0.0;
    } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace detail

Parsed<UserPattern> parse_pat(std::string_view text) {
    Parsed<UserPattern> out;
    std::optional<Pending> pending;
    std::unordered_set<std::string> accepted;

    auto finish = [&]() {
        if (!pending) return;
        Pending p = std::move(*pending);
        pending.reset();
        if (p.broken) return;
        const std::string& name = p.pattern.name;
        if (p.pattern.lines.empty()) {
            out.warn(p.line, no_families(name));
        } else if (out.items.size() >= kMaxPatterns) {
            out.warn(p.line, too_many_patterns(name));
        } else if (!accepted.insert(name).second) {
            out.warn(p.line, pattern_defined_twice(name));
        } else {
            out.items.push_back(std::move(p.pattern));
        }
    };

    const auto lines = detail::split_lines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::size_t line_no = n + 1;
        std::string_view line = unicode::trim(lines[n]);
        if (const std::size_t semi = line.find(';'); semi != std::string_view::npos) line = line.substr(0, semi);
        line = unicode::trim(line);
        if (line.empty()) continue;
        if (line.size() > detail::kMaxLine && utf8::count(line) > detail::kMaxLine) {
            out.warn(line_no, detail::line_too_long());
            continue;
        }
        if (line.front() == '*') {
            finish();
            auto h = header(line.substr(1));
            if (auto* why = std::get_if<std::string>(&h)) {
                out.warn(line_no, detail::bad_header(*why));
                continue;
            }
            auto& hd = std::get<Header>(h);
            // Pattern names are kept in upper case (ASCII letters only).
            pending = Pending{UserPattern{brivok_base::ascii::upper(hd.name), std::move(hd.description), {}}, line_no, false};
            continue;
        }
        if (!pending) {
            out.warn(line_no, orphan_family());
            continue;
        }
        if (pending->broken) continue;
        if (pending->pattern.lines.size() >= kMaxFamilies) {
            out.warn(line_no, too_many_families(pending->pattern.name));
            pending->broken = true;
            continue;
        }
        auto f = family(line);
        if (auto* why = std::get_if<std::string>(&f)) {
            out.warn(line_no, bad_family(pending->pattern.name, *why));
            pending->broken = true;
            continue;
        }
        pending->pattern.lines.push_back(std::move(std::get<PatternLine>(f)));
    }
    finish();
    return out;
}

}  // namespace brivok_doc::files

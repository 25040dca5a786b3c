#include "dxf/version.hpp"

#include "dxf/number.hpp"

namespace brivok_dxf {

namespace {

constexpr std::string_view codes[] = {"AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"};
constexpr std::string_view years[] = {"2000", "2004", "2007", "2010", "2013", "2018"};

std::optional<Version> by_code(std::string_view s) noexcept {
    for (std::uint8_t i = 0; i < Version::count; ++i)
        if (iequals(s, codes[i])) return Version(static_cast<Version::Release>(i));
    return std::nullopt;
}

}  // namespace

std::optional<Version> Version::parse(std::string_view word) noexcept {
    word = trim(word);
    if (word.size() == 6) return by_code(word);
    if (!word.empty() && (word.front() == 'R' || word.front() == 'r')) word.remove_prefix(1);
    if (word.size() != 4) return std::nullopt;
    for (std::uint8_t i = 0; i < count; ++i)
        if (word == years[i]) return Version(static_cast<Release>(i));
    return std::nullopt;
}

std::optional<Version> Version::for_acadver(std::string_view value) noexcept {
    value = trim(value);
    if (value.size() == 6)
        if (auto v = by_code(value)) return v;
    if (value.size() < 3 || !iequals(value.substr(0, 2), "AC")) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : value.substr(2)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        if (n > 0xFFFFFFFFu) return std::nullopt;
    }
    if (n <= 1017) return AC1015;
    if (n <= 1020) return AC1018;
    if (n <= 1023) return AC1021;
    if (n <= 1026) return AC1024;
    if (n <= 1031) return AC1027;
    return AC1032;
}

std::optional<Version> Version::from_index(std::uint8_t index) noexcept {
    if (index >= count) return std::nullopt;
    return Version(static_cast<Release>(index));
}

std::string_view Version::code() const noexcept { return codes[r_]; }
std::string_view Version::year() const noexcept { return years[r_]; }

}  // namespace brivok_dxf

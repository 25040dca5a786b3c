/*
 * Translates releases to signatures and year names, and signatures back, through one table.
 */
#include "dwg/release.hpp"

namespace brivok_dwg {

namespace {
struct Names {
    std::string_view code, year;
};
// Rows must keep the order of the `Release` enumerators, whose values index them: AC1021 is 2,
// giving "2007".
constexpr Names names[] = {{"AC1015", "2000"}, {"AC1018", "2004"}, {"AC1021", "2007"},
                           {"AC1024", "2010"}, {"AC1027", "2013"}, {"AC1032", "2018"}};
}  // namespace

std::string_view release_code(Release r) { return names[static_cast<int>(r)].code; }
std::string_view release_year(Release r) { return names[static_cast<int>(r)].year; }

std::optional<Release> release_from_code(std::string_view code) {
    for (Release r : all_releases)
        if (release_code(r) == code) return r;
    return std::nullopt;
}

}  // namespace brivok_dwg

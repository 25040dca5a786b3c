// The six DWG releases Brivok knows, by their file signature ("AC1015") and year name ("2000").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace brivok_dwg {

enum class Release : std::uint8_t { AC1015, AC1018, AC1021, AC1024, AC1027, AC1032 };

inline constexpr Release all_releases[] = {Release::AC1015, Release::AC1018, Release::AC1021,
                                           Release::AC1024, Release::AC1027, Release::AC1032};

// "AC1015" ... "AC1032".
std::string_view release_code(Release r);
// "2000" ... "2018".
std::string_view release_year(Release r);
// The release whose code is exactly `code`.
std::optional<Release> release_from_code(std::string_view code);

}  // namespace brivok_dwg

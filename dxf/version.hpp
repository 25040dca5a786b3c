// The file releases a drawing is written as, for DXF and DWG alike, oldest first.
//
// Where a release is optional and kept in one byte (save and write options), the indexes 0-5 are
// the releases and `Version::none_index` (255) means none.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brivok_dxf {

class Version {
public:
    enum Release : std::uint8_t { AC1015, AC1018, AC1021, AC1024, AC1027, AC1032 };
    static constexpr std::uint8_t count = 6;
    static constexpr std::uint8_t none_index = 255;

    constexpr Version(Release r) noexcept : r_(r) {}

    // A user's release word: a release code in any ASCII case ("AC1027", "ac1027"), or a year
    // with an optional leading R ("2018", "R2018", "r2018"); white space around it is trimmed.
    static std::optional<Version> parse(std::string_view word) noexcept;
    // A $ACADVER value: one of the six codes (any case), or any other "AC" followed by a
    // release number, mapped to the nearest older known release (AC1009 gives AC1015, AC1033
    // gives AC1032). Anything else gives none.
    static std::optional<Version> for_acadver(std::string_view value) noexcept;
    // The release at an index 0-5; none for any other index (255 included).
    static std::optional<Version> from_index(std::uint8_t index) noexcept;

    constexpr Release release() const noexcept { return r_; }
    constexpr std::uint8_t index() const noexcept { return r_; }
    // The $ACADVER value: "AC1015" ... "AC1032".
    std::string_view code() const noexcept;
    // The name users see and choose: "2000" ... "2018".
    std::string_view year() const noexcept;

    // Older releases compare less.
    friend constexpr auto operator<=>(const Version&, const Version&) noexcept = default;

private:
    Release r_;
};

// Every release, oldest first.
inline constexpr std::array<Version, Version::count> all_versions = {
    Version::AC1015, Version::AC1018, Version::AC1021,
    Version::AC1024, Version::AC1027, Version::AC1032};

}  // namespace brivok_dxf

// The members of DimStyle as data, parallel to dim_fields(): the writer, the reader and
// apply_fields walk this one table instead of naming 69 members three times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "color/color.hpp"
#include "doc/dim_style.hpp"

namespace brivok_doc::internal {

// The alternative's index is the field's DimFieldType.
using DimMember = std::variant<double tables::DimStyle::*, std::uint8_t tables::DimStyle::*, std::int16_t tables::DimStyle::*,
                               bool tables::DimStyle::*, std::string tables::DimStyle::*, brivok_color::Color tables::DimStyle::*>;

// Entry i is the member of dim_fields()[i].
std::span<const DimMember> dim_members();

}  // namespace brivok_doc::internal

// A shape's name, which its DWG record cannot hold: DWG keeps a shape by its number in the shape
// file, which only that file turns into a name, and DXF by its name alone. A shape read from DXF
// whose number is not known keeps its name beside the record as extended data of the program's
// own application, read back while the number is still the unknown 0 it was written with.
#pragma once

#include <string_view>
#include <vector>

#include "dwg/internal/spline_fit.hpp"
#include "dxf/tag.hpp"

namespace brivok_dwg::internal {

inline constexpr std::string_view kept_shape_keyword = "SHAPENAME";

// The extended data groups (1001 on) that keep the shape name `name`.
inline std::vector<brivok_dxf::Tag> kept_shape_name_groups(std::string_view name) {
    using brivok_dxf::Tag;
    return {Tag::text(1001, kept_fit_app), Tag::text(1000, kept_shape_keyword), Tag::text(1000, name)};
}

}  // namespace brivok_dwg::internal

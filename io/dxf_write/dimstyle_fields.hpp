// The dimension-style fields as the DIMSTYLE table and the dimension overrides write them: the
// field's JSON name, its DXF group code and how its value is encoded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brivok_io::dxf_write {

// Value kinds: 0 real, 1 integer, 2 switch as 0/1, 3 text, 4 colour as a colour number,
// 5 character as its code, 6 text style handle, 7 arrowhead block handle, 8 linetype handle,
// 9 degrees written as radians.
struct DimField {
    const char* field;
    std::int32_t code;
    std::uint8_t kind;
    // Written only in the BRIVOK DIMVARS xdata, and only when it differs from the default.
    bool extension;
};

inline constexpr std::size_t kDimFieldCount = 67;
extern const DimField kDimFields[kDimFieldCount];

}  // namespace brivok_io::dxf_write

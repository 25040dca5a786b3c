// Whether a hatch pattern name is one of the built-in patterns (whose lines a hatch refers to by
// name instead of carrying them).
#pragma once

#include <string_view>

namespace brivok_io::dxf_read {

bool is_builtin_pattern(std::string_view name);

}  // namespace brivok_io::dxf_read

// Trimming of Unicode white space (the White_Space property, from ICU) for the colour parsers.
#pragma once

#include <string_view>

namespace brivok_color::internal {

// The text without white space at either end; bytes that are not valid UTF-8 are kept.
std::string_view trim_space(std::string_view text);

}  // namespace brivok_color::internal

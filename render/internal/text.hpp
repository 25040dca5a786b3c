// Text helpers private to brivok_render.
#pragma once

#include <string_view>

namespace brivok_render::internal {

// Whether the text is empty once Unicode white space is trimmed (bytes that are not valid UTF-8
// count as text).
bool is_blank(std::string_view text);

// The text without Unicode white space at either end.
std::string_view trim_space(std::string_view text);

}  // namespace brivok_render::internal

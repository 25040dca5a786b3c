// Trimming of Unicode white space (the White_Space property, from ICU) inside brivok_doc.
#pragma once

#include <string_view>

namespace brivok_doc::internal {

// The text without white space at either end; bytes that are not valid UTF-8 are kept.
std::string_view trim_space(std::string_view text);

}  // namespace brivok_doc::internal

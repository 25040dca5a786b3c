// UTF-8 text from bytes of unknown origin (file names, files read as text).
#pragma once

#include <string>
#include <string_view>

namespace brivok_engine::utf8 {

// The bytes with every invalid UTF-8 sequence replaced by U+FFFD, one per bad byte.
std::string lossy(std::string_view bytes);

}  // namespace brivok_engine::utf8

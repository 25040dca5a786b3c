// Bounded whole-file reads.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

#include "fonts/ttf_face.hpp"

namespace brivok_fonts::internal {

// Font files larger than this are not read (large CJK collections stay well below it).
inline constexpr std::uintmax_t kMaxFontFileBytes = 256ull << 20;

// The bytes of a regular file of at most kMaxFontFileBytes, or null.
std::shared_ptr<const FontBytes> read_font_file(const std::filesystem::path& path);

}  // namespace brivok_fonts::internal

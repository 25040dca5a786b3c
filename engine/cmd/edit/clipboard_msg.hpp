// The texts of the clipboard: why a paste is not available, and its refusals.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::clipboard::msg {

inline constexpr std::string_view kEmpty = "the clipboard is empty";
inline constexpr std::string_view kSameDrawing =
    "the clipboard holds objects from this drawing; Paste to Original Coordinates pastes into another drawing";
inline constexpr std::string_view kNoFreeBlockName = "no free block name";
inline constexpr std::string_view kOnlyViewports = "the clipboard holds only viewports, which a block cannot hold";

}  // namespace brivok_engine::cmd::clipboard::msg

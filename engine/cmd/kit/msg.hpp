// The message texts of the command kit, and the texts that several command families share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::kit::msg {

// ---- shared by the object-picking commands ----
inline constexpr std::string_view kInvalidSelection = "*Invalid selection*";
inline constexpr std::string_view kLockedLayer = "The object is on a locked layer.";

// ---- angles typed at a prompt (drawing and dimension commands) ----
inline constexpr std::string_view kValidAngle = "Requires a valid angle.";

// ---- commands that make many copies (copy, arrays) ----
// "The array would create {count} objects; the limit is {limit} (MAXARRAY). Use fewer items or
// select fewer objects."
std::string array_limit(std::uint64_t count, std::uint64_t limit);

// ---- the select phase ----
inline constexpr std::string_view kNothingToUndo = "Nothing to undo.";
inline constexpr std::string_view kNoneFound = "0 found";
// "{total} total"
std::string total(std::size_t total);
// "{found} found, {total} total"
std::string found(std::size_t found, std::size_t total);

}  // namespace brivok_engine::cmd::kit::msg

// The message texts of the draw order commands: parameter messages (wrapped in `cmd::bad` of the
// command id), plain refusals and the answers' messages.
#pragma once

#include <string_view>

namespace brivok_engine::cmd::draworder::msg {

// ---- parameters ----
inline constexpr std::string_view kReferenceRequired = "`reference` (object handles) is required";
// Followed by the given value as JSON.
inline constexpr std::string_view kOrderWords = "`order` must be \"front\", \"back\", \"above\" or \"under\", got ";
inline constexpr std::string_view kObjectsWords = "`objects` must be \"text\", \"dimensions\", \"leaders\" or \"all\", got ";

// ---- refusals ----
inline constexpr std::string_view kNoReference = "no reference objects";
inline constexpr std::string_view kInvalidKeyword = "Invalid option keyword.";

}  // namespace brivok_engine::cmd::draworder::msg

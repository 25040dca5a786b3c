// The texts of the tolerance command: parameter messages (under `cmd::bad` of "tolerance"),
// prompts and echoed lines.
#pragma once

#include <string_view>

namespace brivok_engine::cmd::tolerance::msg {

inline constexpr std::string_view kId = "tolerance";

// ---- parameters ----
// Each with the quoted text given.
inline constexpr std::string_view kUnknownSymbol = "unknown geometric characteristic `{}`";
inline constexpr std::string_view kNoDimStyle = "no dimension style `{}`";
inline constexpr std::string_view kEmptyFrame = "the feature control frame is empty";

// ---- prompts ----
inline constexpr std::string_view kSymbolPrompt = "Enter geometric characteristic";
inline constexpr std::string_view kTol1Prompt = "Enter first tolerance value";
inline constexpr std::string_view kTol2Prompt = "Enter second tolerance value";
inline constexpr std::string_view kDatumPrompt = "Enter datum reference {}";
inline constexpr std::string_view kLocationPrompt = "Enter tolerance location";

// ---- echoed ----
inline constexpr std::string_view kNeedSymbol = "Requires a geometric characteristic or None.";
inline constexpr std::string_view kEmptyFrameEcho = "The feature control frame is empty.";

}  // namespace brivok_engine::cmd::tolerance::msg

// Small helpers shared by command families.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::helpers {

// The cap of a support file or text: 8 MiB.
inline constexpr std::uint64_t kSupportCap = std::uint64_t{8} << 20;

// The text of a support file (patterns, linetypes, ...) with its source label: the text under
// `text_key` when it is a string (label "the given text"), else the file whose path is under
// `file_key` (invalid UTF-8 replaced; label the path); none when neither is given. Failures are
// invalid parameters of `id`: "`{key}` is larger than 8 MB", "{path}: larger than 8 MB",
// "{path}: {system text}", "`{file key}` must be a file path".
std::expected<std::optional<std::pair<std::string, std::string>>, EngineError> support_text(
    std::string_view id, const Json& params, std::string_view file_key, std::string_view text_key);

}  // namespace brivok_engine::helpers

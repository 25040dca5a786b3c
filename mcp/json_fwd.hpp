// The JSON value type of MCP messages, tool arguments and back-end results, declared without
// the heavy JSON header. Objects keep their members in ascending byte order of their keys, so
// every reply lists its members in that order.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace brivok_mcp {

using Json = nlohmann::json;

}  // namespace brivok_mcp

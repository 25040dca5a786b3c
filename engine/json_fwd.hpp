// The JSON value type of command parameters and results, declared without the heavy JSON
// header. Sources that build or read values include "doc/json.hpp".
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace brivok_engine {

// Objects keep their members in ascending byte order of their names.
using Json = nlohmann::json;

}  // namespace brivok_engine

// A list of object handles under a key of its own whose refusals name the key and the element:
// the region subtraction's "from" and "remove".
#pragma once

#include <expected>
#include <string_view>
#include <vector>

#include "engine/cmd/kit/params.hpp"

namespace brivok_engine::cmd::kit {

// The array under the key (a required `kit::value` entry, described as it is refused): each
// element a hexadecimal text or a whole number of 0 or more, each object once. A missing value or
// one that is no array gets the entry's refusal, "`{key}` ({what}) is required"; an element that
// is no handle "`{key}`: {element} is not a handle".
std::expected<std::vector<Handle>, EngineError> listed_handles(const Params& p, std::string_view key);

}  // namespace brivok_engine::cmd::kit

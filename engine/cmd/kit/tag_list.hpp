// A list of texts refused in two words of the command's own: one for a value that is no array,
// one for an element that is no text (BATTMAN's `order`). Declared as `kit::value(key)`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/kit/params.hpp"

namespace brivok_engine::cmd::kit {

// None when absent; the strings of an array as they are; `not_array` or `not_text` otherwise,
// as the command's refusals.
Params::Read<std::optional<std::vector<std::string>>> opt_tag_list(const Params& p, std::string_view key,
                                                                   std::string_view not_array,
                                                                   std::string_view not_text);

}  // namespace brivok_engine::cmd::kit

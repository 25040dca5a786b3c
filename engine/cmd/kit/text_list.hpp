// A parameter that holds a list of texts (OSNAP's modes): declared as `kit::value(key)`, read
// here, since no shape of `Params` is an array of texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/kit/params.hpp"

namespace brivok_engine::cmd::kit {

// None when absent; an array of strings as they are; anything else is the entry's refusal.
Params::Read<std::optional<std::vector<std::string>>> opt_text_list(const Params& p, std::string_view key);

}  // namespace brivok_engine::cmd::kit

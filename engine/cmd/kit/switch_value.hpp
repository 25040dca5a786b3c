// A switch given as true or false, or as the word "on" or "off" (MVIEW's `locked`): declared as
// `kit::value(key)`, read here, since no shape of `Params` takes both forms.
#pragma once

#include <optional>
#include <string_view>

#include "engine/cmd/kit/params.hpp"

namespace brivok_engine::cmd::kit {

// True or false, or "on" / "off" (ASCII case ignored); none when absent or anything else, for a
// command that refuses that in its own words.
Params::Read<std::optional<bool>> opt_switch(const Params& p, std::string_view key);

}  // namespace brivok_engine::cmd::kit

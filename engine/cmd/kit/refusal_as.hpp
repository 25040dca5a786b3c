// A variant's parameter refusal in the name of the command it stands for: the fixed forms of a
// command (a zoom of one mode) refuse their parameters as that command does.
#pragma once

#include <string_view>

#include "engine/error.hpp"

namespace brivok_engine::cmd::kit {

// A parameter refusal made for another id becomes the same refusal of `id`; any other error is
// kept as it is.
EngineError refusal_as(std::string_view id, EngineError error);

}  // namespace brivok_engine::cmd::kit

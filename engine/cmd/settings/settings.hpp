// What the settings commands share. The drafting aids are session state, not drawing state: they
// survive switching documents and are never undone; only DSETTINGS' snap and grid spacing go into
// the active drawing.
#pragma once

#include <string>
#include <string_view>

#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::settings {

// A value on one line: a string as its text, an array as its elements' forms joined by ",",
// anything else as compact JSON.
std::string show_value(const Json& value);

}  // namespace brivok_engine::cmd::settings

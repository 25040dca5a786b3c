// The typed -LAYER option machine and the helpers other layer prompts share with it: the
// snapping of a typed lineweight to the standard set, the two name-list filters that spare the
// current layer, and the matching of typed name lists against the layer table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/kit/layer_rules.hpp"
#include "engine/command.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::layer::prompts {

// The standard lineweight (hundredths of a millimetre) nearest to `mm100`; a tie keeps the
// thinner one (7 gives 5, 22.5 gives 20).
std::uint16_t snap_lineweight(double mm100);

// The names without those equal to the current layer (ASCII case ignored), for freezing.
std::vector<std::string> filter_freeze(std::vector<std::string> names, std::string_view current);
// The same for turning off, unless the user answered Yes to turning the current layer off.
std::vector<std::string> filter_off(std::vector<std::string> names, std::string_view current, bool yes);

// The matching of typed name lists (engine/cmd/kit/layer_rules.hpp).
using kit::layers::kMaxNamePieces;
using kit::layers::matching;

// CLAYER of the active drawing when it holds text, else "0".
std::string current_layer(const Session& session);
// Running a command's run function directly, and a failure as the prompts show it
// (engine/cmd/kit/layer_rules.hpp).
using kit::layers::call;
using kit::layers::message;

// The machine of the typed `layer` command.
MachineResult layer_machine(Session& session);

}  // namespace brivok_engine::cmd::layer::prompts

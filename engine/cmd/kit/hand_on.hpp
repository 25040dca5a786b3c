// A call's parameters handed on whole: the values of the entries a command declares, each read
// and refused by its entry, gathered into one JSON object for a reader that takes the call as a
// whole (the plot options and the plot hook, a page setup's device). Keys the schema does not
// declare are not handed on.
#pragma once

#include "engine/cmd/kit/params.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::kit {

// {key: value} of every declared entry given: texts, numbers, whole numbers, true or false and
// points as read, values of several forms as given (a value entry given as null stays null);
// the objects entry is left out. The first refusal of an entry stops it.
Params::Read<Json> handed_on(const Params& p);

}  // namespace brivok_engine::cmd::kit

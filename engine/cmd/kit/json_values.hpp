// Commands whose readers work on values of several forms as JSON (UNDO's yes/no words, a style's
// fields by any name, a property value of any kind): the values of their `value` entries as one
// JSON object (their answers: kit/json_answer.hpp). Only such a command's own source,
// which has the JSON header, calls these.
#pragma once

#include "engine/cmd/kit/params.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::kit {

// The `value` entries of the schema that the call gives, as given (a key given as null stays
// null); every other key is left out.
Json given_values(const Params& p);

}  // namespace brivok_engine::cmd::kit

// A call's parameters handed on whole: the values of the entries a command declares, each read
// and refused by its entry, gathered into one JSON object for a reader that takes the call as a
// whole (the plot options and the plot hook, a page setup's device). Keys the schema does not
// declare are not handed on.
#pragma once

#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::kit {

// {key: value} of every declared entry given: texts, numbers, whole numbers, true or false and
// points as read, values of several forms as given (a value entry given as null stays null);
// the objects entry is left out. The first refusal of an entry stops it.
Params::Read<Json> handed_on(const Params& p);

// Runs a function on JSON with the call's declared values handed on (see handed_on) and a count,
// answering its result: a row whose call another face of the same commands takes whole.
using CountedRun = std::expected<Json, EngineError> (*)(Session& session, const Json& params, int count);
Params::Read<Answer> run_handed_on(Session& session, const Params& p, CountedRun fn, int count);

// The value of a `value` entry as given, JSON null included (a JSON null value that outlives the
// call); null when the key is missing. For a family reader that refuses a null as its own
// value, where every other reader takes null as absent.
Params::Read<const Json*> given_or_null(const Params& p, std::string_view key);

}  // namespace brivok_engine::cmd::kit

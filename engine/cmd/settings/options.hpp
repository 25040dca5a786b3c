// The options module: the `options` command, which applies a set of settings by name (the
// system variables of engine/sysvar.hpp), optionally after restoring the session's defaults.
#pragma once

#include <expected>
#include <vector>

#include "engine/command.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::options {

// Every member of the parameters except `reset`, values unchanged, ordered by name (an empty
// object for parameters that are not an object).
Json settings_of(const Json& params);
// Sets each variable in name order; the first refusal stops and is returned, the variables set
// before it put back as they were.
std::expected<void, EngineError> apply(Session& session, const Json& settings);

}  // namespace brivok_engine::cmd::options

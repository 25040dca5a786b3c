// The per-dimension overrides of `dimstyle.override`, DIMOVERRIDE and the dimension commands
// that store overrides with the dimensions they change.
#pragma once

#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

// Stores or clears per-dimension overrides on the targets (`handles`, `handle` or the
// selection): every key but "clear", "handle" and "handles" names a style field or DIM*
// variable. {changed, ignored}; refusals are reported under `dimoverride`.
std::expected<Json, EngineError> dim_override(Session& session, const Json& params);

// The parameters without the named keys (compared exactly): the style fields a call gives.
Json without_keys(const Json& params, std::initializer_list<std::string_view> keys);

namespace dim_msg {
// "no valid dimension variables given (ignored: {keys})"
std::string no_valid_variables(const std::vector<std::string>& ignored);
}  // namespace dim_msg

}  // namespace brivok_engine::cmd::kit

// OVERKILL's "ignore" list, read from the value as given: its reader alone reads JSON.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::overkill {

// The positions among `names` of the property names the list holds (ASCII case ignored); else
// the refusal's text ("`ignore` must be a list of property names, got ...", "`ignore`: unknown
// property ...").
std::expected<std::vector<std::size_t>, std::string> ignored_properties(const Json& list,
                                                                        std::span<const std::string_view> names);

}  // namespace brivok_engine::cmd::overkill

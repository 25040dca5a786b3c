// The constraint parameters that take several forms, read by their own reader (fields.cpp),
// which alone of the typed commands' sources reads JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::constraints {

// The setting a CONSTRAINTINFER text asks for: "0" or "1", trimmed.
std::optional<bool> infer_text(std::string_view text);
// The same of a JSON value: a boolean, the number 0 or 1, or such a text.
std::optional<bool> infer_value(const Json& value);
// AUTOCONSTRAIN's `types`: the names of an array (entries that are no text passed over), each
// known one as its kind's own name; none when the value is no array.
std::optional<std::vector<std::string>> type_names(const Json& value);
// CONSTRAINTSETTINGS' `autoTypes`: the known kinds an array names, as their own names, at most
// `max` (other entries passed over); none when the value is no array.
std::optional<std::vector<std::string>> known_type_names(const Json& value, std::size_t max);
// DELCONSTRAINT's `ids` (null: none): whole numbers below 2^32, in order; none when the value is
// anything else.
std::optional<std::vector<std::uint32_t>> constraint_ids(const Json& value);

}  // namespace brivok_engine::cmd::constraints

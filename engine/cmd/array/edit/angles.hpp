// The fill angle of a polar array from a typed fill or from the angle between its items: the
// rules ARRAYPOLAR and ARRAYEDIT share.
#pragma once

#include <cstdint>
#include <expected>

#include "engine/error.hpp"

namespace brivok_engine::cmd::array::edit {

// A fill angle in degrees, nonzero and within one turn either way (a hair past 360 is 360).
std::expected<double, EngineError> fill_angle(double degrees);
// The fill that puts the items `between` degrees apart. Items that close the circle give a full
// turn; a step whose last item would reach or pass the first is refused, never respaced.
std::expected<double, EngineError> fill_from_between(double between, std::uint64_t items);

}  // namespace brivok_engine::cmd::array::edit

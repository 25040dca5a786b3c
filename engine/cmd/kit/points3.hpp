// A parameter that holds a list of 3D points (3DPOLY's vertices): declared as `kit::value(key)`,
// read here, since the points of `Params` are 2D.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/kit/params.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::kit {

// One vertex: [x, y] or [x, y, z] (a z that is not a number counts as 0, further elements are
// ignored), or {"x", "y", "z"?}; every coordinate finite. None for anything else.
std::optional<brivok_geom::Vec3> point3_value(const Json& value);

// None when absent (a required entry refuses a missing key); an array of such points; not an array is the entry's refusal, and an element
// that is no point is refused as `element` words it from its index (from 0).
Params::Read<std::optional<std::vector<brivok_geom::Vec3>>> opt_points3(const Params& p, std::string_view key,
                                                                        std::string (*element)(std::size_t));

}  // namespace brivok_engine::cmd::kit

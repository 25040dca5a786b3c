// A parameter that holds a point or a number (ARC's `start`: a point, or an angle in degrees;
// `direction`: degrees or a vector): declared as `kit::value(key)`, read here.
#pragma once

#include <optional>
#include <string_view>

#include "engine/cmd/kit/params.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::kit {

struct PointOrNumber {
    std::optional<brivok_geom::Vec2> point;
    std::optional<double> number;
};

// None when absent; a finite number, or a point as `Params` reads one (an array of two
// numbers, {x, y} or point text, within the range of a drawing); anything else is the entry's
// refusal.
Params::Read<std::optional<PointOrNumber>> opt_point_or_number(const Params& p, std::string_view key);

}  // namespace brivok_engine::cmd::kit

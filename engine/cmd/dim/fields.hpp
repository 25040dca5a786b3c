// The dimension parameters read by their own reader (fields.cpp), which alone reads JSON.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "engine/json_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::annotate {

// The points of DIMCONTINUE and DIMBASELINE: an array of at most `max` points; else the refusal.
std::expected<std::vector<brivok_geom::Vec2>, std::string> chain_points(const Json& list, std::size_t max);

}  // namespace brivok_engine::cmd::annotate

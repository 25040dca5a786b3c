// The dimension parameters read by their own reader (fields.cpp), which alone reads JSON.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "engine/json_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {
struct Dimension;
}

namespace brivok_engine::cmd::annotate {

// The points of DIMCONTINUE and DIMBASELINE: an array of at most `max` points; else the refusal.
std::expected<std::vector<brivok_geom::Vec2>, std::string> chain_points(const Json& list, std::size_t max);

// Sets the dimension's own text justification override (none: removes it); its overrides are
// a JSON object.
void set_text_just(brivok_doc::entity::Dimension& d, std::optional<int> just);
// Removes that override if the dimension has it (its overrides left as they are otherwise).
void clear_text_just(brivok_doc::entity::Dimension& d);

}  // namespace brivok_engine::cmd::annotate

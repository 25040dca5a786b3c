// Placing a block reference from a typed call: the `scale` of a reference (one number or [x, y])
// read from `Params`, and a reference placed with its attributes' default values, for commands
// that hold no attribute values of their own.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "engine/cmd/kit/params.hpp"
#include "engine/error.hpp"
#include "geom/vec.hpp"

namespace brivok_doc {
struct Drawing;
}

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

// `scale` declared as `kit::value(key)`: one number for both factors (1 and 1 when it is not
// finite), or [x, y]; none when absent; anything else is the entry's refusal.
Params::Read<std::optional<std::pair<double, double>>> opt_scale_factors(const Params& p, std::string_view key);

// As `insert_with` with no tag values: every variable attribute takes its definition's default.
std::expected<Handle, EngineError> insert_defaults(Session& session, std::string_view name, brivok_geom::Vec2 at,
                                                   double sx, double sy, double rotation);

// The objects a new object was made of (the reference of BLOCK's convert or of an associative
// array, a wipeout made from its polyline) go, and the new object stands for them in their
// groups: every group that held any of them holds it once, where the first of them was.
void stand_in(brivok_doc::Drawing& drawing, std::span<const Handle> objects, Handle made);

}  // namespace brivok_engine::cmd::kit

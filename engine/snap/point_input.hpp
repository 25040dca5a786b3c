// The point modifiers waiting for the next point of the running command, which the session
// applies to that point (Session::modifier_point).
#pragma once

#include <cstdint>
#include <optional>

namespace brivok_engine::snap {

struct PointInput {
    // An object snap override for the next point: one mode bit (engine/snap/modes.hpp), or 0 for
    // a point taken as given. It is used up by that point, found or not.
    std::optional<std::uint32_t> snap;
};

}  // namespace brivok_engine::snap

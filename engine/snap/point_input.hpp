// The point modifiers waiting for the next points of the running command, which the session
// applies to those points (Session::typed and Session::modifier_point), and the object snap
// tracker. Modifiers are kept as a stack: a point given goes to the top frame; a frame that is
// complete passes its point to the frame below, and the last one to the machine.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/snap/pointmod.hpp"
#include "engine/snap/tracking.hpp"

namespace brivok_engine::snap {

struct PointInput {
    // At most pointmod::kMaxPending frames, the top last.
    std::vector<pointmod::Frame> frames;
    tracking::Tracker tracker;

    // The object snap override on top of the stack, if any.
    std::optional<std::uint32_t> snap() const {
        if (frames.empty() || frames.back().kind != pointmod::Frame::Kind::Snap) return std::nullopt;
        return frames.back().mode;
    }
};

}  // namespace brivok_engine::snap

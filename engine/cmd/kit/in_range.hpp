// One result of a command that goes on making more, refused at once when the drawing can't hold
// it (a non-finite number, or beyond the drawing's range). Left to the check when the command
// ends, one such result would take back the good ones made before it as well.
#pragma once

#include <expected>
#include <utility>

#include "engine/session.hpp"

namespace brivok_engine::cmd::kit {

// Runs `make`, which changes the drawing and gives a std::expected (a handle, a step, nothing);
// when what it changed can't be held, the drawing goes back to how it was before and the guard's
// refusal is given instead. The caller updates its own state (vertex lists, last handles) only
// after a success, so that a refused input leaves the machine as it was too.
template <class Make>
auto in_range(Session& session, Make&& make) -> decltype(std::forward<Make>(make)()) {
    auto before = session.doc();
    if (!before) return std::unexpected(before.error());
    auto made = std::forward<Make>(make)();
    if (!made) return made;
    if (auto kept = session.refuse_non_finite(*before); !kept) return std::unexpected(kept.error());
    return made;
}

}  // namespace brivok_engine::cmd::kit

// A parameter that names one object under its own key ("path", "h1"): declared as
// `kit::value(key)` (described as the row names it), read here as a handle: hexadecimal text or
// an integer of 0 or more. Anything else is the entry's refusal.
#pragma once

#include <optional>
#include <string_view>

#include "engine/cmd/kit/params.hpp"
#include "engine/doc_fwd.hpp"

namespace brivok_engine::cmd::kit {

Params::Read<Handle> one_handle(const Params& p, std::string_view key);
Params::Read<std::optional<Handle>> opt_one_handle(const Params& p, std::string_view key);

// One object, or a switch in its place (SPLINE's `object`: a handle, or true for the selection).
struct HandleOrSwitch {
    std::optional<Handle> handle;
    bool on = false;
};
Params::Read<std::optional<HandleOrSwitch>> opt_handle_or_switch(const Params& p, std::string_view key);

}  // namespace brivok_engine::cmd::kit

// One object under its own key, or a switch in its place. A plain single handle is
// `Params::object_handle` / `opt_object_handle`.
#pragma once

#include <optional>
#include <string_view>

#include "engine/cmd/kit/params.hpp"
#include "engine/doc_fwd.hpp"

namespace brivok_engine::cmd::kit {

// One object, or a switch in its place (SPLINE's `object`: a handle, or true for the selection).
struct HandleOrSwitch {
    std::optional<Handle> handle;
    bool on = false;
};
Params::Read<std::optional<HandleOrSwitch>> opt_handle_or_switch(const Params& p, std::string_view key);

}  // namespace brivok_engine::cmd::kit

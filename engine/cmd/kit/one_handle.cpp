/*
 * Reads a parameter that holds a handle or a boolean, testing for absence first, then a boolean,
 * then a handle.
 */
#include "engine/cmd/kit/one_handle.hpp"

#include "doc/json.hpp"
#include "engine/cmd/kit/curves.hpp"

namespace brivok_engine::cmd::kit {

Params::Read<std::optional<HandleOrSwitch>> opt_handle_or_switch(const Params& p, std::string_view key) {
    auto v = p.opt_value(key);
    if (!v) return std::unexpected(std::move(v.error()));
    if (*v == nullptr) return std::optional<HandleOrSwitch>();
    // A given false is still a present result, unlike an absent key.
    if ((*v)->is_boolean()) return std::optional<HandleOrSwitch>(HandleOrSwitch{std::nullopt, (*v)->get<bool>()});
    auto h = curves::handle_value(**v);
    if (!h) return std::unexpected(p.refuse(key));
    return std::optional<HandleOrSwitch>(HandleOrSwitch{*h, false});
}

}  // namespace brivok_engine::cmd::kit

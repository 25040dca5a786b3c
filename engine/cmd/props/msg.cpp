#include "engine/cmd/props/msg.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

namespace brivok_engine::cmd::props::msg {

namespace {
std::string q(std::string_view s) { return brivok_base::quote::text(s); }
}  // namespace

std::string linetype_not_loaded(std::string_view name) {
    return fmt::format("linetype `{}` is not loaded", q(name));
}
std::string no_dim_style(std::string_view name) { return fmt::format("dimension style `{}` not found", q(name)); }

std::string properties_kind(std::string_view json) {
    return fmt::format("`properties` must be a list of names or {{name: bool}}, got {}", q(json));
}
std::string properties_name(std::string_view json) { return fmt::format("`properties` holds names, got {}", q(json)); }
std::string properties_flag(std::string_view key) { return fmt::format("`properties.{}` must be true or false", q(key)); }
std::string unknown_property(std::string_view name, std::string_view known) {
    return fmt::format("unknown property `{}` (known: {})", q(name), known);
}
std::string active_settings(std::string_view labels) { return fmt::format("Current active settings: {}", labels); }

}  // namespace brivok_engine::cmd::props::msg

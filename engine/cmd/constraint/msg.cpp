#include "engine/cmd/constraint/msg.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

namespace brivok_engine::cmd::constraints::msg {

namespace {

std::string cut(std::string_view text) { return brivok_base::quote::text(text); }

}  // namespace

std::string unknown_type(std::string_view type) { return fmt::format("unknown constraint type `{}`", cut(type)); }
std::string unknown_point(std::string_view key, std::string_view point) { return fmt::format("`{}`: unknown point `{}`", key, cut(point)); }
std::string not_a_point(std::string_view key) { return fmt::format("`{}` must be a point name or [x, y]", key); }
std::string needs(std::string_view kind, std::size_t n) { return fmt::format("{} needs {} object(s)", kind, n); }
std::string no_object(std::string_view hex) { return fmt::format("no such object {}", hex); }
std::string cannot_constrain(std::string_view type) { return fmt::format("{} objects cannot be constrained", type); }
std::string cannot_use(std::string_view type) { return fmt::format("cannot use this {} here", type); }
std::string applied(std::string_view kind, std::uint32_t id) { return fmt::format("{} constraint #{} applied.", kind, id); }
std::string unknown_dc_type(std::string_view type) { return fmt::format("unknown type `{}`", cut(type)); }
std::string dc_set(std::string_view name, std::string_view expr) { return fmt::format("{} = {}", name, expr); }
std::string param_line(std::string_view name, std::string_view expr, std::string_view value) { return fmt::format("{} = {} ({})", name, expr, value); }
std::string belongs_to_constraint(std::string_view name) { return fmt::format("`{}` belongs to a dimensional constraint; delete the constraint instead", name); }
std::string no_parameter(std::string_view name) { return fmt::format("no parameter `{}`", cut(name)); }
std::string used_by(std::string_view name, std::string_view user) { return fmt::format("`{}` is used by `{}`", name, user); }
std::string deleted(std::size_t n) { return fmt::format("{} constraint(s) removed", n); }
std::string unknown_mode(std::string_view mode) { return fmt::format("unknown mode `{}`", cut(mode)); }
std::string display_mode(std::string_view label, std::string_view mode) { return fmt::format("{}: {}", label, mode); }
std::string removed(std::size_t n) { return fmt::format("{} constraint(s) removed with their objects.", n); }
std::string unsatisfied(std::string_view why) { return fmt::format("Constraints could not be satisfied: {}", why); }
std::string auto_applied(std::size_t added, std::size_t objects) { return fmt::format("{} constraint(s) applied to {} object(s)", added, objects); }
std::string infer_value(int value) { return fmt::format("CONSTRAINTINFER = {}", value); }
std::string not_an_object(std::string_view key) { return fmt::format("`{}` must be an object handle", key); }

}  // namespace brivok_engine::cmd::constraints::msg

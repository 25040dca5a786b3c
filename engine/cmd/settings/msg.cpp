/*
 * Formats the message and prompt texts of the settings commands, each function returning a new
 * string that keeps no reference to its string_view arguments.
 */
#include "engine/cmd/settings/msg.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

namespace brivok_engine::cmd::settings::msg {

std::string toggled(std::string_view name, bool on) { return fmt::format("<{} {}>", name, on ? "on" : "off"); }

std::string enter_value(std::string_view name) { return fmt::format("Enter new value for {}", name); }

std::string unknown_variable(std::string_view name) {
    return fmt::format("Unknown variable {}. Type SETVAR ? to list variables.", brivok_base::quote::text(name));
}

std::string read_only_value(std::string_view name, std::string_view value) {
    return fmt::format("{} = {} (read only)", name, value);
}

std::string isodraft(std::string_view plane, bool on) {
    // The plane is ignored when drafting is off: "Left" with false gives "<Isodraft off>", with
    // true "<Isodraft Left>".
    return on ? fmt::format("<Isodraft {}>", plane) : std::string("<Isodraft off>");
}

std::string isoplane(std::string_view plane) { return fmt::format("<Isoplane {}>", plane); }

}  // namespace brivok_engine::cmd::settings::msg

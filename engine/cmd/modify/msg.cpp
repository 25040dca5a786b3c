#include "engine/cmd/modify/msg.hpp"

#include <fmt/format.h>

namespace brivok_engine::cmd::modify::msg {

std::string ignore_not_list(std::string_view given) {
    return fmt::format("`ignore` must be a list of property names, got {}", given);
}

std::string unknown_property(std::string_view given) { return fmt::format("`ignore`: unknown property {}", given); }

}  // namespace brivok_engine::cmd::modify::msg

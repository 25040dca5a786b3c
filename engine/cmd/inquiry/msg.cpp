#include "engine/cmd/inquiry/msg.hpp"

#include <fmt/format.h>

namespace brivok_engine::cmd::inquiry::msg {

std::string must_be_string(std::string_view key) { return fmt::format("`{}` must be a string", key); }
std::string must_be_count(std::string_view key) { return fmt::format("`{}` must be a whole number, 0 or more", key); }

std::string space_words(std::string_view given) {
    return fmt::format("`space` must be current, model, all or a layout name, got {}", given);
}
std::string not_an_object_handle(std::string_view given) {
    return fmt::format("`object`: {} is not an object handle", given);
}

}  // namespace brivok_engine::cmd::inquiry::msg

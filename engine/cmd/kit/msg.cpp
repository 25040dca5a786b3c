#include "engine/cmd/kit/msg.hpp"

#include <fmt/format.h>

#include <limits>

namespace brivok_engine::cmd::kit::msg {

std::string unplaced(std::size_t count) {
    return fmt::format("{} object(s) of a kind kept as read left out: such objects cannot be moved or scaled", count);
}

std::string viewports_left_out(std::size_t count) {
    return fmt::format("{} viewport(s) left out: a viewport belongs to a layout's sheet", count);
}

std::string too_many_mline_styles(std::size_t limit) {
    return fmt::format("A drawing holds at most {} multiline styles.", limit);
}

std::string array_limit(std::uint64_t count, std::uint64_t limit) {
    return fmt::format(
        "The array would create {} objects; the limit is {} (MAXARRAY). Use fewer items or select fewer objects.",
        count, limit);
}

std::string required(std::string_view key, std::string_view what) { return fmt::format("`{}` ({}) is required", key, what); }
std::string required_bare(std::string_view key) { return fmt::format("`{}` is required", key); }

std::string must_be(std::string_view key, std::string_view rule) { return fmt::format("`{}` must be {}", key, rule); }

std::string one_of(std::string_view key, std::span<const std::string_view> words) {
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) list += i + 1 == words.size() ? " or " : ", ";
        fmt::format_to(std::back_inserter(list), "\"{}\"", words[i]);
    }
    return must_be(key, list);
}

std::string one_of_given(std::string_view key, std::span<const std::string_view> words, std::string_view given) {
    return fmt::format("{}, got {}", one_of(key, words), given);
}

std::string whole_number(std::string_view key, std::int64_t min, std::int64_t max) {
    if (max == std::numeric_limits<std::int64_t>::max()) {
        return fmt::format("`{}` must be a whole number, {} or more", key, min);
    }
    return fmt::format("`{}` must be a whole number from {} to {}", key, min, max);
}

std::string undeclared(std::string_view key, std::string_view shape, bool optional) {
    return fmt::format("parameter `{}` is read as {}{} but not declared so", key, shape, optional ? ", optional" : "");
}

std::string registered_twice(std::string_view id) { return fmt::format("command `{}` is registered twice", id); }

std::string not_registered(std::string_view id) { return fmt::format("command `{}` is listed but not registered", id); }

std::string total(std::size_t total) { return fmt::format("{} total", total); }

std::string found(std::size_t found, std::size_t total) { return fmt::format("{} found, {} total", found, total); }

}  // namespace brivok_engine::cmd::kit::msg

namespace brivok_engine::cmd::kit::msg {

std::string builtin_pattern_kept(std::string_view name) {
    return fmt::format("{} is a built-in pattern; the built-in definition is kept", name);
}

std::string pattern_store_full(std::size_t cap, std::string_view name) {
    return fmt::format("more than {} user patterns; {} not loaded", cap, name);
}

std::string not_a_listed_handle(std::string_view key, std::string_view given) {
    return fmt::format("`{}`: {} is not a handle", key, given);
}

}  // namespace brivok_engine::cmd::kit::msg

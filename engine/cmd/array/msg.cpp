/*
 * Builds the messages that carry a run-time value (a level count, a key name or an item count),
 * each by filling one format pattern.
 */
#include "engine/cmd/array/msg.hpp"

#include <fmt/format.h>

namespace brivok_engine::cmd::array::msg {

std::string too_deep(std::uint64_t levels) {
    return fmt::format("The objects nest block references too deeply to array (more than {} levels).", levels);
}

std::string at_most(std::string_view key) { return fmt::format("`{}` must be at most 1e12 in size", key); }

std::string path_done(std::uint64_t items) { return fmt::format("Type = Path  Associative = No ({} items)", items); }

}  // namespace brivok_engine::cmd::array::msg

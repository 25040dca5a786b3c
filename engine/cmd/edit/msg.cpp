/*
 * Builds the one edit message that needs a value filled in, the undo mode.
 */
#include "engine/cmd/edit/msg.hpp"

#include <fmt/format.h>

#include "engine/cmd/edit/clipboard_msg.hpp"

namespace brivok_engine::cmd::edit::msg {

std::string undo_needs_all(std::string_view mode) { return fmt::format("UNDO {} needs UNDO Control All.", mode); }

}  // namespace brivok_engine::cmd::edit::msg

#include "engine/cmd/edit/msg.hpp"

#include <fmt/format.h>

#include "engine/cmd/edit/clipboard_msg.hpp"

namespace brivok_engine::cmd::edit::msg {

std::string undo_needs_all(std::string_view mode) { return fmt::format("UNDO {} needs UNDO Control All.", mode); }

}  // namespace brivok_engine::cmd::edit::msg

namespace brivok_engine::cmd::clipboard::msg {

std::string viewports_left_out(std::size_t count) {
    return fmt::format("{} viewport(s) left out: a viewport belongs to a layout's sheet", count);
}

}  // namespace brivok_engine::cmd::clipboard::msg

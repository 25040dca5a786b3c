#include "engine/cmd/modify/pedit/msg.hpp"

#include <fmt/format.h>

namespace brivok_engine::cmd::modify2::pedit_msg {

std::string segments_added(std::size_t n) { return fmt::format("{} segments added to polyline", n); }

}  // namespace brivok_engine::cmd::modify2::pedit_msg

#include "engine/cmd/hatch/msg.hpp"

#include <fmt/format.h>

namespace brivok_engine::cmd::hatch::msg {

std::string too_many_points(std::size_t max) { return fmt::format("at most {} internal points in one run", max); }

std::string boundary_created(std::size_t count) { return fmt::format("BOUNDARY created {} polyline(s)", count); }

std::string regions_created(std::size_t count) { return fmt::format("{} Region(s) created.", count); }

}  // namespace brivok_engine::cmd::hatch::msg

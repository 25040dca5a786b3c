#include "engine/cmd/modify/splinedit/msg.hpp"

#include <fmt/format.h>

namespace brivok_engine::cmd::splinedit::msg {

std::string direction(std::string_view key) { return fmt::format("`{}` must be a direction [dx, dy]", key); }

std::string fit_minimum(std::size_t minimum) { return fmt::format("A spline needs at least {} fit points.", minimum); }

std::string periodic_minimum(std::size_t degree, std::size_t count) {
    return fmt::format("A closed spline of degree {} needs more than {} control points.", degree, count);
}

std::string control_minimum(std::size_t degree, std::size_t count) {
    return fmt::format("A spline of degree {} needs at least {} control points.", degree, count);
}

std::string order_range(std::size_t low, std::size_t high) {
    return fmt::format("Requires an order between {} and {}.", low, high);
}

std::string weight_prompt(std::string_view weight) { return fmt::format("Enter new weight (current = {})", weight); }

std::string joined(std::size_t n) { return fmt::format("{} object(s) joined into the spline", n); }

}  // namespace brivok_engine::cmd::splinedit::msg

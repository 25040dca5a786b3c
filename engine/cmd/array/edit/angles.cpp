#include "engine/cmd/array/edit/angles.hpp"

#include <algorithm>
#include <cmath>

#include "engine/cmd/array/msg.hpp"
#include "engine/cmd/kit/answers.hpp"

namespace brivok_engine::cmd::array::edit {

namespace {
constexpr double kEps = 1e-9;
}

std::expected<double, EngineError> fill_angle(double degrees) {
    const double a = std::abs(degrees);
    if (!(a >= kEps && a <= 360.0 + kEps)) return std::unexpected(kit::message(msg::kBadFill));
    return std::clamp(degrees, -360.0, 360.0);
}

std::expected<double, EngineError> fill_from_between(double between, std::uint64_t items) {
    if (!(std::abs(between) >= kEps)) return std::unexpected(kit::message(msg::kZeroAngle));
    const double n = static_cast<double>(std::max<std::uint64_t>(items, 1));
    if (std::abs(std::abs(between) * n - 360.0) < kEps) return std::copysign(360.0, between);
    const double fill = between * std::max(n - 1.0, 1.0);
    // A span that reaches a full turn puts the last item on the first one (a full-turn fill
    // would divide by the item count instead and change the step).
    if (std::abs(fill) >= 360.0 - kEps) return std::unexpected(kit::message(msg::kSpanTooWide));
    return fill;
}

}  // namespace brivok_engine::cmd::array::edit

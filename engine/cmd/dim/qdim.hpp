// QDIM's pieces: the layout modes, the points and circles gathered from the objects, the editing
// of those points and the planned dimensions, shared by the run function and the machine.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/command.hpp"
#include "engine/json_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::annotate::qdim {

using brivok_geom::Vec2;

enum class Mode : std::uint8_t { Continuous, Staggered, Baseline, Ordinate, Radius, Diameter };

// A mode by name or first letter, trimmed, ASCII case ignored.
std::optional<Mode> parse_mode(std::string_view text);

struct Circle {
    Vec2 center;
    double radius = 0.0;
};

// What the objects give: the dimension points in order, and every circle and circular arc met.
struct Harvest {
    std::vector<Vec2> points;
    std::vector<Circle> circles;
};

// The points and circles of the objects (looked up in model space, then the layouts; unknown
// handles skipped). Refused beyond 200000 points.
std::expected<Harvest, EngineError> geometry(const Session& session, const std::vector<Handle>& handles);

// Appends the first 100000 added points, then drops every point within `tolerance` of one of the
// first 100000 removal points (the order of the others kept).
void edit_points(std::vector<Vec2>& points, std::span<const Vec2> add, std::span<const Vec2> remove,
                 double tolerance);

// The dimensions of a mode (nothing added). `vertical` none: decided from `at`.
std::expected<std::vector<brivok_doc::entity::EntityKind>, EngineError> plan(
    const Session& session, std::vector<Vec2> points, const std::vector<Circle>& circles, Mode mode, Vec2 at,
    std::optional<bool> vertical, std::optional<Vec2> datum);


}  // namespace brivok_engine::cmd::annotate::qdim

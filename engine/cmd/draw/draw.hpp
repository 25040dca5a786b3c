// What the drawing commands' files share beyond their own headers: the row fields of every
// drawing command.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/handle.hpp"
#include "engine/cmd/kit/command.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::draw {

// Every drawing command needs a drawing and is one undo step.
inline constexpr kit::Defaults kRowDefaults{.enabled = &has_doc, .undo = true};

// DONUT's diameters in a drawing that has no DONUTID or DONUTOD yet.
inline constexpr double kDonutInside = 0.5;
inline constexpr double kDonutOutside = 1.0;

// POLYGON's side counts, and POLYSIDES: 4 in a drawing that has none yet (not clamped).
inline constexpr std::int64_t kPolygonMinSides = 3;
inline constexpr std::int64_t kPolygonMaxSides = 1024;
std::int64_t stored_sides(const Session& session);
std::expected<void, EngineError> store_sides(Session& session, std::int64_t sides);

}  // namespace brivok_engine::cmd::draw

namespace brivok_engine::cmd::draw2 {

// WIPEOUTFRAME's modes by name or number ("off", "on", "display", 0 to 2); none for others.
std::optional<std::int64_t> frame_mode(std::string_view text);
// REVCLOUDARCLEN, else 0.5 (15 in a metric drawing); at least 1e-6.
double default_arc_length(const Session& session);
// DIVIDE's and MEASURE's markers, each a point on the curve and the unit direction of travel
// there: points at the curve's height, or references to the named block turned to the curve
// when aligned.
using Marker = std::pair<brivok_geom::Vec2, brivok_geom::Vec2>;
std::expected<std::vector<Handle>, EngineError> place_markers(Session& session, const std::vector<Marker>& markers,
                                                              const std::optional<std::string>& block, bool align,
                                                              const brivok_doc::entity::EntityKind& curve,
                                                              Handle source);

}  // namespace brivok_engine::cmd::draw2

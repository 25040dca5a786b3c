// Duplicate and overlap removal, the engine of OVERKILL: among the objects of the current space it
// deletes exact repeats, merges collinear lines and arcs of one circle that cover or continue one
// another into the first of them, and drops superfluous polyline vertices. Survivors keep their
// handles, properties and draw-order places; nothing is ever created (an arc that closes the full
// turn becomes a circle in place).
//
// Objects are compared only within a group of equal common properties (less the ignored ones).
// Exact repeats are found by one signature text per object, in which lengths and coordinates are
// rounded to the tolerance and angles and other dimensionless numbers to an angular tolerance,
// while integers, flags and texts are compared exactly: two texts that differ in attachment or two
// splines that differ in degree are never repeats of each other, whatever the tolerance. Which
// objects a hatch or a dimension follows is left out, and an object is kept for a follower only
// while that follower stays, so a hatch copied in place with its boundary goes with it.
//
// The work is hashing and sorting, never a comparison of every pair.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "doc/entity_fwd.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::overkill {

// The common properties that may be left out of the comparison, in this order.
enum class Property : std::uint8_t { Color, Layer, Linetype, Ltscale, Lineweight, Thickness, Transparency, PlotStyle };
inline constexpr std::size_t kProperties = 8;

struct Opts {
    std::array<bool, kProperties> ignore{};
    double tolerance = 1e-6;  // drawing units, 0 to 1e6
    bool plines = true;
    bool partialOverlap = true;
    bool endToEnd = false;
    bool associativity = true;  // keep objects that dimensions follow
};

struct Counts {
    std::uint64_t duplicates = 0;   // exact repeats, and circles equal to a kept circle
    std::uint64_t overlapping = 0;  // lines and arcs covered by a kept line, arc or circle
    std::uint64_t segments = 0;     // polyline vertices removed
};

// Runs on the objects of the current space (only those whose handle is in `handles` when given),
// passing over objects on locked layers. The no-document error leaves everything as it was.
std::expected<Counts, EngineError> overkill(Session& session, const std::optional<std::vector<Handle>>& handles,
                                            const Opts& opts);

// The signature of an entity kind: its record as text with every length and coordinate rounded
// to `quantum` (none: exact) and every angle or dimensionless number to `angular`.
std::string signature(const brivok_doc::entity::EntityKind& kind, std::optional<double> quantum, double angular);

}  // namespace brivok_engine::cmd::overkill

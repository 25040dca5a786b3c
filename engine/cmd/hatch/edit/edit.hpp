// Editing hatches that are already drawn: their pattern, scale, angle, island style and origin,
// their link to the objects that bound them, closed polylines along their loops, and splitting a
// hatch whose loops enclose several separate areas into one hatch per area.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <vector>

#include "doc/entity/hatch.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::hatch::edit {

using brivok_doc::entity::HatchLoop;
using brivok_geom::Vec2;

// Caps of one call: target hatches, `boundary` handles, and loop searches when linking (each
// search may measure a whole space).
inline constexpr std::size_t kMaxTargets = 10'000;
inline constexpr std::size_t kMaxBoundary = 10'000;
inline constexpr std::size_t kSearchBudget = 2000;
// A hatch with more loops than this is not split (its nesting costs loops² × outline size).
inline constexpr std::size_t kMaxSeparateLoops = 2000;

// The handles, in order, whose entity (model space, then the layouts) is a hatch; the first
// `limit` of them.
std::vector<Handle> hatches(const brivok_doc::Drawing& drawing, std::span<const Handle> handles,
                            std::size_t limit = kMaxTargets);

// The loop as a closed outline, its arcs cut with a chord tolerance relative to the loop's size.
std::vector<Vec2> outline(const HatchLoop& loop);
// The loops grouped into areas: each piece is one loop at even nesting depth (outer set), then
// the loops at odd depth inside it (outer cleared), in the order the pieces start. Every loop
// goes to exactly one piece.
std::vector<std::vector<HatchLoop>> areas(std::span<const HatchLoop> loops);
// Splits the hatch into one hatch per area: it keeps the first, the others are added behind
// everything in its space; their handles, none when there is nothing to split.
std::expected<std::vector<Handle>, EngineError> separate(Session& session, Handle hatch);

// `hatchedit`: {"changed", "handles", "messages"}.
std::expected<Json, EngineError> run_hatchedit(Session& session, const Json& params);

}  // namespace brivok_engine::cmd::hatch::edit

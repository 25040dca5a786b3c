// The inquiry module: commands that ask a drawing questions without changing it. Here the two
// that other front ends read as data: the drawing summary (`drawing.inspect`, what the console's
// info mode prints and the MCP server's inspection tool returns) and the paged entity query
// (`entities`). Both work on the current space of the active document: the current layout's
// paper space, or model space when none is current.
//
// Every object they return keeps its keys in ascending byte order; a number that is not finite
// is written as null.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/entity_names.hpp"
#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"
#include "engine/snap/viewport_point.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::inquiry {

using brivok_geom::Vec2;

// The row fields the inquiry commands share.
inline constexpr kit::Defaults kRowDefaults{.enabled = &has_doc};

// {entities?: bool, limit?: n} -> the drawing summary: blocks, counts, currentLayer, dimStyles,
// dirty, entities (the first `limit` entities of the current space, 200 by default; left out
// with "entities": false), entityCount, extents, layers, layouts, linetypes, path, selection,
// space, textStyles, title, undo (the newest 20 labels, newest first), view. One pass over the
// current space gives the counts and the extents.
inline constexpr std::uint64_t kSummaryLimit = 200;
std::expected<Json, EngineError> run_inspect(Session& session, bool entities = true,
                                             std::uint64_t limit = kSummaryLimit);

// {type?, layer?, window?, crossing?, limit?, offset?} -> {count, entities, offset, returned}:
// the entities of the current space that pass the kind, layer and window filters (cheapest
// first), in drawing order; one page of them as summaries, with the number of all matches.
std::expected<Json, EngineError> run_entities(Session& session, const Json& params);

// The summary of one entity: color, geometry (the kind's JSON object), handle, layer,
// transparency (a percentage, "ByLayer" or "ByBlock"), type (the kind's display name).
Json entity_summary(const brivok_doc::entity::Entity& entity);

// The DXF entity name of a kind (engine/cmd/kit/entity_names.hpp).
using kit::dxf_name;

// ---- measuring ----
// Reports are planar (Z is always the formatted zero); distances follow the drawing's LUNITS
// and LUPREC, areas too (written as lengths are), angles its AUNITS and AUPREC.

// The two report lines of a distance from p1 to p2.
std::string dist_text(const Session& session, Vec2 p1, Vec2 p2);
// The model points of picks made through a viewport, when every entry was found through the
// viewport of the first; none otherwise and for an empty list.
std::optional<std::vector<Vec2>> model_points(const std::vector<std::optional<snap::ViewportPoint>>& entries);

struct Measure {
    double area = 0.0;
    double perimeter = 0.0;
};
// The outline through the points, closed back to the first; |signed area|, so order is free.
Measure area_of(const std::vector<Vec2>& points);
// "Area = A, Perimeter = P"
std::string area_text(const Session& session, Measure m);
// A circle, full ellipse, lightweight polyline (taken as closed), hatch or region of model space
// or a layout; anything else fails with "object has no area".
std::expected<Measure, EngineError> object_area(const Session& session, Handle handle);

// ---- reports ----

// The listing of one entity of model space or a layout; empty when there is none.
std::string list_text(const Session& session, Handle handle);

}  // namespace brivok_engine::cmd::inquiry

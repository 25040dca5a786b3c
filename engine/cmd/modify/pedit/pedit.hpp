// PEDIT: editing 2D polylines. One option applies to each target polyline (`pedit_apply`, with
// the option's values in a `PeditRequest`); lines and arcs are turned into polylines on the way.
// The options: close, open, join (lines, arcs and open polylines grown onto the ends), width, fit
// (a biarc curve through the vertices), spline (points on a cubic B-spline over the vertices),
// decurve, reverse, ltypegen and vertex (editing one vertex or a stretch of them). The typed face
// (`PeditM`) fills the same request and calls `pedit_apply`, except for conversion, join, break,
// the decurve restore and its own undo.
//
// Every write refuses an object on a locked layer, and an option that changes nothing leaves the
// entity untouched (no empty undo step).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/entity/polylines.hpp"
#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"
#include "geom/polyline.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::modify2 {

using brivok_doc::entity::LwPolyline;
using brivok_geom::PolyVertex;
using brivok_geom::Vec2;

// The command id the refusals of the pedit sources name.
inline constexpr std::string_view kPeditId = "pedit";

// The most vertices an insertion may leave and a spline fit aims at.
inline constexpr std::size_t kMaxPolylineVertices = 20000;

// One fit tangent: the vertex it belongs to and its direction (of any length but zero).
struct PeditTangent {
    std::uint64_t index = 0;
    Vec2 direction;
};

// The values one option takes; those of other options are left as they are.
struct PeditRequest {
    // A full word or its letter, lower case ("close", "c").
    std::string option;
    // False: a line or arc is refused rather than turned into a polyline.
    bool convert = true;
    // width: the new width of every segment (>= 0).
    double width = 0;
    // fit
    std::vector<PeditTangent> tangents;
    // ltypegen: none turns the flag over.
    std::optional<bool> linetype_on;
    // join: the objects to grow onto the ends, and the gap allowed.
    std::vector<Handle> others;
    double fuzz = 0;
    // vertex: the vertex, the action ("move" ... "regen"), the second vertex of straighten and
    // break (none: the first), the point of move and insert (refused when missing there), the
    // widths of width (negative ones taken as 0; no end: the start).
    std::uint64_t index = 0;
    std::string action = "move";
    std::optional<std::uint64_t> index2;
    std::optional<Vec2> to;
    double start_width = 0;
    std::optional<double> end_width;
};

// What one option did to one object: join counts what it absorbed, the vertex action break
// gives the pieces (the object's own handle first).
struct PeditResult {
    explicit PeditResult(Handle h) : handle(h) {}
    Handle handle;
    std::optional<std::size_t> joined;
    std::optional<std::vector<Handle>> pieces;
};

// One option on one object.
std::expected<PeditResult, EngineError> pedit_apply(Session& session, Handle handle, const PeditRequest& request);
// A polyline's own record, or a level line's (two vertices) or an arc's (start with its bulge, end) as
// an open polyline; none for other kinds.
std::optional<LwPolyline> as_lwpoly(const brivok_doc::entity::EntityKind& kind);

// The biarc fit through the vertices: two arcs per span meeting at a junction, leaving each
// vertex along its tangent (`tangents[i]` when given, else the direction from the previous to the
// next vertex; an open end mirrors its neighbour's across the end chord). Every input vertex
// stays, at an even index; the width taper of a span happens along its first arc. Fewer than
// three vertices are returned as they are.
std::vector<PolyVertex> fit_vertices(const std::vector<PolyVertex>& vertices, bool closed,
                                     std::span<const std::optional<Vec2>> tangents);
// Points on the cubic B-spline whose control frame is the vertex list (periodic when closed,
// clamped when open), `segments` per span, cut back so that a result stays near 20000 vertices;
// straight, without widths. Up to two vertices are returned as they are.
std::vector<PolyVertex> spline_vertices(const std::vector<PolyVertex>& vertices, bool closed, std::size_t segments);
// SPLINESEGS held to 1..64 (8 when unset).
std::size_t spline_segments(const Session& session);

// Grows the open polyline (or line or arc, converted) of `target` with the lines, arcs and open
// polylines of `others` whose ends meet its ends within max(fuzz, 1e-6), erasing what it
// absorbed; objects on locked layers are left alone. Gives the number joined (nothing is written
// when it is 0). Refusals: "Select a polyline.", "Cannot join to a closed polyline.".
std::expected<std::size_t, EngineError> pedit_join(Session& session, Handle target, std::span<const Handle> others,
                                                   double fuzz);

MachineResult pedit_machine(Session& session);

namespace pedit_vertex {

// The "tangents" parameter as one optional unit direction per vertex (n entries).
std::expected<std::vector<std::optional<Vec2>>, EngineError> tangent_param(const Json& params, std::size_t n);
// The tangents of a "tangents" value as given (null: none), each with its index and direction;
// the checks against the polyline are `tangent_directions`' (tangents.cpp, the one reader of it).
std::expected<std::vector<PeditTangent>, EngineError> tangent_list(const Json* value);
// One optional unit direction per vertex (n entries); a zero direction or an index beyond the
// vertices is refused.
std::expected<std::vector<std::optional<Vec2>>, EngineError> tangent_directions(std::span<const PeditTangent> tangents,
                                                                                std::size_t n);
// Removes the vertices strictly between the two indices (in index order, never across the
// closing segment) and straightens the segment at the lower one.
std::expected<void, EngineError> straighten(LwPolyline& poly, std::size_t a, std::size_t b);
// Cuts the stretch between the two vertices out of the polyline of `handle` (a closed one opens
// there): the first piece keeps the handle, further pieces are new entities with its properties
// in its space. Gives the handles, the polyline's first.
std::expected<std::vector<Handle>, EngineError> break_poly(Session& session, Handle handle, const LwPolyline& poly,
                                                           std::size_t a, std::size_t b);
// The vertex option on the working polyline: changes it (the caller writes it), or, for break,
// writes the drawing and gives the pieces.
std::expected<std::optional<std::vector<Handle>>, EngineError> apply(Session& session, Handle handle, LwPolyline& poly,
                                                                     const PeditRequest& request);

}  // namespace pedit_vertex

}  // namespace brivok_engine::cmd::modify2

// SPLINEDIT: edits of one spline. The whole-curve and fit-data edits (close, open, reverse,
// refit, purge, conversion to a polyline, moving, adding, deleting and kinking fit points, end
// tangents, fit tolerance, join) and the control-point edits (add, move, delete, weight, order)
// each take a copy of the spline and give a new one or a refusal; only the join writes the
// drawing. The command (run.cpp) picks the edit by its option and writes the result back into the
// same entity (`splinedit_apply`); the typed face (`splinedit_machine`) fills the same request
// and calls it for every edit but the join.
//
// Fit points closer than 1e-12 form a kink (a corner of the fitted curve); the fit-point edits
// keep such a pair together. Fit and control indices count from 0; control indices count the
// distinct control points (a closed curve's repeated points are copies of the first ones).
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/entity/polylines.hpp"
#include "engine/cmd/kit/absorbed.hpp"
#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"
#include "geom/spline.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::splinedit {

using brivok_geom::Spline;
using brivok_geom::Vec2;

// The command id refusals name.
inline constexpr std::string_view kId = "splinedit";
// A refusal worded as the prompts show it: the text alone.
EngineError refuse(std::string_view text);

// The most fit points a refit takes; adding and kinking stop short of it.
inline constexpr std::size_t kMaxFitPoints = 20000;

// The index of the nearest point (the first of equals); none for an empty list.
std::optional<std::size_t> nearest(std::span<const Vec2> points, Vec2 p);

// ---- whole-curve and fit-data edits ----

Spline spline_close(const Spline& s);
Spline spline_open(const Spline& s);
Spline spline_reverse(const Spline& s);
// Through `points` when given, else through the spline's own fit points (2 to 20000 of them).
std::expected<Spline, EngineError> refit(const Spline& s, const std::optional<std::vector<Vec2>>& points);
Spline purge(const Spline& s);
// precision (1..99) × the control count segments at even parameter steps, at most 20000.
brivok_doc::entity::LwPolyline spline_to_poly(const Spline& s, std::size_t precision);
std::expected<Spline, EngineError> move_fit(const Spline& s, std::size_t index, Vec2 to);
std::expected<Spline, EngineError> add_fit(const Spline& s, std::size_t index, Vec2 at, bool before);
std::expected<Spline, EngineError> delete_fit(const Spline& s, std::size_t index);
std::expected<Spline, EngineError> kink(const Spline& s, Vec2 pick);
std::expected<Spline, EngineError> tangents(const Spline& s, std::optional<Vec2> start, std::optional<Vec2> end);
std::expected<Spline, EngineError> tolerance(const Spline& s, double tol);
// Joins the handles' curves onto the spline (`curve_edits::join_curves`, the spline first) and
// gives every object the join consumed as it stood, for putting them back.
std::expected<curves::Absorbed, EngineError> join(
    Session& session, Handle spline, bool closed, std::span<const Handle> handles);

// ---- control-point edits ----

std::size_t distinct(const Spline& s);
std::vector<std::size_t> copies(const Spline& s, std::size_t index);
std::expected<Spline, EngineError> add_control(const Spline& s, Vec2 pick);
std::expected<Spline, EngineError> move_control(const Spline& s, std::size_t index, Vec2 to);
std::expected<Spline, EngineError> delete_control(const Spline& s, std::size_t index);
std::expected<Spline, EngineError> set_weight(const Spline& s, std::size_t index, double weight);
std::expected<Spline, EngineError> elevate(const Spline& s, std::size_t order);

// ---- the command ----

// The values of one edit but the join, as the command reads them or the machine sets them; those
// other edits take are left as they are.
struct SplineditRequest {
    // The edit's name, lower case ("close", "fitadd", ...).
    std::string option;
    // refit: the points to fit through; none: the spline's own fit points.
    std::optional<std::vector<Vec2>> fit;
    // The fit or control point of move, fitmove, fitadd, fitdelete, vertexmove, vertexdelete and
    // weight; where it goes (move, fitmove, fitadd, vertexmove); fitadd before it, not after.
    std::size_t index = 0;
    Vec2 to;
    bool before = false;
    // The pick of kink and vertexadd.
    Vec2 at;
    // tangents: unit directions; none: the default at that end.
    std::optional<Vec2> start;
    std::optional<Vec2> end;
    double tolerance = 0;
    double weight = 0;
    // elevate: the new order.
    std::size_t order = 0;
    // polyline: segments per control point, 1..99.
    std::size_t precision = 10;
};

// The edit on the spline of `handle`, written back into the same entity when it changed
// anything. Refused: a missing object, one on a locked layer, one that is no spline, an unknown
// edit, and the edit's own refusals.
std::expected<void, EngineError> splinedit_apply(Session& session, Handle handle, const SplineditRequest& request);

MachineResult splinedit_machine(Session& session);

}  // namespace brivok_engine::cmd::splinedit

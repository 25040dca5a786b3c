// What the constraint commands share: reading kind names and point hints, finding the geometric
// references of a constraint from objects and hints, adding a constraint to the active drawing
// when the solver accepts it, and the answer of one constraint.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "constraints/params.hpp"
#include "doc/constraint.hpp"
#include "doc/drawing_fwd.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {
struct Entity;
}

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::constraints {

using brivok_doc::constraint::Constraint;
using brivok_doc::constraint::ConstraintKind;
using brivok_doc::constraint::GeomRef;
using brivok_doc::constraint::Sub;
using brivok_geom::Vec2;

// What part of an object to use: nothing said, a sub-reference, or a point near the part.
using Hint = std::variant<std::monostate, Sub, Vec2>;

enum class Want : std::uint8_t { Point, Line, LineOrEllipse, Curve, Object, PointOrObject };

// The geometric kind a name gives: trimmed, leading lower-case "gc" prefixes removed, ASCII case
// ignored.
std::optional<ConstraintKind> kind_from_name(std::string_view text);

// Whether constraints may refer to the object: lines, points, circles, arcs, ellipses,
// polylines, splines and block references.
bool constrainable(const brivok_doc::entity::Entity& e);

// The named points of one object, in order (line: start, end, mid; circle: centre; arc: start,
// end, mid, centre; polyline: its vertices; ellipse, spline, block reference: the model's).
std::vector<std::pair<Sub, Vec2>> object_points(const brivok_doc::Drawing& drawing, Handle h,
                                                const brivok_doc::entity::Entity& e);
// The straight parts of a line or a polyline (bulges count as chords).
std::vector<std::tuple<Sub, Vec2, Vec2>> line_parts(const brivok_doc::entity::Entity& e);
// The nearest pair of named points (mid points left out), one on each object.
std::optional<std::pair<GeomRef, GeomRef>> closest_points(const brivok_doc::Drawing& drawing, Handle a, Handle b);

// One reference of an object for what the constraint wants; a refusal is the text users see.
std::expected<GeomRef, std::string> resolve(const brivok_doc::Drawing& drawing, Handle h, const Hint& hint, Want want,
                                            double tolerance);
// The references of a constraint of this kind from (object, hint) pairs in the active drawing.
std::expected<std::vector<GeomRef>, std::string> build_refs(const Session& session, ConstraintKind kind,
                                                            const std::vector<std::pair<Handle, Hint>>& picks);

// Adds the constraint to a copy of the active drawing, which replaces it when the solver accepts;
// the first referenced object is held, the others may move. The new id.
std::expected<std::uint32_t, EngineError> add_constraint(Session& session, Constraint c);

// Makes the drawing the active document's.
std::expected<void, EngineError> adopt(Session& session, std::shared_ptr<brivok_doc::Drawing> drawing);

// The first row of the parameter table after a change that has an error the table before the
// change did not have (by name).
std::optional<brivok_constraints::ParamRow> newly_broken(const brivok_doc::Drawing& before,
                                                         const brivok_doc::Drawing& after);
// The first of the removed names the expression refers to, else the first removed name.
std::string used_name(const std::vector<std::string>& removed, const std::string& expression);

// {"id", "type", "refs"} of the constraint with this id ({"id"} alone when there is none), with
// "name", "expr" and "value" for a dimensional one, as the members of a command's answer.
void set_constraint(kit::Answer& answer, const brivok_doc::Drawing& drawing, std::uint32_t id);
// The hint of a "p1", "p2" or "p3" value as given (null: none); refusals name the command `id`.
std::expected<Hint, EngineError> hint_value(std::string_view id, std::string_view key, const Json* value);

// The pick tolerance of the constraint commands in drawing units.
double pick_tolerance(const Session& session);

}  // namespace brivok_engine::cmd::constraints

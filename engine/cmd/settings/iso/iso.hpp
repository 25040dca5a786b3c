// Isometric drafting: the ISODRAFT and ISOPLANE commands over the session's isodraft and
// isoplane settings, and the isocircle (an ellipse standing for a circle on the current
// isometric plane) that ELLIPSE draws from JSON and at its Isocircle option.
#pragma once

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "doc/entity/curves.hpp"
#include "engine/command.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"
#include "engine/json_fwd.hpp"
#include "engine/settings.hpp"

namespace brivok_engine::cmd::settings::iso {

// "Left", "Top", "Right".
std::string_view display_name(IsoPlane plane);
// The plane after this one: left, top, right, left.
IsoPlane next(IsoPlane plane);

// The "plane" parameter: absent (no object, no "plane", or not a string), orthographic (a
// beginning of "orthographic"), a plane, or unreadable.
struct PlaneParam {
    enum class Kind { Absent, Orthographic, Plane, Unreadable };
    Kind kind = Kind::Absent;
    IsoPlane plane = IsoPlane::Left;
};
PlaneParam plane_param(const Json& params);

// {"on", "plane", "snapstyl", "snapisopair", "message"}.
Json report(bool isodraft, IsoPlane plane);
// {on?: bool, plane?: "left"|"top"|"right"|"orthographic"} (neither: toggle).
std::expected<Json, EngineError> run_isodraft(Session& session, const Json& params);
// {plane?: "left"|"top"|"right"} (none: the next plane).
std::expected<Json, EngineError> run_isoplane(Session& session, const Json& params);
MachineResult isodraft_machine(Session& session);
MachineResult isoplane_machine(Session& session);

// An isocircle: a full ellipse (parameters 0 to 2π) whose major axis runs along the plane's
// isocircle direction with half-length r·√(3/2), minor to major ratio 1/√3.
using Ellipse = brivok_doc::entity::Ellipse;
Ellipse isocircle(IsoPlane plane, Vec2 center, double radius);

// {"isocircle": {center, radius | diameter, plane?}} -> {"handle", "plane"}; the ELLIPSE
// command's isocircle form, refused as invalid parameters of `ellipse`.
std::expected<Json, EngineError> run_isocircle(Session& session, const Json& params);

// The ELLIPSE machine's Isocircle option: a centre, then a radius (or, after Diameter, a
// diameter) picked along the current plane's axes or typed. Reset when the option is chosen.
struct IsoCircle {
    std::optional<Vec2> center;
    bool diameter = false;

    Prompt prompt() const;
    // The isocircle once it is known, nothing yet, or "Requires a distance.".
    std::expected<std::optional<Ellipse>, EngineError> input(const Session& session, const Input& in);
    // The isocircle through the cursor, once the centre is known.
    std::optional<Ellipse> preview(const Session& session, Vec2 cursor) const;
};

}  // namespace brivok_engine::cmd::settings::iso

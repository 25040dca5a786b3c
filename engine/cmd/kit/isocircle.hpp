// The isometric planes as commands name them, and the isocircle (an ellipse standing for a
// circle on an isometric plane) that ELLIPSE draws from JSON and at its Isocircle option, with
// the "plane" reader ISODRAFT and ISOPLANE share.
#pragma once

#include <expected>
#include <optional>
#include <string_view>

#include "doc/entity/curves.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"
#include "engine/json_fwd.hpp"
#include "engine/settings.hpp"

namespace brivok_engine::cmd::kit::iso {

// "Left", "Top", "Right".
std::string_view display_name(IsoPlane plane);

// The "plane" parameter: absent, orthographic (a beginning of "orthographic"), a plane, or
// unreadable.
struct PlaneParam {
    enum class Kind { Absent, Orthographic, Plane, Unreadable };
    Kind kind = Kind::Absent;
    IsoPlane plane = IsoPlane::Left;
};
// A plane's text, trimmed and without regard to case.
PlaneParam plane_word(std::string_view text);
// The "plane" member of an object: absent too when it is no string.
PlaneParam plane_param(const Json& params);

// An isocircle: a full ellipse (parameters 0 to 2π) whose major axis runs along the plane's
// isocircle direction with half-length r·√(3/2), minor to major ratio 1/√3.
using Ellipse = brivok_doc::entity::Ellipse;
Ellipse isocircle(IsoPlane plane, Vec2 center, double radius);

// {"isocircle": {center, radius | diameter, plane?}} -> {"handle", "plane"}; the ELLIPSE
// command's isocircle form, refused as invalid parameters of `ellipse`.
std::expected<Json, EngineError> run_isocircle(Session& session, const Json& params);
// The same from a command's parameters, whose schema declares `isocircle` as a value.
std::expected<Answer, EngineError> run_isocircle(Session& session, const Params& params);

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

}  // namespace brivok_engine::cmd::kit::iso

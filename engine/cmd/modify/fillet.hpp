// FILLET and CHAMFER: rounding or bevelling the corner between two picked objects, or every corner
// of a 2D polyline.
//
// The corner operation `modify::fillet_corner` tries the polyline cases first (two segments of one
// polyline, or an end segment of an open polyline and a line), then two lines, then hands any
// pair with an arc, circle, ellipse or spline to `modify2::fillet_curves`. Every check runs before
// anything is written, so a refusal leaves the drawing as it was. None of these record an undo
// step: the command does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "engine/doc_fwd.hpp"
#include "engine/command.hpp"
#include "engine/error.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::modify {

using brivok_geom::Vec2;

// How far from a corner an arc of radius r touches legs along the unit vectors u and w:
// r / tan(theta / 2), theta the angle between them, from their dot and cross products rather
// than through the angle, so that the setback at a right angle is r itself and not r + 4e-16.
double fillet_setback(Vec2 u, Vec2 w, double r);

// The size of a chamfer: two distances (along the first leg, along the second), or a length on
// the first leg and the angle (radians) between the first leg and the chamfer line.
struct ChamferCut {
    enum class Form : std::uint8_t { Distances, LengthAngle };
    Form form = Form::Distances;
    double a = 0.0;  // d1, or the length
    double b = 0.0;  // d2, or the angle

    static ChamferCut distances_of(double d1, double d2) { return {Form::Distances, d1, d2}; }
    static ChamferCut length_angle(double length, double angle) { return {Form::LengthAngle, length, angle}; }

    // The two cut distances at a corner whose legs (unit directions from the corner toward the
    // kept parts) are u1 and u2. Distances pass unchecked; a length and angle give (L, d) with d
    // from the law of sines, refused with "The chamfer angle does not fit this corner." when the
    // corner angle plus the chamfer angle leave no triangle.
    std::expected<std::pair<double, double>, EngineError> distances(Vec2 u1, Vec2 u2) const;
};

// The chamfer size of the drawing's settings: CHAMFERC and CHAMFERD when CHAMMODE reads as the
// integer 1, else CHAMFERA and CHAMFERB (a missing or unreadable value is 0).
std::expected<ChamferCut, EngineError> chamfer_cut(const Session& session);

// Rounds (radius > 0), closes sharp (radius 0) or, given a chamfer size, bevels the corner between
// two picked objects; the pick points choose the kept parts. With trim off the objects stay as
// they were and only the new piece is added. Gives the new arc or line (or, in the polyline
// cases, what those give), none when nothing was created.
std::expected<std::optional<Handle>, EngineError> fillet_corner(Session& session, Handle h1, Vec2 p1, Handle h2,
                                                                Vec2 p2, double radius,
                                                                const std::optional<ChamferCut>& chamfer, bool trim);

// Bevels every qualifying corner of a 2D polyline (both neighbouring segments straight, the path
// turning there, both cuts fitting their segments); gives the number of corners cut. The
// polyline is written only when a corner was cut.
std::expected<std::size_t, EngineError> chamfer_polyline(Session& session, Handle handle, const ChamferCut& size);

// The typed faces of FILLET and CHAMFER: one machine (fillet_machine.cpp) for both rows.
MachineResult fillet_machine(Session& session);
MachineResult chamfer_machine(Session& session);

}  // namespace brivok_engine::cmd::modify

namespace brivok_engine::cmd::modify2 {

using brivok_geom::Vec2;

// Rounds every qualifying corner of a 2D polyline with one radius; gives the number of corners.
// The polyline is written only when a corner was rounded.
std::expected<std::size_t, EngineError> fillet_polyline(Session& session, Handle handle, double radius);

// The fillet of two objects of which at least one is an arc, circle, ellipse or spline (lines may
// take part): both are trimmed or extended to their tangent points on the side of the picks
// (circles, full ellipses and closed splines stay whole) and the fillet arc is added to the first
// object's space. Gives the arc, none for a zero radius.
std::expected<std::optional<Handle>, EngineError> fillet_curves(Session& session, Handle h1, Vec2 p1, Handle h2,
                                                                Vec2 p2, double radius);

namespace fillet_pline {

// What the polyline cases of a corner did.
struct Outcome {
    enum class Kind : std::uint8_t {
        NotPolyline,  // neither object is a 2D polyline: nothing checked beyond fetching, nothing changed
        Nothing,      // trimming off and the corner piece has no length
        Made,         // `handle`: the changed polyline, or the separate corner piece
    };
    Kind kind = Kind::NotPolyline;
    Handle handle;
};

// One corner that involves a 2D polyline: two segments of one polyline (adjacent, or with one
// segment between them, which goes), or an end segment of an open polyline and a line (which is
// absorbed into the polyline when trimming). Chamfers when `chamfer` is given.
std::expected<Outcome, EngineError> fillet_pline(Session& session, Handle h1, Vec2 p1, Handle h2, Vec2 p2,
                                                 double radius, const std::optional<modify::ChamferCut>& chamfer,
                                                 bool trim);

}  // namespace fillet_pline

}  // namespace brivok_engine::cmd::modify2

// PLINE: one 2D polyline of straight and arc segments with widths.
//
// The typed face draws as it goes: the polyline enters the drawing at its second vertex and is
// rewritten in place, keeping its handle, after every change; an Undo back to one vertex takes
// it out again, and the next point adds it anew. The session records the whole run as one undo
// step. The multi-step segment options (included angle, centre, direction, radius, second point
// and length) run in `PlineAsk`, a small value the machine holds while an option is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/cmd/kit/params.hpp"
#include "engine/interactive.hpp"
#include "engine/json_fwd.hpp"
#include "geom/curve.hpp"
#include "geom/polyline.hpp"

namespace brivok_engine::cmd::draw {

using brivok_geom::PolyVertex;

// One vertex element of the JSON face: a point, or {"p": point, "bulge", "startWidth",
// "endWidth"} whose numbers count only when finite (else 0). None for anything else.
std::optional<PolyVertex> vertex_value(const Json& value);
// The vertices of PLINE's call ("vertices", else "points"), each element read by vertex_value;
// an element that is none is refused by its index, a width below 0 by its key. A key that holds
// no array gives no vertices.
std::expected<std::vector<PolyVertex>, EngineError> pline_vertices(const kit::Params& p);

// A polyline segment leaving the last vertex: the bulge it puts on that vertex, and its end.
struct PlineSegment {
    double bulge = 0.0;
    Vec2 end;
    friend bool operator==(const PlineSegment&, const PlineSegment&) = default;
};

// The arc as a segment leaving l: run forwards when it starts at l, backwards when it ends
// there (within max(radius, 1) × 1e-6); none otherwise and for a full circle.
std::optional<PlineSegment> arc_segment(Vec2 l, const brivok_geom::curve::Arc& arc);

// The open segment option: its step, and up to two values carried from earlier answers.
struct PlineAsk {
    enum class State : std::uint8_t {
        Angle,           // included angle
        AngleEnd,        // a: end point, or CEnter / Radius
        AngleCenter,     // a: centre
        AngleRadius,     // a: radius
        AngleRadiusDir,  // a, r: chord direction (Enter: the tangent turned by a / 2)
        Center,          // centre
        CenterEnd,       // c: end point, or Angle / Length
        CenterAngle,     // c: included angle
        CenterLength,    // c: chord length (negative: the larger arc)
        Direction,       // start direction
        DirectionEnd,    // d: end point
        Radius,          // radius (negative: the larger arc)
        RadiusEnd,       // r: end point, or Angle
        RadiusAngle,     // r: included angle
        Second,          // second point on the arc
        SecondEnd,       // q: end point
        Length,          // length of a line along the tangent
    };
    struct Leave {
        friend bool operator==(const Leave&, const Leave&) = default;
    };
    // What one input leads to: the next step, a finished segment, or leaving without one.
    using Outcome = std::variant<PlineAsk, PlineSegment, Leave>;

    State state = State::Angle;
    Vec2 carried;  // a and r, the centre, the direction or the second point, by state

    // One input, given the last vertex l and the end tangent t there. A refusal keeps the step.
    std::expected<Outcome, EngineError> input(const Session& session, const Input& in, Vec2 l, Vec2 t) const;
    Prompt prompt(Vec2 l, Vec2 t, const Session& session) const;
    // The segment a point given now would make, for the preview and the end-point steps.
    std::optional<PlineSegment> segment_at(Vec2 l, Vec2 t, Vec2 cursor) const;

    friend bool operator==(const PlineAsk&, const PlineAsk&) = default;
};

class PlineM final : public Interactive {
public:
    std::string name() const override { return "PLINE"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    void preview(const Session& session, Vec2 cursor,
                 std::vector<brivok_doc::entity::EntityKind>& out) const override;

    // The bulge of the arc that leaves the last vertex along the end tangent and ends at p; none
    // when no drawable arc does (p straight back along the tangent: curves::tangent_arc_bulge).
    static std::optional<double> tangent_bulge(const std::vector<PolyVertex>& vertices, Vec2 p);
    // The direction of travel at the end of the vertex list: (1, 0) after one vertex.
    static Vec2 end_tangent(const std::vector<PolyVertex>& vertices);

    const std::vector<PolyVertex>& vertices() const { return vertices_; }
    std::optional<Handle> handle() const { return handle_; }

private:
    StepResult step(Session& session, const Input& in);
    StepResult keyword(Session& session, const std::string& k);
    // Writes the vertex list into the drawing (see the header note); the first `kept` vertices
    // are as the last write left them. A change at the end is checked and written alone, so that
    // a vertex added costs the same however long the polyline is.
    std::expected<void, EngineError> sync(Session& session, bool closed, std::size_t kept);
    std::expected<void, EngineError> write_tail(Session& session, bool closed, std::size_t kept);
    bool writes_only_checked() const override { return true; }
    // Gives the segment leaving the last vertex the current widths, which the next segment then
    // starts from.
    void apply_widths();

    std::optional<Handle> handle_;
    // What the drawing holds under handle_: its vertex count and closed flag, and the width of
    // every segment when they share one (stored as the constant width), else none.
    std::size_t stored_ = 0;
    bool stored_closed_ = false;
    std::optional<double> stored_width_;
    std::optional<PlineAsk> option_;
    std::vector<PolyVertex> vertices_;
    double start_width_ = 0.0;
    double end_width_ = 0.0;
    bool arc_mode_ = false;
    bool half_width_ = false;
    std::uint8_t width_stage_ = 0;  // 1 asking the starting width, 2 the ending width
};

}  // namespace brivok_engine::cmd::draw

// The measuring commands radius.measure (the radius and diameter of an arc or circle) and
// angle.measure (the angle between two arms: three points or two lines). They read the active
// drawing and change nothing.
#include <cmath>
#include <optional>
#include <string>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/shown_units.hpp"
#include "engine/cmd/utility/msg.hpp"
#include "engine/cmd/utility/utility.hpp"
#include "engine/session.hpp"
#include "geom/intersect.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::utility {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::Vec2;

constexpr double kDeg = 57.29577951308232;

using Type = ent::EntityKind::Type;

// The line entity with the handle, looked up in model space first, then in the layouts.
std::optional<ent::Line> line_of(const brivok_doc::Drawing& d, Handle h) {
    const auto e = d.entity(h);
    const ent::Line* line = e ? e->kind.get_if<Type::Line>() : nullptr;
    return line ? std::optional<ent::Line>(*line) : std::nullopt;
}

// The handle under "h1" or "h2"; none when absent or not a hexadecimal handle text, which the
// angle refuses with its forms.
std::optional<Handle> measure_hex(const kit::Params& p, std::string_view key) {
    auto text = p.opt_text(key);
    if (!text || !*text) return std::nullopt;
    return Handle::parse_hex(**text);
}

constexpr kit::Param kRadiusParams[] = {kit::handles()};

// {handle} | {handles} | the selection -> {diameter, message, radius} of the first object, an arc
// or a circle.
std::expected<kit::Answer, EngineError> run_radius_measure(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    if (handles->empty()) return std::unexpected(p.bad(msg::kHandleRequired));
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    const auto e = (*d)->entity(handles->front());
    std::optional<double> r;
    if (e) {
        if (const auto* c = e->kind.get_if<Type::Circle>()) r = c->radius;
        if (const auto* a = e->kind.get_if<Type::Arc>()) r = a->radius;
    }
    if (!r) return std::unexpected(p.bad(msg::kArcOrCircle));
    kit::Answer a = kit::Answer::object();
    a.set("diameter", 2.0 * *r)
        .set("message", msg::radius(kit::shown_distance(session, *r), kit::shown_distance(session, 2.0 * *r)))
        .set("radius", *r);
    return a;
}

constexpr kit::Param kAngleParams[] = {
    kit::point("vertex"), kit::point("p1"), kit::point("p2"), kit::text("h1"), kit::text("h2"),
};

// {vertex, p1, p2} | {h1, h2} (two lines) -> {angle (degrees, [0, 180]), message}.
std::expected<kit::Answer, EngineError> run_angle_measure(Session& session, const kit::Params& p) {
    const auto refuse = [&p](std::string_view text) { return std::unexpected(p.bad(text)); };
    Vec2 vertex;
    Vec2 arm1;
    Vec2 arm2;
    auto v = p.opt_point("vertex");
    if (!v) return std::unexpected(v.error());
    auto p1 = p.opt_point("p1");
    if (!p1) return std::unexpected(p1.error());
    auto p2 = p.opt_point("p2");
    if (!p2) return std::unexpected(p2.error());
    if (*v && *p1 && *p2) {
        vertex = **v;
        arm1 = **p1;
        arm2 = **p2;
    } else {
        const auto h1 = measure_hex(p, "h1");
        const auto h2 = measure_hex(p, "h2");
        if (!h1 || !h2) return refuse(msg::kAngleForms);
        auto d = session.doc();
        if (!d) return std::unexpected(d.error());
        const auto l1 = line_of(**d, *h1);
        if (!l1) return refuse(msg::kH1NotLine);
        const auto l2 = line_of(**d, *h2);
        if (!l2) return refuse(msg::kH2NotLine);
        const auto hit = brivok_geom::intersect::line_line_infinite(l1->a.xy(), l1->b.xy(), l2->a.xy(), l2->b.xy());
        if (!hit) return refuse(msg::kLinesParallel);
        vertex = hit->point;
        // Each arm runs to the end of its line farther from the vertex.
        const auto far_end = [&](const ent::Line& l) {
            return l.a.xy().dist(vertex) > l.b.xy().dist(vertex) ? l.a.xy() : l.b.xy();
        };
        arm1 = far_end(*l1);
        arm2 = far_end(*l2);
    }
    // A zero-length arm points nowhere: direction 0, however its zeros are signed.
    const double a1 = vertex.angle_to(arm1);
    const double a2 = vertex.angle_to(arm2);
    double deg = brivok_geom::norm_angle(a2 - a1) * kDeg;
    if (deg > 180.0) deg = 360.0 - deg;
    kit::Answer a = kit::Answer::object();
    a.set("angle", deg).set("message", msg::angle(deg));
    return a;
}

}  // namespace

const kit::Register measure_commands{
    kit::Command("radius.measure", "Radius", kRowDefaults)
        .menu({"Tools", "Inquiry", "Radius"})
        .params("{handle}")
        .schema(kRadiusParams)
        .run(&run_radius_measure),
    kit::Command("angle.measure", "Angle", kRowDefaults)
        .menu({"Tools", "Inquiry", "Angle"})
        .params("{vertex, p1, p2} | {h1, h2}")
        .schema(kAngleParams)
        .run(&run_angle_measure),
};

}  // namespace brivok_engine::cmd::utility

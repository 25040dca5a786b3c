// The measuring commands: the radius and diameter of an arc or circle, the angle between two arms
// (three points or two lines), and one entry that passes its parameters on to the distance,
// area, radius or angle measurement. They read the active drawing and change nothing.
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/utility/msg.hpp"
#include "engine/cmd/utility/utility.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "geom/intersect.hpp"

namespace brivok_engine::cmd::utility {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::Vec2;

constexpr double kTurn = 2.0 * std::numbers::pi;
constexpr double kDeg = 57.29577951308232;

// An angle brought into [0, 2π).
double norm(double a) {
    a = std::fmod(a, kTurn);
    if (a < 0.0) a += kTurn;
    return a >= kTurn ? 0.0 : a;
}

using Type = ent::EntityKind::Type;

// The line entity with the handle, looked up in model space first, then in the layouts.
std::optional<ent::Line> line_of(const brivok_doc::Drawing& d, Handle h) {
    const auto e = d.entity(h);
    const ent::Line* line = e ? e->kind.get_if<Type::Line>() : nullptr;
    return line ? std::optional<ent::Line>(*line) : std::nullopt;
}

std::optional<Handle> hex_param(const Json& params, std::string_view key) {
    const auto text = str_param(params, key);
    return text ? Handle::parse_hex(*text) : std::nullopt;
}

}  // namespace

std::expected<Json, EngineError> run_radius(Session& session, const Json& params) {
    auto handles = targets(session, params);
    if (!handles) return std::unexpected(handles.error());
    if (handles->empty()) return std::unexpected(bad("radius.measure", msg::kHandleRequired));
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    const auto e = (*d)->entity(handles->front());
    std::optional<double> r;
    if (e) {
        if (const auto* c = e->kind.get_if<Type::Circle>()) r = c->radius;
        if (const auto* a = e->kind.get_if<Type::Arc>()) r = a->radius;
    }
    if (!r) return std::unexpected(bad("radius.measure", msg::kArcOrCircle));
    return Json{{"diameter", kit::number(2.0 * *r)},
                {"message", fmt::format("Radius = {:.4f}\nDiameter = {:.4f}", *r, 2.0 * *r)},
                {"radius", kit::number(*r)}};
}

std::expected<Json, EngineError> run_angle(Session& session, const Json& params) {
    const auto refuse = [](std::string_view text) { return std::unexpected(bad("angle.measure", text)); };
    if (!params.is_object() || params.empty()) return refuse(msg::kAngleForms);
    Vec2 vertex;
    Vec2 arm1;
    Vec2 arm2;
    const auto v = point_param(params, "vertex");
    const auto p1 = point_param(params, "p1");
    const auto p2 = point_param(params, "p2");
    if (v && p1 && p2) {
        vertex = *v;
        arm1 = *p1;
        arm2 = *p2;
    } else {
        const auto h1 = hex_param(params, "h1");
        const auto h2 = hex_param(params, "h2");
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
    const double a1 = norm(std::atan2(arm1.y - vertex.y, arm1.x - vertex.x));
    const double a2 = norm(std::atan2(arm2.y - vertex.y, arm2.x - vertex.x));
    double deg = norm(a2 - a1) * kDeg;
    if (deg > 180.0) deg = 360.0 - deg;
    return Json{{"angle", kit::number(deg)}, {"message", fmt::format("Angle = {:.4f}\xC2\xB0", deg)}};
}

std::expected<Json, EngineError> run_measuregeom(Session& session, const Json& params) {
    const auto word = str_param(params, "mode");
    const std::string mode = word ? brivok_base::ascii::lower(*word) : std::string("distance");
    if (mode == "d" || mode == "distance") return session.execute("dist", params);
    if (mode == "ar" || mode == "area") return session.execute("area", params);
    if (mode == "r" || mode == "radius") return run_radius(session, params);
    if (mode == "a" || mode == "angle") return run_angle(session, params);
    return std::unexpected(bad("measuregeom", msg::kMeasureMode));
}

}  // namespace brivok_engine::cmd::utility

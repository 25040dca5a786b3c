// CHAMFER: the chamfer size and its cut distances at a corner, the size of the drawing's
// settings, and the JSON form of the command.
#include <algorithm>
#include <cmath>

#include "doc/drawing.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/handle_key.hpp"
#include "engine/cmd/modify/fillet.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify {

std::expected<std::pair<double, double>, EngineError> ChamferCut::distances(Vec2 u1, Vec2 u2) const {
    if (form == Form::Distances) return std::pair{a, b};
    const double theta = std::acos(std::clamp(u1.dot(u2), -1.0, 1.0));
    const double s = std::sin(theta + b);
    const double d = a * std::sin(b) / s;
    if (theta + b >= 3.141592652589793 || std::fabs(s) < 1e-12 || !std::isfinite(d) || d < 0.0) {
        return std::unexpected(modify2::other(msg::kChamferAngleFit));
    }
    return std::pair{a, d};
}

std::expected<ChamferCut, EngineError> chamfer_cut(const Session& session) {
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    const auto& h = (*d)->header;
    if (h.i64("CHAMMODE", 0) == 1) return ChamferCut::length_angle(h.f64("CHAMFERC", 0.0), h.f64("CHAMFERD", 0.0));
    return ChamferCut::distances_of(h.f64("CHAMFERA", 0.0), h.f64("CHAMFERB", 0.0));
}

namespace {

constexpr double kChamferDegree = 0.017453292519943295;

constexpr kit::Param kChamferParams[] = {
    kit::value("h1"),
    kit::point("p1"),
    kit::value("h2"),
    kit::point("p2"),
    kit::number("d1").zero_or_positive(),
    kit::number("d2").zero_or_positive(),
    kit::number("length"),
    kit::number("angle").required(),
    kit::boolean("trim"),
    kit::value("handle"),
    kit::boolean("polyline"),
};

// The cut "length" and "angle" give, which go together: none when neither is given.
std::expected<std::optional<ChamferCut>, EngineError> length_angle_of(const kit::Params& p) {
    if (!p.has("length") && !p.has("angle")) return std::optional<ChamferCut>();
    const auto refuse = [&p] { return std::unexpected(p.bad(msg::kLengthAngle)); };
    if (!p.has("length") || !p.has("angle")) return refuse();
    const auto length = p.opt_number("length");
    const auto angle = p.number("angle");
    if (!length || !angle || **length < 0.0 || *angle < 0.0 || *angle >= 180.0) return refuse();
    return std::optional<ChamferCut>(ChamferCut::length_angle(**length, *angle * kChamferDegree));
}

// {h1, p1, h2, p2, d1?, d2? | length, angle, trim?} -> {"line": h or null};
// {handle, polyline: true, ...} -> {"chamfered": n}.
std::expected<kit::Answer, EngineError> run_chamfer(Session& session, const kit::Params& p) {
    ChamferCut size;
    auto by_angle = length_angle_of(p);
    if (!by_angle) return std::unexpected(by_angle.error());
    if (*by_angle) {
        size = **by_angle;
    } else {
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        // Negative and non-finite distances are refused as the typed prompts refuse them.
        auto d1 = p.opt_number("d1");
        if (!d1) return std::unexpected(d1.error());
        auto d2 = p.opt_number("d2");
        if (!d2) return std::unexpected(d2.error());
        const double first = d1->value_or((*doc)->header.f64("CHAMFERA", 0.0));
        size = ChamferCut::distances_of(first, d2->value_or(first));
    }
    auto poly = p.opt_boolean("polyline");
    if (!poly) return std::unexpected(poly.error());
    if (poly->value_or(false)) {
        auto h = kit::opt_handle_at(p, "handle", msg::kPolylineRequired);
        if (!h) return std::unexpected(h.error());
        if (!*h) {
            h = kit::opt_handle_at(p, "h1", msg::kPolylineRequired);
            if (!h) return std::unexpected(h.error());
        }
        if (!*h) return std::unexpected(p.bad(msg::kPolylineRequired));
        auto n = chamfer_polyline(session, **h, size);
        if (!n) return std::unexpected(n.error());
        kit::Answer a = kit::Answer::object();
        a.set("chamfered", *n);
        return a;
    }
    const auto h1 = kit::opt_handle_at(p, "h1", msg::kH1Required);
    if (!h1) return std::unexpected(h1.error());
    if (!*h1) return std::unexpected(p.bad(msg::kH1Required));
    const auto h2 = kit::opt_handle_at(p, "h2", msg::kH2Required);
    if (!h2) return std::unexpected(h2.error());
    if (!*h2) return std::unexpected(p.bad(msg::kH2Required));
    const auto p1 = p.opt_point("p1");
    if (!p1) return std::unexpected(p1.error());
    const auto p2 = p.opt_point("p2");
    if (!p2) return std::unexpected(p2.error());
    const auto trim = p.opt_boolean("trim");
    if (!trim) return std::unexpected(trim.error());
    auto made =
        fillet_corner(session, **h1, p1->value_or(Vec2{}), **h2, p2->value_or(Vec2{}), 0.0, size, trim->value_or(true));
    if (!made) return std::unexpected(made.error());
    kit::Answer a = kit::Answer::object();
    if (*made) {
        a.set("line", **made);
    } else {
        a.set_null("line");
    }
    return a;
}

}  // namespace

const kit::Register chamfer_commands{
    kit::Command("chamfer", "Chamfer", kRowDefaults)
        .menu({"Modify", "Chamfer"})
        .aliases({"cha"})
        .params(
            "{h1, p1, h2, p2, d1?, d2? | length, angle (degrees), trim?: bool} | {handle, polyline: true, d1?, d2? "
            "| length, angle}")
        .schema(kChamferParams)
        .machine(&chamfer_machine)
        .run(&run_chamfer),
};

}  // namespace brivok_engine::cmd::modify

/*
 * Builds the ellipse that shows a circle lying on an isometric plane, from a command's parameters
 * or from interactive input. Both run_isocircle overloads go through make_isocircle, which reads
 * the values, settles the plane and adds the entity. IsoCircle takes the center first and then a
 * size, and gives the finished ellipse back without adding it. All these paths check usable and
 * finite before they call isocircle, which does no checking itself.
 */
#include <cmath>
#include <numbers>

#include "base/ascii.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/isocircle.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/snap/iso.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::kit::iso {

namespace {

// The direction of the isocircle's major axis on each plane, in degrees.
double major_angle(IsoPlane plane) {
    // An axis runs both ways, so 180 is the same line as 0 and 240 the same as 60.
    switch (plane) {
        case IsoPlane::Left: return 120;
        case IsoPlane::Top: return 180;
        case IsoPlane::Right: return 240;
    }
    return 120;
}

// Turns away zero, negative and non-finite sizes, which would give no real ellipse.
bool usable(double r) { return std::isfinite(r) && r > 1e-12; }
bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

std::string_view display_name(IsoPlane plane) {
    switch (plane) {
        case IsoPlane::Left: return "Left";
        case IsoPlane::Top: return "Top";
        case IsoPlane::Right: return "Right";
    }
    return "Left";
}

PlaneParam plane_word(std::string_view text) {
    const std::string t = brivok_base::ascii::lower(brivok_base::ascii::trim(text));
    // Any beginning of the word will do, so "o" and " Ortho " both match. This comes before
    // parse_iso_plane and wins over it.
    if (!t.empty() && t.size() <= 12 && std::string_view("orthographic").starts_with(t)) {
        return {PlaneParam::Kind::Orthographic};
    }
    if (auto p = parse_iso_plane(t)) return {PlaneParam::Kind::Plane, *p};
    return {PlaneParam::Kind::Unreadable};
}

PlaneParam plane_param(const Json& params) {
    const Json* v = member(params, "plane");
    if (v == nullptr || !v->is_string()) return {};
    return plane_word(v->get_ref<const std::string&>());
}

Ellipse isocircle(IsoPlane plane, Vec2 center, double radius) {
    const double a = major_angle(plane) * std::numbers::pi / 180.0;
    // Stretches the major axis so that the ellipse measures exactly the radius at 30 degrees to
    // either side of it. A radius of 10 gives half axes of about 12.25 and 7.07.
    const double half = radius * 1.224744871391589;
    Ellipse e;
    e.center = center.to3();
    // Exact at the plane's twelfth of a turn: the top plane's major axis lies on the x axis.
    e.major = (Vec2::from_angle(a) * half).to3();
    e.ratio = 0.5773502691896258;
    e.start = 0;
    e.end = 2 * std::numbers::pi;
    return e;
}

namespace {

// The isocircle made: its handle and plane.
struct Made {
    Handle handle;
    IsoPlane plane;
};

// The "isocircle" object of ELLIPSE's parameters, made into an isocircle.
std::expected<Made, EngineError> make_isocircle(Session& session, const Json* object) {
    constexpr std::string_view kId = "ellipse";
    if (object == nullptr) return std::unexpected(bad(kId, msg::kIsocircleRequired));
    auto center = point_req(kId, *object, "center");
    if (!center) return std::unexpected(center.error());
    double r = 0;
    // A diameter wins over a radius given with it: diameter 10 and radius 8 make r 5, and the
    // radius is not read.
    if (member(*object, "diameter") != nullptr) {
        auto d = f64_req(kId, *object, "diameter");
        if (!d) return std::unexpected(d.error());
        r = *d / 2;
    } else {
        auto radius = f64_req(kId, *object, "radius");
        if (!radius) return std::unexpected(radius.error());
        r = *radius;
    }
    // The session's current plane stands unless the parameters name another.
    IsoPlane plane = session.settings().isoplane;
    switch (const PlaneParam p = plane_param(*object); p.kind) {
        case PlaneParam::Kind::Absent: break;
        case PlaneParam::Kind::Plane: plane = p.plane; break;
        // An isocircle has no orthographic plane; any other text names no plane at all.
        case PlaneParam::Kind::Orthographic: return std::unexpected(bad(kId, msg::kIsocirclePlane));
        case PlaneParam::Kind::Unreadable: return std::unexpected(bad(kId, msg::kIsodraftPlane));
    }
    if (!usable(r) || !finite(*center)) return std::unexpected(bad(kId, msg::kIsocircleSize));
    // Comes after all the parameter checks, so a refused parameter adds nothing to the drawing.
    auto h = session.add_entity(isocircle(plane, *center, r));
    if (!h) return std::unexpected(h.error());
    return Made{*h, plane};
}

}  // namespace

std::expected<Json, EngineError> run_isocircle(Session& session, const Json& params) {
    auto made = make_isocircle(session, member(params, "isocircle"));
    if (!made) return std::unexpected(made.error());
    Json out = kit::added(made->handle);
    out["plane"] = std::string(display_name(made->plane));
    return out;
}

std::expected<Answer, EngineError> run_isocircle(Session& session, const Params& p) {
    // Read as optional so that a missing object arrives as a null pointer and make_isocircle
    // refuses it with its own message, as it does for the JSON overload.
    auto object = p.opt_value("isocircle");
    if (!object) return std::unexpected(object.error());
    auto made = make_isocircle(session, *object);
    if (!made) return std::unexpected(made.error());
    Answer out = Answer::added(made->handle);
    out.set("plane", display_name(made->plane));
    return out;
}

// The step follows from the state: no center asks for one, and only after that is a number
// accepted. The Diameter keyword is offered until it has been chosen.
Prompt IsoCircle::prompt() const {
    Accept a;
    a.point = a.enter = true;
    if (!center) return Prompt(std::string(msg::kIsocircleCenter), a);
    a.number = true;
    if (diameter) return Prompt(std::string(msg::kIsocircleDiameter), a);
    Prompt p(std::string(msg::kIsocircleRadius), a);
    p.keywords = {"Diameter"};
    p.style = PromptStyle::Or;
    return p;
}

// An error refuses the text typed, an empty optional means the command still waits, and an ellipse
// ends it. Before the center is set, input other than a point is passed over.
std::expected<std::optional<Ellipse>, EngineError> IsoCircle::input(const Session& session, const Input& in) {
    if (!center) {
        if (in.is(Input::Kind::Point)) center = in.where();
        return std::nullopt;
    }
    std::optional<double> size;
    if (in.is_keyword("Diameter")) {
        // Changes only how the next size is read; the center stays.
        diameter = true;
        return std::nullopt;
    }
    if (in.is(Input::Kind::Point)) {
        size = snap::iso::iso_radius(session.settings().isoplane, *center, in.where());
    } else if (in.is(Input::Kind::Text)) {
        size = units::parse_distance(in.str());
        if (!size) return std::unexpected(kit::message(msg::kIsocircleNeedsDistance));
    }
    if (!size) return std::nullopt;
    // In diameter mode a picked distance is halved just like a typed one, so a size of 20 gives
    // radius 10.
    const double r = diameter ? *size / 2 : *size;
    if (!usable(r) || !finite(*center)) return std::nullopt;
    return isocircle(session.settings().isoplane, *center, r);
}

// Follows the point branch of input without changing any state, so the ellipse shown is the one a
// pick at the cursor would make. A change to one has to be made in the other.
std::optional<Ellipse> IsoCircle::preview(const Session& session, Vec2 cursor) const {
    if (!center) return std::nullopt;
    auto size = snap::iso::iso_radius(session.settings().isoplane, *center, cursor);
    if (!size) return std::nullopt;
    const double r = diameter ? *size / 2 : *size;
    if (!usable(r) || !finite(*center)) return std::nullopt;
    return isocircle(session.settings().isoplane, *center, r);
}

}  // namespace brivok_engine::cmd::kit::iso

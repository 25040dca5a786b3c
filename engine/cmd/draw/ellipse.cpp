// ELLIPSE, "Axis, End" and "Elliptical Arc": ellipses by centre, major axis and ratio, by the ends
// of one axis and half the other, and elliptical arcs of either with start and end angles. One
// typed machine serves all three; it hands its first question to the isocircle when isometric
// drafting is on.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/isocircle.hpp"
#include "engine/command.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"
#include "geom/curve.hpp"

namespace brivok_engine::cmd {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::kTau;
using brivok_geom::norm_angle;

// The cosine of 89.4 degrees: a flatter rotation leaves no ellipse to speak of.
constexpr double kFlattest = 0.010471784116245646;
// The least axis ratio a drawing file keeps: a flatter ellipse would open fatter than it was made.
constexpr double kLeastRatio = 1e-9;

Vec2 turned(Vec2 v) { return {-v.y, v.x}; }

ent::Ellipse full(Vec2 center, Vec2 major, double ratio) {
    return ent::Ellipse{center.to3(), major.to3(), ratio, 0.0, kTau};
}

// The ellipse of the record as the geometry measures it, about the origin.
brivok_geom::curve::Ellipse at_origin(const ent::Ellipse& e) { return {{}, e.major.xy(), e.ratio}; }

// The parameter of the point where the ray from the centre at angle `a` off the major axis meets
// the ellipse.
double angle_to_param(const ent::Ellipse& e, double a) {
    // Worked in the ellipse's own frame: going out to the major axis's direction and back
    // rounds twice, so an angle of 0 gave a parameter of 1e-16 on an ellipse not along an axis.
    const double m = e.major.xy().len();
    if (!(m >= 1e-9)) return 0.0;
    return brivok_geom::curve::Ellipse{{}, {m, 0.0}, e.ratio}.param_of(Vec2::from_angle(a) * m);
}

// "center", "major" and "ratio", checked as one ellipse (start 0, end 2π).
std::expected<ent::Ellipse, EngineError> center_form(const kit::Params& p) {
    auto center = p.opt_point("center");
    if (!center) return std::unexpected(center.error());
    if (!*center) return std::unexpected(p.missing("center"));
    auto major = p.opt_point("major");
    if (!major) return std::unexpected(major.error());
    if (!*major) return std::unexpected(p.missing("major"));
    auto ratio = p.opt_number("ratio");
    if (!ratio) return std::unexpected(ratio.error());
    if (!*ratio) return std::unexpected(p.missing("ratio"));
    if (!(**ratio > 0 && **ratio <= 1) || !((*major)->len() >= 1e-12)) return std::unexpected(p.bad(draw::msg::kRatioRange));
    if (**ratio < kLeastRatio) return std::unexpected(p.bad(draw::msg::kRatioTooSmall));
    return full(**center, **major, **ratio);
}

// The ends of the first axis, "p1" and "p2", and half the other axis: the distance of "p3" from
// the first axis's line, else "distance". The longer axis becomes the major one.
std::expected<ent::Ellipse, EngineError> axis_form(const kit::Params& p) {
    auto p1 = p.opt_point("p1");
    if (!p1) return std::unexpected(p1.error());
    if (!*p1) return std::unexpected(p.missing("p1"));
    auto p2 = p.opt_point("p2");
    if (!p2) return std::unexpected(p2.error());
    if (!*p2) return std::unexpected(p.missing("p2"));
    auto p3 = p.opt_point("p3");
    if (!p3) return std::unexpected(p3.error());
    const Vec2 e = **p2 - **p1;
    double d = 0;
    if (*p3) {
        const double ee = e.dot(e);
        const double h = ee <= 1e-18 ? 0.0 : (**p3 - **p1).dot(e) / ee;
        d = (*p3)->dist(**p1 + e * h);
    } else {
        auto distance = p.opt_number("distance");
        if (!distance) return std::unexpected(distance.error());
        if (!*distance) return std::unexpected(p.missing("distance"));
        d = **distance;
    }
    const Vec2 center = **p1 + e / 2;
    const Vec2 c = **p2 - center;
    const double f = c.len(), g = std::fabs(d);
    if (!std::isfinite(d) || g < 1e-12 || f < 1e-12) return std::unexpected(p.bad(draw::msg::kDegenerateEllipse));
    if (std::min(f, g) < kLeastRatio * std::max(f, g)) return std::unexpected(p.bad(draw::msg::kRatioTooSmall));
    if (f < g) return full(center, (f > 1e-9 ? turned(c) / f : Vec2{}) * g, f / g);
    return full(center, c, g / f);
}

std::expected<kit::Answer, EngineError> add(Session& session, const ent::Ellipse& e) {
    auto h = session.add_entity(e);
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}

// The rows show the keys of their first form without "?", though another form does without
// them.
constexpr kit::Param kEllipseParams[] = {
    kit::point("center"), kit::point("major"), kit::number("ratio"),
    kit::number("start"), kit::number("end"),  kit::value("isocircle"),
};
constexpr kit::Param kEllipseAxisParams[] = {
    kit::point("p1").defaulted(), kit::point("p2").defaulted(), kit::number("distance"), kit::point("p3"),
};
constexpr kit::Param kEllipseArcParams[] = {
    kit::point("center"),   kit::point("major"),     kit::number("ratio"),           kit::point("p1"),
    kit::point("p2"),       kit::number("distance"), kit::point("p3").unlisted(),  kit::number("start").required(),
    kit::number("end").required(),
};

// {center, major, ratio, start?, end? (parameters in degrees)} | {isocircle: {...}} -> {"handle"}
std::expected<kit::Answer, EngineError> run_ellipse(Session& session, const kit::Params& p) {
    if (p.has("isocircle")) return kit::iso::run_isocircle(session, p);
    auto e = center_form(p);
    if (!e) return std::unexpected(e.error());
    auto start = p.opt_number("start");
    if (!start) return std::unexpected(start.error());
    auto end = p.opt_number("end");
    if (!end) return std::unexpected(end.error());
    e->start = start->value_or(0.0) * units::kRadiansPerDegree;
    e->end = end->value_or(360.0) * units::kRadiansPerDegree;
    return add(session, *e);
}

// {p1, p2, distance | p3} -> {"handle"}
std::expected<kit::Answer, EngineError> run_ellipse_axis(Session& session, const kit::Params& p) {
    auto e = axis_form(p);
    if (!e) return std::unexpected(e.error());
    return add(session, *e);
}

// {center, major, ratio | p1, p2, distance | p3; start, end (degrees off the major axis)} ->
// {"handle"}
std::expected<kit::Answer, EngineError> run_ellipse_arc(Session& session, const kit::Params& p) {
    auto e = p.has("center") ? center_form(p) : axis_form(p);
    if (!e) return std::unexpected(e.error());
    auto start = p.number("start");
    if (!start) return std::unexpected(start.error());
    auto end = p.number("end");
    if (!end) return std::unexpected(end.error());
    e->start = angle_to_param(*e, *start * units::kRadiansPerDegree);
    e->end = angle_to_param(*e, *end * units::kRadiansPerDegree);
    return add(session, *e);
}

}  // namespace

namespace draw {

namespace {

class EllipseM final : public Interactive {
public:
    EllipseM(bool center_form, bool arc) : center_form_(center_form), arc_(arc) {}

    std::string name() const override { return "ELLIPSE"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override;

private:
    struct Axis {
        Vec2 center;
        Vec2 major;
    };
    std::optional<Axis> axis() const;
    std::optional<ent::Ellipse> build(Vec2 p) const;
    std::optional<ent::Ellipse> rotated(double a) const;
    StepResult place(Session& session, const ent::Ellipse& e);
    StepResult arc_value(Session& session, const Input& in);
    StepResult collect(Session& session, const Input& in);

    std::optional<ent::Ellipse> arc_base_;
    std::optional<double> start_;
    std::optional<kit::iso::IsoCircle> iso_;
    std::vector<Vec2> points_;
    bool center_form_ = false;
    bool arc_ = false;
    bool rotation_ = false;
    bool parameter_ = false;
};

std::optional<EllipseM::Axis> EllipseM::axis() const {
    if (points_.size() < 2) return std::nullopt;
    if (center_form_) return Axis{points_[0], points_[1] - points_[0]};
    const Vec2 mid = (points_[0] + points_[1]) / 2;
    return Axis{mid, points_[1] - mid};
}

std::optional<ent::Ellipse> EllipseM::build(Vec2 p) const {
    auto a = axis();
    if (!a) return std::nullopt;
    const double g = a->major.len();
    if (!(g >= 1e-12)) return std::nullopt;
    const double m = std::fabs(a->major.cross(p - a->center)) / g;
    Vec2 major = a->major;
    double ratio = m / g;
    if (g < m) {
        ratio = g / m;
        major = turned(a->major / g) * m;
    }
    if (!(ratio > 1e-9)) return std::nullopt;
    return full(a->center, major, std::min(ratio, 1.0));
}

std::optional<ent::Ellipse> EllipseM::rotated(double angle) const {
    auto a = axis();
    if (!a || !(a->major.len() >= 1e-12) || !(std::fabs(std::cos(angle)) >= kFlattest)) return std::nullopt;
    return full(a->center, a->major, std::min(std::fabs(std::cos(angle)), 1.0));
}

Prompt EllipseM::prompt(const Session& session) const {
    const auto ask = [](std::string text, Accept accept) {
        Prompt p(std::move(text), accept);
        p.style = PromptStyle::Or;
        return p;
    };
    constexpr Accept kPoint{.point = true, .enter = true};
    constexpr Accept kValue{.point = true, .number = true, .enter = true};
    if (arc_base_) {
        std::string text = start_ ? "Specify end " : "Specify start ";
        text += parameter_ ? "parameter" : "angle";
        Prompt p = ask(std::move(text), kValue).kw({parameter_ ? "Angle" : "Parameter"});
        p.base = arc_base_->center.xy();
        return p;
    }
    if (iso_) return iso_->prompt();
    if (points_.empty()) {
        if (center_form_) return ask("Specify center of ellipse", kPoint);
        std::vector<std::string> keywords{"Arc", "Center"};
        if (session.settings().isodraft) keywords.emplace_back("Isocircle");
        return ask("Specify axis endpoint of ellipse", kPoint).kw(std::move(keywords));
    }
    if (points_.size() == 1) {
        Prompt p = ask(center_form_ ? "Specify endpoint of axis" : "Specify other endpoint of axis", kPoint);
        p.base = points_[0];
        return p;
    }
    Prompt p = rotation_ ? ask("Specify rotation around major axis", kValue)
                         : ask("Specify distance to other axis", kValue).kw({"Rotation"});
    p.base = axis()->center;
    return p;
}

StepResult EllipseM::place(Session& session, const ent::Ellipse& e) {
    if (arc_) {
        arc_base_ = e;
        return Step::Continue;
    }
    if (auto h = session.add_entity(full(e.center.xy(), e.major.xy(), e.ratio)); !h) return std::unexpected(h.error());
    return Step::Done;
}

StepResult EllipseM::arc_value(Session& session, const Input& in) {
    if (in.is_keyword("Angle") || in.is_keyword("Parameter")) {
        parameter_ = in.is_keyword("Parameter");
        return Step::Continue;
    }
    const ent::Ellipse& e = *arc_base_;
    double t = 0;
    if (in.is(Input::Kind::Point)) {
        const Vec2 d = in.where() - e.center.xy();
        t = parameter_ ? norm_angle(d.angle() - e.major.xy().angle()) : at_origin(e).param_of(d);
    } else if (in.is(Input::Kind::Text)) {
        auto a = units::parse_units(in.str(), session.angle_settings().aunits);
        if (!a) return std::unexpected(kit::message(msg::kRequiresAngle));
        t = parameter_ ? norm_angle(*a) : angle_to_param(e, *a);
    } else {
        return Step::Continue;
    }
    if (!start_) {
        start_ = t;
        return Step::Continue;
    }
    ent::Ellipse arc = e;
    arc.start = *start_;
    arc.end = t;
    if (auto h = session.add_entity(arc); !h) return std::unexpected(h.error());
    return Step::Done;
}

StepResult EllipseM::collect(Session& session, const Input& in) {
    switch (in.kind()) {
        case Input::Kind::Enter: return Step::Cancel;
        case Input::Kind::Point: {
            if (points_.size() < 2) {
                points_.push_back(in.where());
                // An axis of no length gives no ellipse for any later point: kept, each one would be
                // passed over until the command was cancelled.
                if (points_.size() == 2 && !(axis()->major.len() >= 1e-12)) {
                    points_.pop_back();
                    return std::unexpected(kit::message(msg::kInvalidPoint));
                }
                return Step::Continue;
            }
            auto e = rotation_ ? rotated(axis()->center.angle_to(in.where())) : build(in.where());
            return e ? place(session, *e) : Step::Continue;
        }
        case Input::Kind::Keyword:
            if (in.is_keyword("Arc")) arc_ = true;
            if (in.is_keyword("Center")) center_form_ = true;
            if (in.is_keyword("Rotation") && points_.size() == 2) rotation_ = true;
            if (in.is_keyword("Isocircle") && points_.empty()) iso_.emplace();
            return Step::Continue;
        case Input::Kind::Text: {
            if (points_.size() < 2) return Step::Continue;
            if (rotation_) {
                auto a = units::parse_units(in.str(), session.angle_settings().aunits);
                if (!a || !(std::fabs(std::cos(*a)) >= kFlattest)) {
                    return std::unexpected(kit::message(msg::kRotationRange));
                }
                auto e = rotated(*a);
                return e ? place(session, *e) : Step::Continue;
            }
            auto d = units::parse_distance(in.str());
            if (!d) return std::unexpected(kit::message(msg::kRequiresDistance));
            const Axis a = *axis();
            const double m = a.major.len();
            const Vec2 u = m > 1e-9 ? a.major / m : Vec2{};
            auto e = build(a.center + turned(u) * *d);
            return e ? place(session, *e) : Step::Continue;
        }
        default: return Step::Continue;
    }
}

StepResult EllipseM::input(Session& session, const Input& in) {
    if (arc_base_) return arc_value(session, in);
    if (iso_) {
        auto e = iso_->input(session, in);
        if (!e) return std::unexpected(e.error());
        return *e ? place(session, **e) : Step::Continue;
    }
    return collect(session, in);
}

void EllipseM::preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    std::optional<ent::Ellipse> e;
    if (iso_) {
        e = iso_->preview(session, cursor);
    } else if (points_.size() == 1) {
        out.push_back(ent::Line{points_[0].to3(), cursor.to3()});
    } else if (points_.size() == 2) {
        e = rotation_ ? rotated(axis()->center.angle_to(cursor)) : build(cursor);
    }
    if (e) out.push_back(*e);
}

}  // namespace

MachineResult ellipse_machine(bool center_form, bool arc) { return std::make_unique<EllipseM>(center_form, arc); }
MachineResult ellipse_machine(Session&) { return ellipse_machine(false, false); }

}  // namespace draw

namespace draw2 {
MachineResult ellipse_axis_machine(Session&) { return draw::ellipse_machine(false, false); }
MachineResult ellipse_arc_machine(Session&) { return draw::ellipse_machine(false, true); }
}  // namespace draw2

const kit::Register ellipse_commands{
    kit::Command("ellipse", "Ellipse", draw::kRowDefaults)
        .menu({"Draw", "Ellipse", "Center"})
        .aliases({"el"})
        .params(
            "{center, major: [dx,dy], ratio, start?, end? (degrees)} | {isocircle: {center, radius | diameter, "
            "plane?}}")
        .schema(kEllipseParams)
        .machine(&draw::ellipse_machine)
        .run(&run_ellipse),
    kit::Command("ellipse.axis", "Axis, End", draw::kRowDefaults)
        .menu({"Draw", "Ellipse", "Axis, End"})
        .params("{p1, p2, distance} | {p1, p2, p3} (axis endpoints, then half the other axis)")
        .schema(kEllipseAxisParams)
        .machine(&draw2::ellipse_axis_machine)
        .run(&run_ellipse_axis),
    kit::Command("ellipse.arc", "Elliptical Arc", draw::kRowDefaults)
        .menu({"Draw", "Ellipse", "Arc"})
        .params(
            "{center, major: [dx,dy], ratio, start, end (degrees)} | {p1, p2, distance, "
            "start, end}")
        .schema(kEllipseArcParams)
        .machine(&draw2::ellipse_arc_machine)
        .run(&run_ellipse_arc),
};

}  // namespace brivok_engine::cmd

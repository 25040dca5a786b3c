// CIRCLE: the JSON face, the machine with its point modes, and the point-based circle variants.
#include "engine/cmd/draw/circle.hpp"

#include <cmath>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::draw {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::Circle;
using kit::message;

constexpr std::string_view kCircleId = "circle";

bool drawable(double r) { return std::isfinite(r) && r > 1e-12; }

constexpr kit::Param kCircleParams[] = {
    kit::point("center"), kit::number("radius").positive(), kit::number("diameter").positive(),
    kit::point("p1"),     kit::point("p2"),                 kit::point("p3"),
};

// The points of a circle's other forms: p1 and p2, and p3 when given.
struct ThreePoints {
    std::optional<Vec2> p1, p2, p3;
};

std::expected<ThreePoints, EngineError> three_points(const kit::Params& p) {
    auto p1 = p.opt_point("p1");
    if (!p1) return std::unexpected(p1.error());
    auto p2 = p.opt_point("p2");
    if (!p2) return std::unexpected(p2.error());
    auto p3 = p.opt_point("p3");
    if (!p3) return std::unexpected(p3.error());
    return ThreePoints{*p1, *p2, *p3};
}

std::expected<Circle, EngineError> circle_of(const kit::Params& p) {
    auto center = p.opt_point("center");
    if (!center) return std::unexpected(center.error());
    auto radius = p.opt_number("radius");
    if (!radius) return std::unexpected(radius.error());
    auto diameter = p.opt_number("diameter");
    if (!diameter) return std::unexpected(diameter.error());
    auto pts = three_points(p);
    if (!pts) return std::unexpected(pts.error());
    if (*center) {
        if (*radius) return Circle{**center, std::fabs(**radius)};
        if (*diameter) return Circle{**center, std::fabs(**diameter * 0.5)};
        return std::unexpected(p.bad(msg::kRadiusOrDiameter));
    }
    if (!pts->p1 || !pts->p2) return std::unexpected(p.bad(msg::kCircleForms));
    if (pts->p3) {
        auto c = Circle::from_3_points(*pts->p1, *pts->p2, *pts->p3);
        if (!c) return std::unexpected(p.bad(msg::kCollinear));
        return *c;
    }
    return Circle{(*pts->p2 - *pts->p1) * 0.5 + *pts->p1, std::fabs(pts->p1->dist(*pts->p2) * 0.5)};
}

std::expected<kit::Answer, EngineError> add_circle(Session& session, const Circle& c) {
    if (!drawable(c.radius) || !std::isfinite(c.center.x) || !std::isfinite(c.center.y)) {
        return std::unexpected(bad(kCircleId, msg::kCircleRadiusPositive));
    }
    auto h = session.add_entity(ent::Circle{c.center.to3(), c.radius});
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}

}  // namespace

double last_radius(const Session& session) {
    auto doc = session.doc();
    if (!doc) return 0.0;
    const double r = (*doc)->header.f64("CIRCLERAD", 0.0);
    return std::isfinite(r) ? r : 0.0;
}

namespace {

// {center, radius} | {center, diameter} | {p1, p2} | {p1, p2, p3} -> {"handle"}
std::expected<kit::Answer, EngineError> run_circle(Session& session, const kit::Params& p) {
    auto c = circle_of(p);
    if (!c) return std::unexpected(c.error());
    return add_circle(session, *c);
}

}  // namespace

std::expected<Handle, EngineError> finish_circle(Session& session, Vec2 center, double radius) {
    auto h = session.add_entity(ent::Circle{center.to3(), std::fabs(radius)});
    if (!h) return std::unexpected(h.error());
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    (*drawing)->header.set_f64("CIRCLERAD", radius);
    return *h;
}

Prompt CircleM::prompt(const Session& session) const {
    if (sub_) return sub_->prompt(session);
    auto point_prompt = [&](std::string_view text) {
        Prompt p(std::string(text), Accept{.point = true, .enter = true});
        p.style = PromptStyle::Or;
        if (!points_.empty()) p.base = points_.back();
        return p;
    };
    switch (mode_) {
        case Mode::ThreePoint: {
            constexpr std::string_view kTexts[] = {"Specify first point on circle", "Specify second point on circle",
                                                   "Specify third point on circle"};
            return point_prompt(kTexts[std::min<std::size_t>(points_.size(), 2)]);
        }
        case Mode::TwoPoint:
            return point_prompt(points_.empty() ? "Specify first end point of circle's diameter"
                                                : "Specify second end point of circle's diameter");
        case Mode::Center:
        case Mode::Ttr: break;
    }
    if (points_.empty()) {
        Prompt p = point_prompt("Specify center point for circle");
        p.keywords = {"3P", "2P", "Ttr (tan tan radius)"};
        return p;
    }
    Prompt p(diameter_ ? "Specify diameter of circle" : "Specify radius of circle",
             Accept{.point = true, .number = true, .enter = true});
    p.style = PromptStyle::Or;
    p.base = points_.front();
    if (!diameter_) {
        p.keywords = {"Diameter"};
        if (const double r0 = last_radius(session); r0 > 0) p.default_answer = fmt::format("{:.4f}", r0);
    }
    return p;
}

StepResult CircleM::on_point(Session& session, Vec2 p) {
    // A second point on the first leaves no circle through any third one: kept, every third
    // point would be refused until the command was cancelled.
    if (mode_ == Mode::ThreePoint && points_.size() == 1 && points_[0].dist(p) <= 1e-9) {
        return std::unexpected(message(msg::kInvalidArcOrCircle));
    }
    points_.push_back(p);
    std::optional<Circle> c;
    switch (mode_) {
        case Mode::Center:
            if (points_.size() == 2) {
                const double d = points_[0].dist(p);
                c = Circle{points_[0], diameter_ ? d * 0.5 : d};
            }
            break;
        case Mode::TwoPoint:
            if (points_.size() == 2) c = Circle{(points_[1] - points_[0]) * 0.5 + points_[0], points_[0].dist(p) * 0.5};
            break;
        case Mode::ThreePoint:
            if (points_.size() == 3) {
                c = Circle::from_3_points(points_[0], points_[1], points_[2]);
                if (!c) {
                    points_.pop_back();
                    return std::unexpected(message(msg::kInvalidArcOrCircle));
                }
            }
            break;
        case Mode::Ttr: break;
    }
    if (!c) return Step::Continue;
    if (!drawable(std::fabs(c->radius))) {
        points_.pop_back();
        return std::unexpected(message(msg::kInvalidArcOrCircle));
    }
    auto done = finish_circle(session, c->center, std::fabs(c->radius));
    if (!done) return std::unexpected(done.error());
    return Step::Done;
}

StepResult CircleM::input(Session& session, const Input& in) {
    if (sub_) return sub_->input(session, in);
    const bool centre_given = mode_ == Mode::Center && !points_.empty();
    if (in.is(Input::Kind::Point)) return on_point(session, in.where());
    if (in.is(Input::Kind::Keyword)) {
        if (in.str() == "3P") {
            mode_ = Mode::ThreePoint;
        } else if (in.str() == "2P") {
            mode_ = Mode::TwoPoint;
        } else if (in.str() == "Diameter") {
            diameter_ = true;
        } else {
            sub_ = std::make_unique<draw2::TanCircleM>(true);
            mode_ = Mode::Ttr;
        }
        return Step::Continue;
    }
    if (in.is(Input::Kind::Text)) {
        if (mode_ != Mode::Center) return std::unexpected(message(msg::kInvalidPoint));
        if (!centre_given) return std::unexpected(message(msg::kPointOrKeyword));
        auto w = units::parse_distance(in.str());
        if (!w) return std::unexpected(message(msg::kDistanceOrSecondPoint));
        const double r = diameter_ ? *w * 0.5 : *w;
        // Too small or too large to make a circle counts as no usable value.
        if (!(r > 0) || !drawable(r)) return std::unexpected(message(msg::kPositiveNonzero));
        auto done = finish_circle(session, points_.front(), r);
        if (!done) return std::unexpected(done.error());
        return Step::Done;
    }
    if (in.is(Input::Kind::Enter)) {
        if (!centre_given) return Step::Cancel;
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        const double r = last_radius(session);
        if (!(r > 0) || !drawable(r)) return Step::Continue;
        auto done = finish_circle(session, points_.front(), r);
        if (!done) return std::unexpected(done.error());
        return Step::Done;
    }
    return Step::Continue;
}

void CircleM::preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    if (sub_) {
        sub_->preview(session, cursor, out);
        return;
    }
    auto circle = [&](Vec2 c, double r) {
        if (drawable(std::fabs(r))) out.push_back(ent::Circle{c.to3(), std::fabs(r)});
    };
    if (mode_ == Mode::Center && points_.size() == 1) {
        const double d = points_[0].dist(cursor);
        circle(points_[0], diameter_ ? d * 0.5 : d);
        out.push_back(ent::Line{points_[0].to3(), cursor.to3()});
    } else if ((mode_ == Mode::TwoPoint || mode_ == Mode::ThreePoint) && points_.size() == 1) {
        circle((cursor - points_[0]) * 0.5 + points_[0], points_[0].dist(cursor) * 0.5);
    } else if (mode_ == Mode::ThreePoint && points_.size() == 2) {
        if (auto c = Circle::from_3_points(points_[0], points_[1], cursor)) circle(c->center, c->radius);
    }
}

MachineResult circle_machine(Session&) { return std::make_unique<CircleM>(); }

const kit::Register circle_commands{
    kit::Command("circle", "Circle", kRowDefaults)
        .menu({"Draw", "Circle", "Center, Radius"})
        .aliases({"c"})
        .params("{center, radius} | {center, diameter} | {p1, p2} | {p1, p2, p3}")
        .schema(kCircleParams)
        .machine(&circle_machine)
        .run(&run_circle),
};

}  // namespace brivok_engine::cmd::draw

namespace brivok_engine::cmd::draw2 {

namespace msg = draw::msg;

namespace {

// The three variants take every form, whatever their rows name; each row's own keys are
// optional all the same.
constexpr kit::Param kCircleCdParams[] = {
    kit::point("center").defaulted(), kit::number("diameter").defaulted(), kit::point("p1").unlisted(),
    kit::point("p2").unlisted(),    kit::point("p3").unlisted(),
};
constexpr kit::Param kCircle2pParams[] = {
    kit::point("center").unlisted(), kit::number("diameter").unlisted(), kit::point("p1").defaulted(),
    kit::point("p2").defaulted(),      kit::point("p3").unlisted(),
};
constexpr kit::Param kCircle3pParams[] = {
    kit::point("center").unlisted(), kit::number("diameter").unlisted(), kit::point("p1").defaulted(),
    kit::point("p2").defaulted(),      kit::point("p3").defaulted(),
};

// {center, diameter} | {p1, p2} | {p1, p2, p3}: the members present choose the construction.
// The refusals name CIRCLE, as the variants are its options.
std::expected<kit::Answer, EngineError> run_circle_variant(Session& session, const kit::Params& p) {
    constexpr std::string_view kId = "circle";
    auto center = p.opt_point("center");
    if (!center) return std::unexpected(center.error());
    auto diameter = p.opt_number("diameter");
    if (!diameter) return std::unexpected(diameter.error());
    auto pts = draw::three_points(p);
    if (!pts) return std::unexpected(pts.error());
    std::optional<brivok_geom::Circle> c;
    if (*center && *diameter) {
        c = brivok_geom::Circle{**center, std::fabs(**diameter * 0.5)};
    } else {
        if (!pts->p1 || !pts->p2) return std::unexpected(bad(kId, msg::kCircleVariantForms));
        if (pts->p3) {
            c = brivok_geom::Circle::from_3_points(*pts->p1, *pts->p2, *pts->p3);
            if (!c) return std::unexpected(bad(kId, msg::kCollinear));
        } else {
            c = brivok_geom::Circle{(*pts->p2 - *pts->p1) * 0.5 + *pts->p1, std::fabs(pts->p1->dist(*pts->p2) * 0.5)};
        }
    }
    const double r = std::fabs(c->radius);
    if (!std::isfinite(r) || !(r > 1e-12) || !std::isfinite(c->center.x) || !std::isfinite(c->center.y)) {
        return std::unexpected(bad(kId, msg::kCircleRadiusPositive));
    }
    auto h = draw::finish_circle(session, c->center, r);
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}

}  // namespace

const kit::Register circle_variant_commands{
    kit::Command("circle.cd", "Center, Diameter", draw::kRowDefaults)
        .menu({"Draw", "Circle", "Center, Diameter"})
        .params("{center, diameter}")
        .schema(kCircleCdParams)
        .machine(&circle_cd_machine)
        .run(&run_circle_variant),
    kit::Command("circle.2p", "2 Points", draw::kRowDefaults)
        .menu({"Draw", "Circle", "2 Points"})
        .params("{p1, p2}")
        .schema(kCircle2pParams)
        .machine(&circle_2p_machine)
        .run(&run_circle_variant),
    kit::Command("circle.3p", "3 Points", draw::kRowDefaults)
        .menu({"Draw", "Circle", "3 Points"})
        .params("{p1, p2, p3}")
        .schema(kCircle3pParams)
        .machine(&circle_3p_machine)
        .run(&run_circle_variant),
};

}  // namespace brivok_engine::cmd::draw2

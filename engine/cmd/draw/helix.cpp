// HELIX: a spiral about a vertical axis with a base and a top radius, a height, a number of turns
// and a turning direction. The typed face asks centre, base radius, top radius and height, with
// the number of turns, the distance between turns and the twist as sub-questions of the height.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::draw2 {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = draw::msg;
using ent::Helix;
using ent::helix::HelixConstrain;

constexpr double kLargest = 1e12;

constexpr kit::Param kHelixParams[] = {
    kit::point("center").required(), kit::number("baseRadius").required(), kit::number("topRadius"),
    kit::number("height"),           kit::number("turns"),                 kit::boolean("ccw"),
    kit::number("startAngle"),
};

// {center, baseRadius, topRadius?, height?, turns?, ccw?, startAngle? (degrees)} -> {"handle"}
std::expected<kit::Answer, EngineError> run_helix(Session& session, const kit::Params& p) {
    auto center = p.point("center");
    if (!center) return std::unexpected(center.error());
    auto base = p.number("baseRadius");
    if (!base) return std::unexpected(base.error());
    auto top_radius = p.opt_number("topRadius");
    if (!top_radius) return std::unexpected(top_radius.error());
    auto turns_given = p.opt_number("turns");
    if (!turns_given) return std::unexpected(turns_given.error());
    const double top = top_radius->value_or(*base);
    const double turns = turns_given->value_or(3.0);
    if (!(turns <= 500 && *base > 0 && top >= 0 && turns > 0)) return std::unexpected(p.bad(msg::kHelixRange));
    auto height_given = p.opt_number("height");
    if (!height_given) return std::unexpected(height_given.error());
    const double height = height_given->value_or(1.0);
    if (!(std::fabs(height) <= kLargest && *base <= kLargest && top <= kLargest)) {
        return std::unexpected(p.bad(msg::kSizesOutOfRange));
    }
    auto start_angle = p.opt_number("startAngle");
    if (!start_angle) return std::unexpected(start_angle.error());
    auto ccw = p.opt_boolean("ccw");
    if (!ccw) return std::unexpected(ccw.error());
    Helix h;
    h.center = center->to3();
    h.baseRadius = *base;
    h.topRadius = top;
    h.height = height;
    h.turns = turns;
    h.startAngle = start_angle->value_or(0.0) * units::kRadiansPerDegree;
    h.ccw = ccw->value_or(true);
    h.constrain = HelixConstrain::Height;
    auto added = session.add_entity(h.sanitized());
    if (!added) return std::unexpected(added.error());
    return kit::Answer::added(*added);
}


enum class HelixSub : std::uint8_t { None, Turns, Twist, TurnHeight };

class HelixM final : public Interactive {
public:
    std::string name() const override { return "HELIX"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    StepResult begin(Session& session) override;
    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override;

private:
    StepResult sub_question(Session& session, const Input& in);
    StepResult radius(const Input& in, bool base);
    StepResult height(Session& session, const Input& in);
    StepResult build(Session& session, double h);
    Helix helix(double top, double h) const;
    double base_radius() const;
    double turns() const { return std::clamp(turns_.value_or(3.0), 0.001, 500.0); }

    std::optional<Vec2> center_;
    std::optional<double> base_radius_;
    std::optional<double> top_radius_;
    std::optional<double> turns_;
    std::optional<double> start_angle_;
    bool clockwise_ = false;
    bool diameter_ = false;
    HelixSub sub_ = HelixSub::None;
};

StepResult HelixM::begin(Session& session) {
    session.echo(fmt::format("Number of turns = {:.4f}     Twist=CCW", turns_.value_or(3.0)));
    return Step::Continue;
}

Prompt HelixM::prompt(const Session&) const {
    const auto ask = [](std::string text, Accept accept) {
        Prompt p(std::move(text), accept);
        p.style = PromptStyle::Or;
        return p;
    };
    constexpr Accept kValue{.point = true, .number = true, .enter = true};
    switch (sub_) {
        case HelixSub::Turns:
            return ask("Enter number of turns", Accept{.number = true, .enter = true})
                .with_default(fmt::format("{:.4f}", turns_.value_or(3.0)));
        case HelixSub::Twist:
            return ask("Enter twist direction of helix", Accept{.enter = true}).kw({"CW", "CCW"}).with_default("CCW");
        case HelixSub::TurnHeight: return ask("Specify distance between turns", Accept{.number = true, .enter = true});
        case HelixSub::None: break;
    }
    if (!center_) return ask("Specify center point of base", Accept{.point = true, .enter = true});
    Prompt p;
    if (!base_radius_ || !top_radius_) {
        const bool base = !base_radius_;
        p = ask(fmt::format("Specify {} {}", base ? "base" : "top", diameter_ ? "diameter" : "radius"), kValue);
        if (!diameter_) p.keywords = {"Diameter"};
        p.default_answer = base ? std::string("1.0000") : fmt::format("{:.4f}", *base_radius_);
    } else {
        p = ask("Specify helix height", kValue).kw({"Axis endpoint", "Turns", "turn Height", "tWist"}).with_default("1.0000");
    }
    p.base = center_;
    return p;
}

StepResult HelixM::sub_question(Session& session, const Input& in) {
    const HelixSub open = sub_;
    switch (open) {
        case HelixSub::Turns:
            if (in.is(Input::Kind::Text)) {
                auto t = units::parse_distance(in.str());
                if (!t || !(*t > 0 && *t <= 500)) return std::unexpected(kit::message(msg::kTurnsRange));
                turns_ = *t;
            }
            break;
        case HelixSub::Twist:
            if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text)) {
                clockwise_ = brivok_base::ascii::iequals(in.str(), "CW");
            }
            break;
        case HelixSub::TurnHeight: {
            sub_ = HelixSub::None;
            if (!in.is(Input::Kind::Text)) return Step::Continue;
            auto d = units::parse_distance(in.str());
            if (!d) return std::unexpected(kit::message(msg::kRequiresDistance));
            return build(session, *d * turns_.value_or(3.0));
        }
        case HelixSub::None: break;
    }
    sub_ = HelixSub::None;
    return Step::Continue;
}

StepResult HelixM::radius(const Input& in, bool base) {
    if (in.is_keyword("Diameter")) {
        diameter_ = true;
        return Step::Continue;
    }
    std::optional<double> r, angle;
    if (in.is(Input::Kind::Enter)) {
        r = base ? (diameter_ ? 0.5 : 1.0) : base_radius_;
        if (!base) {
            top_radius_ = r;
            return Step::Continue;
        }
    } else if (in.is(Input::Kind::Point)) {
        const Vec2 d = in.where() - *center_;
        r = d.len();
        if (base && *r > 0) angle = d.angle();
    } else if (in.is(Input::Kind::Text)) {
        r = units::parse_distance(in.str());
    }
    if (r && diameter_ && !in.is(Input::Kind::Enter)) *r /= 2;
    // Sizes the JSON face refuses are refused here too, rather than cut down, and said to be so.
    if (r && *r > kLargest) return std::unexpected(kit::message(msg::kDistanceBeyond));
    if (base) {
        if (!r || !(*r > 0)) return std::unexpected(kit::message(msg::kPositiveDistance));
        base_radius_ = *r;
        if (angle) start_angle_ = angle;
    } else {
        if (!r || !(*r >= 0)) return std::unexpected(kit::message(msg::kRequiresDistance));
        top_radius_ = *r;
    }
    diameter_ = false;
    return Step::Continue;
}

StepResult HelixM::height(Session& session, const Input& in) {
    if (in.is_keyword("turn Height")) {
        sub_ = HelixSub::TurnHeight;
    } else if (in.is_keyword("Turns")) {
        sub_ = HelixSub::Turns;
    } else if (in.is_keyword("tWist")) {
        sub_ = HelixSub::Twist;
    } else if (in.is_keyword("Axis endpoint")) {
        // The height is asked again.
    } else if (in.is(Input::Kind::Enter)) {
        return build(session, 1.0);
    } else if (in.is(Input::Kind::Point)) {
        return build(session, in.where().dist(*center_));
    } else if (in.is(Input::Kind::Text)) {
        auto d = units::parse_distance(in.str());
        if (!d) return std::unexpected(kit::message(msg::kRequiresDistance));
        return build(session, *d);
    } else {
        return std::unexpected(kit::message(msg::kRequiresDistance));
    }
    return Step::Continue;
}

StepResult HelixM::input(Session& session, const Input& in) {
    if (sub_ != HelixSub::None) {
        // A refused answer leaves the sub-question open.
        const HelixSub open = sub_;
        auto r = sub_question(session, in);
        if (!r && open != HelixSub::TurnHeight) sub_ = open;
        return r;
    }
    if (!center_) {
        if (in.is(Input::Kind::Point)) center_ = in.where();
        return Step::Continue;
    }
    if (!base_radius_) return radius(in, true);
    if (!top_radius_) return radius(in, false);
    return height(session, in);
}

double HelixM::base_radius() const {
    const double r = base_radius_.value_or(1.0);
    return std::isfinite(r) ? std::min(std::fabs(r), kLargest) : 1.0;
}

Helix HelixM::helix(double top, double h) const {
    Helix x;
    x.center = center_.value_or(Vec2{}).to3();
    x.baseRadius = base_radius();
    x.topRadius = std::min(std::fabs(top), kLargest);
    x.height = h;
    x.turns = turns();
    x.startAngle = start_angle_.value_or(0.0);
    x.ccw = !clockwise_;
    x.constrain = HelixConstrain::Height;
    return x;
}

StepResult HelixM::build(Session& session, double h) {
    if (!std::isfinite(h) || !(std::fabs(h) <= kLargest)) return std::unexpected(kit::message(msg::kRequiresDistance));
    if (auto added = session.add_entity(helix(top_radius_.value_or(base_radius()), h)); !added) {
        return std::unexpected(added.error());
    }
    return Step::Done;
}

void HelixM::preview(const Session&, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    if (!center_) return;
    const double r = cursor.dist(*center_);
    if (!base_radius_) {
        out.push_back(ent::Circle{center_->to3(), r});
    } else if (!top_radius_) {
        out.push_back(helix(r, 0.0));
    }
}

MachineResult helix_machine(Session&) { return std::make_unique<HelixM>(); }

}  // namespace

const kit::Register helix_commands{
    kit::Command("helix", "Helix", draw::kRowDefaults)
        .menu({"Draw", "Helix"})
        .params(
            "{center, baseRadius, topRadius?, height?, turns?, ccw?, startAngle? (degrees)} \u2192 "
            "{handle}")
        .schema(kHelixParams)
        .machine(&helix_machine)
        .run(&run_helix),
};

}  // namespace brivok_engine::cmd::draw2

// "Control Vertices": a spline on control points of a chosen degree, clamped to its first and
// last point; closed by repeating the first point at the end. The typed face also serves SPLINE
// after its Method option chose CV.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/draw/spline_options.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::draw2 {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = draw::msg;
using brivok_geom::Spline;
using spline_opts::kMaxPoints;

// Builds splines on control points, either from JSON parameters in one call or point by point
// through a prompt machine. Both routes and the preview go through one helper, so closing and
// degree are applied the same way to the curve shown and the curve stored. The machine holds its
// points, its degree and a flag that sends the next answer to the degree question. The SPLINE
// machine can create this one through the registered command and forward its prompts, answers and
// previews to it.
constexpr std::string_view kSplineCvId = "spline.cv";

constexpr kit::Param kSplineCvParams[] = {
    kit::points("control").required().refused_as(msg::kControlRequired),
    kit::integer("degree", 0),
    kit::boolean("closed"),
};

// Takes the list by value, because closing adds a point and the machine must keep its own list
// unchanged. A closed call needs at least one point; both callers that can close check for two
// first.
Spline on_control(std::vector<Vec2> points, std::size_t degree, bool closed) {
    // Closing (0,0), (4,0), (4,3) gives four control points, the last again (0,0), so the curve
    // returns to its start.
    if (closed) points.push_back(points.front());
    Spline s = Spline::from_control(std::move(points), degree);
    // from_control is not told about closing, so the flag has to be set on the result.
    s.closed = closed;
    return s;
}

// {control, degree? (1 to 10, default 3), closed?} -> {"handle"}
std::expected<kit::Answer, EngineError> run_spline_cv(Session& session, const kit::Params& p) {
    auto control = p.points("control");
    if (!control) return std::unexpected(control.error());
    if (control->size() < 2 || control->size() > kMaxPoints) return std::unexpected(p.bad(msg::kControlTwo));
    if (auto ok = spline_opts::within_range(kSplineCvId, "control", *control); !ok) return std::unexpected(ok.error());
    auto degree = p.opt_integer("degree");
    if (!degree) return std::unexpected(degree.error());
    auto closed = p.opt_boolean("closed");
    if (!closed) return std::unexpected(closed.error());
    // Clamping comes before the cast, so the unsigned degree is between 1 and 10: 0 becomes 1, 25
    // becomes 10 and an absent value becomes 3.
    const auto d = static_cast<std::size_t>(std::clamp<std::int64_t>(degree->value_or(3), 1, 10));
    auto h = session.add_entity(on_control(std::move(*control), d, closed->value_or(false)));
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}

// The curve is rebuilt from points_ and degree_ each time it is needed, so the degree can change
// between points without touching those already picked.
class SplineCvM final : public Interactive {
public:
    std::string name() const override { return "SPLINE"; }

    StepResult begin(Session& session) override {
        session.echo(fmt::format("Current settings: Method=CV   Degree={}", degree_));
        return Step::Continue;
    }

    Prompt prompt(const Session&) const override {
        const auto ask = [](std::string text, Accept accept) {
            Prompt p(std::move(text), accept);
            p.style = PromptStyle::Or;
            return p;
        };
        if (asking_degree_) {
            return ask("Enter degree of spline", Accept{.number = true, .enter = true}).with_default(std::to_string(degree_));
        }
        constexpr Accept kPoint{.point = true, .enter = true};
        if (points_.empty()) return ask("Specify first point", kPoint).kw({"Method", "Degree", "Object"});
        Prompt p = ask("Enter next point", kPoint);
        p.base = points_.back();
        // After one point no keyword is offered; Undo appears with the second point and Close with
        // the third.
        if (points_.size() == 2) p.keywords = {"Undo"};
        if (points_.size() >= 3) p.keywords = {"Close", "Undo"};
        return p;
    }

    StepResult input(Session& session, const Input& in) override {
        if (asking_degree_) {
            if (in.is(Input::Kind::Text)) {
                auto d = units::parse_distance(in.str());
                // Written as a negated range test so that a value that is not a number is refused
                // as well. The question stays open after a refusal, because the flag is cleared
                // further down.
                if (!d || !(*d >= 1 && *d <= 10)) return std::unexpected(kit::message(msg::kDegreeRange));
                // The range is checked before the fraction is cut off: 3.7 gives degree 3, while
                // 0.9 and 10.5 are refused.
                degree_ = static_cast<std::size_t>(*d);
            }
            // Enter arrives here without having changed degree_, so it accepts the default shown
            // in the prompt.
            asking_degree_ = false;
            return Step::Continue;
        }
        switch (in.kind()) {
            case Input::Kind::Point:
                if (points_.size() < kMaxPoints) points_.push_back(in.where());
                return Step::Continue;
            case Input::Kind::Keyword:
                if (in.is_keyword("Close")) return finish(session, true);
                if (in.is_keyword("Degree")) {
                    asking_degree_ = true;
                } else if (in.is_keyword("Undo")) {
                    if (!points_.empty()) points_.pop_back();
                    if (!points_.empty()) session.set_last_point(points_.back());
                } else {
                    // Method and Object end up here although the first prompt lists them: this
                    // machine answers with a message and keeps waiting for points.
                    session.echo(fmt::format(msg::kUseSpline, in.str()));
                }
                return Step::Continue;
            case Input::Kind::Enter: return finish(session, false);
            default: return Step::Continue;
        }
    }

    void preview(const Session&, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (points_.empty()) return;
        std::vector<Vec2> with = points_;
        with.push_back(cursor);
        // One picked point and the cursor already make the two control points that finish() asks
        // for, so the preview starts after the first pick.
        out.push_back(on_control(std::move(with), degree_, false));
    }

private:
    StepResult finish(Session& session, bool closed) {
        // Enter with no point or a single one ends the command without an entity and without an
        // error.
        if (points_.size() < 2) return Step::Done;
        if (auto h = session.add_entity(on_control(points_, degree_, closed)); !h) return std::unexpected(h.error());
        return Step::Done;
    }

    // The same default as in run_spline_cv; the two are separate literals and have to be changed
    // together.
    std::size_t degree_ = 3;
    std::vector<Vec2> points_;
    bool asking_degree_ = false;
};

MachineResult spline_cv_machine(Session&) { return std::make_unique<SplineCvM>(); }

}  // namespace

// SplineM::method looks this command up by the name "spline.cv" and needs its machine. Renaming it
// or dropping the machine would make the CV choice fail with a message.
const kit::Register spline_cv_commands{
    kit::Command("spline.cv", "Control Vertices", draw::kRowDefaults)
        .menu({"Draw", "Spline", "Control Vertices"})
        .params("{control: [[x,y],...], degree?: 1..10 (default 3), closed?}")
        .schema(kSplineCvParams)
        .machine(&spline_cv_machine)
        .run(&run_spline_cv),
};

}  // namespace brivok_engine::cmd::draw2

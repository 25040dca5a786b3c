// SPLINE: a curve through fit points (or, from JSON, on control points), and the conversion of
// polylines into splines. The typed face collects fit points with their options and shows the
// curve only in the preview until it is finished; its Method option hands the rest of the
// command to the control-vertex machine.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/draw/spline_options.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/command.hpp"
#include "engine/interactive.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::draw {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::Spline;
using spline_opts::kMaxPoints;

// Creates splines in two ways that share one command: a single call that reads JSON parameters,
// and a prompt machine that collects points over many answers. The call validates its input,
// builds the curve and adds it to the session at once. The machine keeps points and options in its
// own members and adds an entity only when it finishes, fitting the curve with the same function
// as its preview. While an option question, the Method question or the control-vertex machine is
// open, prompts and answers go there before the point handling is reached.
constexpr std::string_view kSplineId = "spline";

// No parameter is marked required, since the one that is needed depends on the form of the
// request; run_spline refuses a request with none of object, fit and control.
constexpr kit::Param kSplineParams[] = {
    kit::points("fit"),
    kit::boolean("closed"),
    kit::value("knots").refused_as(msg::kKnotsValues),
    kit::point("startTangent").refused_as(msg::kStartTangentDirection),
    kit::point("endTangent").refused_as(msg::kEndTangentDirection),
    kit::number("tolerance").zero_or_positive().refused_as(msg::kToleranceSign),
    kit::points("control"),
    kit::integer("degree", 0),
    kit::value("object").refused_as(msg::kObjectHandleOrTrue),
    kit::handles(),
};

// {fit, closed?, knots?, startTangent?, endTangent?, tolerance?} | {control, degree?} |
// {object, ...} -> {"handle"} ({"handles"} for a conversion)
std::expected<kit::Answer, EngineError> run_spline(Session& session, const kit::Params& p) {
    // Tested first, so a request that names an object is a conversion even if it also carries fit
    // or control points, which are then not read.
    if (p.has("object")) return spline_opts::run_object(session, p);
    // Two layers are checked: the outer one holds an error, the inner one is empty when fit is
    // absent and leads to the control branch.
    auto fit = p.opt_points("fit");
    if (!fit) return std::unexpected(fit.error());
    Spline spline;
    if (*fit) {
        // More points than the fit takes are refused like too few.
        if ((*fit)->size() > kMaxPoints || distinct_points(**fit).size() < 2) {
            // 20000 points pass and 20001 are refused. Two copies of (3,4) are refused too,
            // because they leave a single distinct point.
            return std::unexpected(p.bad(msg::kFitTwoDifferent));
        }
        if (auto ok = spline_opts::within_range(kSplineId, "fit", **fit); !ok) return std::unexpected(ok.error());
        auto closed = p.opt_boolean("closed");
        if (!closed) return std::unexpected(closed.error());
        auto opts = spline_opts::fit_options(session, p);
        if (!opts) return std::unexpected(opts.error());
        // The distinct points were only counted: the fit receives the list as given, repeats
        // included.
        spline = Spline::fit_with(**fit, closed->value_or(false), *opts);
    } else {
        auto control = p.opt_points("control");
        if (!control) return std::unexpected(control.error());
        if (!*control) return std::unexpected(p.bad(msg::kFitOrControl));
        if ((*control)->size() < 2 || (*control)->size() > kMaxPoints) return std::unexpected(p.bad(msg::kControlTwo));
        if (auto ok = spline_opts::within_range(kSplineId, "control", **control); !ok) return std::unexpected(ok.error());
        auto degree = spline_opts::control_degree(p);
        if (!degree) return std::unexpected(degree.error());
        spline = Spline::from_control(std::move(**control), *degree);
    }
    auto h = session.add_entity(std::move(spline));
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}


// At most one of cv_, ask_ and asking_method_ is active at a time, because each is entered only
// while the others are off. With none active, answers extend or edit points_.
class SplineM final : public Interactive {
public:
    std::string name() const override { return "SPLINE"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    StepResult begin(Session& session) override;
    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override;

private:
    StepResult finish(Session& session, bool closed);
    StepResult method(Session& session, const Input& in);

    // Starts from the drawing's knot setting, is edited in place by the option questions and is
    // read by both preview and finish.
    spline_opts::FitOptions opts_;
    std::vector<Vec2> points_;
    // Holds a value exactly while an option question is open.
    std::optional<spline_opts::SplineAsk> ask_;
    // Once set it is not cleared, so the choice of CV lasts until the command ends.
    std::unique_ptr<Interactive> cv_;
    bool asking_method_ = false;
};

StepResult SplineM::begin(Session& session) {
    opts_.knots = spline_opts::current_knots(session);
    session.echo(fmt::format("Current settings: Method=Fit   Knots={}", spline_opts::display_name(opts_.knots)));
    return Step::Continue;
}

Prompt SplineM::prompt(const Session& session) const {
    // These checks follow the same order as in input(); if they differed, the user would be shown
    // one question while the answer went to another.
    if (cv_) return cv_->prompt(session);
    if (ask_) return ask_->prompt(opts_, points_);
    const auto ask = [](std::string text, Accept accept) {
        Prompt p(std::move(text), accept);
        p.style = PromptStyle::Or;
        return p;
    };
    if (asking_method_) return ask("Enter spline creation method", Accept{.enter = true}).kw({"Fit", "CV"}).with_default("Fit");
    constexpr Accept kPoint{.point = true, .enter = true};
    if (points_.empty()) return ask("Specify first point", kPoint).kw({"Method", "Knots", "Object"});
    Prompt p = ask("Enter next point", kPoint);
    p.base = points_.back();
    if (points_.size() == 1) return std::move(p).kw({"start Tangency", "toLerance"});
    // The end tangent is offered from two points on because answering it finishes the spline, and
    // finish() makes no curve from fewer than two distinct points.
    if (points_.size() == 2) return std::move(p).kw({"end Tangency", "toLerance", "Undo"});
    return std::move(p).kw({"end Tangency", "toLerance", "Undo", "Close"});
}

// Reached by Enter, by Close and by the answer to the end tangent question; only Close passes
// closed as true.
StepResult SplineM::finish(Session& session, bool closed) {
    // Points that all coincide make no curve: the command ends without one.
    if (distinct_points(points_).size() < 2) return Step::Done;
    if (auto h = session.add_entity(Spline::fit_with(points_, closed, opts_)); !h) return std::unexpected(h.error());
    return Step::Done;
}

StepResult SplineM::method(Session& session, const Input& in) {
    if (in.is_keyword("CV")) {
        // The control-vertex machine is found by its registered command name, so this code depends
        // on that name and on the command having a machine.
        const CommandSpec* spec = find_command("spline.cv");
        if (spec == nullptr || spec->machine == nullptr) return std::unexpected(kit::message(msg::kCvNotAvailable));
        auto machine = spec->machine(session);
        if (!machine) return std::unexpected(machine.error());
        auto step = (*machine)->begin(session);
        if (!step) return std::unexpected(step.error());
        // The state changes only after the new machine was created and has begun. A failure in an
        // earlier step returns with the Method question still open and no half-started machine in
        // cv_.
        asking_method_ = false;
        cv_ = std::move(*machine);
        return *step;
    }
    // Every keyword other than CV, and a bare Enter, keeps the fit method and returns to the point
    // prompts.
    if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Enter)) {
        asking_method_ = false;
        return Step::Continue;
    }
    if (in.is(Input::Kind::Text)) return std::unexpected(kit::message(msg::kInvalidOptionKeyword));
    return Step::Continue;
}

StepResult SplineM::input(Session& session, const Input& in) {
    if (cv_) return cv_->input(session, in);
    if (ask_) {
        // The question writes its answer straight into opts_, so nothing has to be copied back
        // here. On an error ask_ stays set and the same question is asked again.
        auto step = ask_->input(session, in, opts_, points_);
        if (!step) return std::unexpected(step.error());
        switch (*step) {
            case spline_opts::AskStep::Stay: return Step::Continue;
            case spline_opts::AskStep::Back: ask_.reset(); return Step::Continue;
            // The end tangent is already in opts_ at this point, so the question can be dropped
            // before the curve is built.
            case spline_opts::AskStep::Finish: ask_.reset(); return finish(session, false);
            case spline_opts::AskStep::End: return Step::Done;
        }
    }
    if (asking_method_) return method(session, in);
    switch (in.kind()) {
        case Input::Kind::Point:
            // Once the limit is reached, further points are ignored and the command goes on with
            // those it has.
            if (points_.size() < kMaxPoints) points_.push_back(in.where());
            return Step::Continue;
        case Input::Kind::Keyword:
            if (in.is_keyword("Undo")) {
                // Undoing the only point empties the list, which brings back the first-point
                // prompt; the session's last point is then left as it was.
                if (!points_.empty()) points_.pop_back();
                // Relative input goes on from the point the chain now ends at.
                if (!points_.empty()) session.set_last_point(points_.back());
            } else if (in.is_keyword("Close")) {
                return finish(session, true);
            } else if (in.is_keyword("Method")) {
                asking_method_ = true;
            } else if (auto ask = spline_opts::SplineAsk::from_keyword(in.str())) {
                // Tried after Undo, Close and Method, which belong to the machine itself; the
                // remaining keywords each open a question.
                ask_ = std::move(*ask);
            } else {
                return std::unexpected(kit::message(msg::kInvalidOptionKeyword));
            }
            return Step::Continue;
        case Input::Kind::Text: return std::unexpected(kit::message(msg::kPointOrKeyword));
        case Input::Kind::Enter: return finish(session, false);
        default: return Step::Continue;
    }
}

void SplineM::preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    if (cv_) {
        cv_->preview(session, cursor, out);
        return;
    }
    if (points_.empty()) return;
    if (!ask_) {
        // The cursor is added to a copy, so moving it does not add fit points. With one point and
        // the cursor exactly on it, nothing is drawn.
        std::vector<Vec2> with = points_;
        with.push_back(cursor);
        if (distinct_points(with).size() >= 2) out.push_back(Spline::fit_with(with, false, opts_));
        return;
    }
    // A copy again: the tangent under the cursor is only a trial until the question is answered.
    spline_opts::FitOptions opts = opts_;
    const auto toward = [&](Vec2 from) {
        const Vec2 d = cursor - from;
        // A cursor on the fit point gives no direction, so the curve is shown without that tangent
        // rather than with a zero vector.
        return d.len() > 1e-12 ? std::optional<Vec2>(d) : std::nullopt;
    };
    if (ask_->kind == spline_opts::SplineAsk::Kind::StartTangent) opts.start_tangent = toward(points_.front());
    if (ask_->kind == spline_opts::SplineAsk::Kind::EndTangent) opts.end_tangent = toward(points_.back());
    // Here the cursor is not a fit point, so with a single point picked the start tangent question
    // shows no curve.
    if (points_.size() >= 2 && distinct_points(points_).size() >= 2) out.push_back(Spline::fit_with(points_, false, opts));
}

MachineResult spline_machine(Session&) { return std::make_unique<SplineM>(); }

}  // namespace

// The parameter text is written by hand beside the schema, so a change to kSplineParams has to be
// repeated there.
const kit::Register spline_commands{
    kit::Command("spline", "Spline", kRowDefaults)
        .menu({"Draw", "Spline", "Fit Points"})
        .aliases({"spl"})
        .params(
            "{fit: [[x,y],...], closed?, knots?: chord|sqrt|uniform, startTangent?, endTangent? ([dx,dy]), "
            "tolerance?} | {control: [...], degree?} | {object: handle|true, handles?} (polyline to spline)")
        .schema(kSplineParams)
        .machine(&spline_machine)
        .run(&run_spline),
};

}  // namespace brivok_engine::cmd::draw

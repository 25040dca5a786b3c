// SPLINEDIT's typed face: a spline picked, a main menu with fit-data and vertex sub-menus, a
// current point to step through, and an undo of its own edits inside the command. Every edit but
// the join goes through the JSON face, so both faces share their checks and messages.
#include <algorithm>
#include <cmath>
#include <memory>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/absorbed.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/in_range.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/cmd/modify/splinedit/msg.hpp"
#include "engine/cmd/modify/splinedit/splinedit.hpp"
#include "engine/command.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::splinedit {

namespace {

namespace ent = brivok_doc::entity;
using Kind = Input::Kind;
using Type = ent::EntityKind::Type;

// Enter is accepted in all four sets, because the steps use it to take a default, to go back or to
// leave. `kPointMenu` serves steps where a location and a keyword are both valid answers.
constexpr Accept kPoint{.point = true, .enter = true};
constexpr Accept kMenu{.text = true, .enter = true};
constexpr Accept kNumber{.number = true, .text = true, .enter = true};
constexpr Accept kPointMenu{.point = true, .text = true, .enter = true};

// `prompt` and `input` both switch on this, so a new step needs a case in each. A step that works
// on fit points must also be listed in `marks`, which otherwise hands out control points.
enum class StepId : std::uint8_t {
    Pick,
    Main,
    Precision,
    FitMenu,
    AddFitPick,
    AddFitPlace,
    DeleteFit,
    Kink,
    MoveFit,
    StartTangent,
    EndTangent,
    FitTolerance,
    VertexMenu,
    DeleteVertex,
    MoveVertex,
    Weight,
    AddVertex,
    Elevate,
    JoinSelect,
    SelectPoint,
};

// Both kinds carry a location that `where()` returns, so the steps treat a typed point and a pick
// alike.
bool is_point(const Input& in) { return in.is(Kind::Point) || in.is(Kind::Pick); }

// Gives nothing for a word or a value that isn't finite. Callers use that either to refuse the
// input or, in `weight_step`, to go on and read it as a keyword.
std::optional<double> number_of(const Input& in) {
    if (!in.is(Kind::Text)) return std::nullopt;
    auto v = units::parse_distance(brivok_base::ascii::trim(in.str()));
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// Compares whole words exactly, so "cl" doesn't match "close". Each abbreviation has to be listed.
bool any_of(const std::string& w, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), w) != words.end();
}


// Keeps the handle rather than the spline, and reads the geometry again at each input, so it never
// works on a stale copy. `pick` must succeed before the menus are reached. After that, `input`
// checks that the spline still exists before it calls a step, which is why steps dereference
// `spline(session)` without a test of their own.
class SplineditM final : public Interactive {
public:
    std::string name() const override { return "SPLINEDIT"; }

    StepResult begin(Session&) override { return Step::Continue; }

    // Without a readable spline the selection prompt is shown whatever `step_` says, which covers
    // both the start and a spline erased in the meantime. The remaining cases may therefore use
    // `s` freely.
    Prompt prompt(const Session& session) const override {
        const auto s = spline(session);
        if (!s) return Prompt(std::string(msg::kSelectSpline), kPoint);
        // Sets the base point only when the index is in range. An edit may have shortened the list
        // since `current_` was set.
        const auto base_at = [&](Prompt p, const std::vector<Vec2>& list, std::size_t i) {
            if (i < list.size()) p.base = list[i];
            return p;
        };
        const std::vector<std::string> nav = {"Next", "Previous", "Select point", "eXit"};
        switch (step_) {
        case StepId::Pick: return Prompt(std::string(msg::kSelectSpline), kPoint);
        // The offered words follow the spline's state, but any word can be typed, so `main_menu`
        // tests the same conditions again.
        case StepId::Main: {
            std::vector<std::string> kw = {s->closed ? "Open" : "Close", "Join"};
            if (!s->fit.empty()) kw.emplace_back("Fit data");
            for (const char* k : {"Edit vertex", "convert to Polyline", "Reverse", "Undo", "eXit"}) kw.emplace_back(k);
            return Prompt(std::string(msg::kEnterOption), kMenu).kw(kw).with_default("eXit");
        }
        case StepId::Precision: return Prompt(std::string(msg::kPrecision), kNumber).with_default("10");
        case StepId::FitMenu:
            return Prompt(std::string(msg::kFitOption), kMenu)
                .kw({"Add", s->closed ? "Open" : "Close", "Delete", "Kink", "Move", "Purge", "Tangents", "toLerance",
                     "eXit"})
                .with_default("eXit");
        case StepId::AddFitPick:
        case StepId::DeleteFit: return Prompt(std::string(msg::kExistingFit), kPoint);
        case StepId::AddFitPlace:
            return base_at(Prompt(std::string(msg::kNewFit), kPointMenu).kw({"After", "Before"}), s->fit, current_);
        case StepId::Kink: return Prompt(std::string(msg::kKinkPoint), kPoint);
        case StepId::MoveFit:
            // The default "N" matches `move_step`, where Enter goes to the next point.
            return base_at(Prompt(std::string(msg::kNewLocation), kPointMenu).kw(nav).with_default("N"), s->fit,
                           current_);
        case StepId::StartTangent:
            return base_at(Prompt(std::string(msg::kStartTangent), kPointMenu).kw({"System default"}), s->fit, 0);
        case StepId::EndTangent:
            // The empty case avoids 0 - 1, which would wrap around in an unsigned type. Index 0 of
            // an empty list is then ignored by `base_at`.
            return base_at(Prompt(std::string(msg::kEndTangent), kPointMenu).kw({"System default"}), s->fit,
                           s->fit.empty() ? 0 : s->fit.size() - 1);
        case StepId::FitTolerance:
            return Prompt(std::string(msg::kTolerancePrompt), kNumber).with_default(modify::msg::fixed4(s->fit_opts.tolerance));
        case StepId::VertexMenu:
            return Prompt(std::string(msg::kVertexOption), kMenu)
                .kw({"Add", "Delete", "Elevate order", "Move", "Weight", "eXit"})
                .with_default("eXit");
        case StepId::DeleteVertex: return Prompt(std::string(msg::kControlPoint), kPoint);
        case StepId::MoveVertex:
            return base_at(Prompt(std::string(msg::kNewLocation), kPointMenu).kw(nav).with_default("N"), s->control,
                           current_);
        case StepId::Weight: {
            // An empty weight list stands for weight 1 at every control point.
            const double w = s->weights.empty() ? 1.0 : s->weight(current_);
            return Prompt(msg::weight_prompt(modify::msg::fixed4(w)), kNumber).kw(nav).with_default("N");
        }
        case StepId::AddVertex: return Prompt(std::string(msg::kPointOnSpline), kPoint);
        case StepId::Elevate:
            // Order is degree plus one, so a cubic spline shows 4.
            return Prompt(std::string(msg::kNewOrder), kNumber).with_default(std::to_string(s->degree + 1));
        case StepId::JoinSelect: {
            // The selection phase supplies the prompt's other settings; only the wording is
            // replaced.
            Prompt p = join_phase_.prompt();
            p.text = std::string(msg::kJoinPrompt);
            return p;
        }
        case StepId::SelectPoint:
            // `return_` tells which kind of point is being chosen, as `marks` does for the same
            // step.
            return Prompt(std::string(return_ == StepId::MoveFit ? msg::kSpecifyFit : msg::kSpecifyControl), kPoint);
        }
        return {};
    }

    StepResult input(Session& session, const Input& in) override {
        // Runs before every step. A spline can vanish or change type between two inputs, and the
        // steps below would then dereference an empty optional.
        if (handle_ && !spline(session)) {
            // Forgotten, so that the "Select spline" prompt shown now takes the next pick.
            handle_.reset();
            step_ = StepId::Pick;
            return std::unexpected(refuse(msg::kErased));
        }
        switch (step_) {
        case StepId::Pick: return pick(session, in);
        case StepId::Main: return main_menu(session, in);
        case StepId::Precision: return precision(session, in);
        case StepId::FitMenu: return fit_menu(session, in);
        case StepId::AddFitPick: return add_fit_pick(session, in);
        case StepId::AddFitPlace: return add_fit_place(session, in);
        case StepId::DeleteFit: return delete_fit_step(session, in);
        case StepId::Kink: return kink_step(session, in);
        case StepId::MoveFit:
        case StepId::MoveVertex: return move_step(session, in);
        case StepId::StartTangent:
        case StepId::EndTangent: return tangent_step(session, in);
        case StepId::FitTolerance: return tolerance_step(session, in);
        case StepId::VertexMenu: return vertex_menu(session, in);
        case StepId::DeleteVertex: return delete_vertex_step(session, in);
        case StepId::Weight: return weight_step(session, in);
        case StepId::AddVertex: return add_vertex_step(session, in);
        case StepId::Elevate: return elevate_step(session, in);
        case StepId::JoinSelect: return join_step(session, in);
        case StepId::SelectPoint: return select_point(session, in);
        }
        return Step::Continue;
    }

    // Marks the current point with a cross and, except for weights, draws a line from it to the
    // cursor. A weight edit has no target position, so a line would mislead.
    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (step_ != StepId::AddFitPlace && step_ != StepId::MoveFit && step_ != StepId::MoveVertex &&
            step_ != StepId::Weight) {
            return;
        }
        const auto list = marks(session);
        if (current_ >= list.size()) return;
        const Vec2 v = list[current_];
        // The arm length is in pixels turned into drawing units, so the cross looks the same at
        // any zoom: with a pixel of 0.5 units the arms reach 4 units each way.
        const double e = 8 * session.pixel_size();
        out.push_back(ent::Line{{v.x - e, v.y - e, 0}, {v.x + e, v.y + e, 0}});
        out.push_back(ent::Line{{v.x - e, v.y + e, 0}, {v.x + e, v.y - e, 0}});
        if (step_ != StepId::Weight) out.push_back(ent::Line{{v.x, v.y, 0}, {cursor.x, cursor.y, 0}});
    }

private:
    // Returns a copy, which stays valid while an edit replaces the entity. No handle, no drawing,
    // a missing entity and an entity of another type all give the same empty result.
    std::optional<Spline> spline(const Session& session) const {
        if (!handle_) return std::nullopt;
        auto d = session.doc();
        if (!d) return std::nullopt;
        const auto e = (*d)->entity(*handle_);
        if (!e) return std::nullopt;
        const auto* s = e->kind.get_if<Type::Spline>();
        return s ? std::optional<Spline>(*s) : std::nullopt;
    }

    // The points of the current step: fit points while editing them, else the distinct control
    // points.
    std::vector<Vec2> marks(const Session& session) const {
        const auto s = spline(session);
        if (!s) return {};
        // Depends on `step_`, and for SelectPoint on `return_` as well, so callers must ask for
        // the marks before they change the step.
        const bool fit = step_ == StepId::AddFitPick || step_ == StepId::AddFitPlace || step_ == StepId::DeleteFit ||
                         step_ == StepId::MoveFit || (step_ == StepId::SelectPoint && return_ == StepId::MoveFit);
        if (fit) return s->fit;
        // A leading part of the control list, so an index into the marks is also a valid index
        // into `control`.
        return {s->control.begin(), s->control.begin() + static_cast<std::ptrdiff_t>(distinct(*s))};
    }

    // Runs one edit (the request's values set by `fill`) and remembers the geometry it replaced.
    template <class F>
    StepResult apply(Session& session, std::string_view option, F fill) {
        if (!handle_) return std::unexpected(refuse(msg::kNoSpline));
        // The old geometry is fetched before the edit runs, because it can't be recovered from the
        // drawing afterwards.
        auto e = curves::entity(session, *handle_);
        if (!e) return std::unexpected(e.error());
        SplineditRequest request;
        request.option = option;
        fill(request);
        // A spline the drawing can't hold is refused at once and leaves Undo as it was.
        if (auto r = kit::in_range(session, [&] { return splinedit_apply(session, *handle_, request); }); !r) {
            return std::unexpected(r.error());
        }
        // Reached only on success, so a refused edit adds no entry and one Undo matches one edit
        // that took effect.
        history_.push_back(std::move(e->kind));
        return Step::Continue;
    }
    // For options that need no values beyond their name.
    StepResult apply(Session& session, std::string_view option) {
        return apply(session, option, [](SplineditRequest&) {});
    }

    // Navigation words of the stepping steps; false for any other word.
    bool step_mark(const Session& session, const std::string& w) {
        const auto list = marks(session);
        // At least 1, since the count is used as a divisor below.
        const std::size_t c = list.empty() ? 1 : list.size();
        if (w == "next" || w == "n") {
            current_ = (current_ + 1) % c;
        } else if (w == "previous" || w == "p") {
            // Adds `c - 1` instead of subtracting 1, which would wrap below zero. With 5 points
            // and the first one current, (0 + 5 - 1) % 5 gives 4, the last.
            current_ = (current_ + c - 1) % c;
        } else if (w == "select point" || w == "s") {
            // Remembers the stepping step, so that `select_point` can return to it with the new
            // current point.
            return_ = step_;
            step_ = StepId::SelectPoint;
        } else if (w == "exit" || w == "x") {
            // Only MoveFit belongs to the fit menu; MoveVertex and Weight go back to the vertex
            // menu.
            step_ = step_ == StepId::MoveFit ? StepId::FitMenu : StepId::VertexMenu;
        } else {
            return false;
        }
        return true;
    }

    // Built inside the call to `jump`. The word lists refer to temporary arrays of that call, so a
    // Jump must not be stored for later.
    struct Jump {
        std::initializer_list<std::string_view> words;
        StepId to;
    };

    // Moves to the step a menu word leads to without an edit; false when none does. Steps that
    // walk the marks start at the first.
    bool jump(const std::string& w, std::initializer_list<Jump> jumps) {
        for (const Jump& j : jumps) {
            if (!any_of(w, j.words)) continue;
            current_ = 0;
            step_ = j.to;
            return true;
        }
        return false;
    }

    // A failed pick returns an error but leaves `step_` at Pick, so the user can try again. The
    // handle is stored only after the type check, so it starts out naming a spline.
    StepResult pick(Session& session, const Input& in) {
        if (in.is(Kind::Enter)) return Step::Cancel;
        if (!is_point(in)) return Step::Continue;
        const auto h = curves::pick_at(session, in.where());
        if (!h) return std::unexpected(refuse(kit::msg::kInvalidSelection));
        auto e = curves::entity(session, *h);
        if (!e) return std::unexpected(e.error());
        if (e->kind.type() != Type::Spline) return std::unexpected(refuse(msg::kNotSpline));
        handle_ = *h;
        session.mirror_selection({*h});
        step_ = StepId::Main;
        return Step::Continue;
    }

    StepResult main_menu(Session& session, const Input& in) {
        const auto s = spline(session);
        // Enter takes the default, eXit, and clears the selection just as the typed word does
        // further down.
        if (in.is(Kind::Enter)) {
            session.set_selection({});
            return Step::Done;
        }
        const auto w = kit::typed_word(in);
        if (!w) return Step::Continue;
        if (any_of(*w, {"c", "close"})) return apply(session, "close");
        if (any_of(*w, {"o", "open"})) return apply(session, "open");
        if (any_of(*w, {"j", "join"})) {
            if (s->closed) {
                // An echo rather than an error: the word is valid, only this spline can't use it,
                // and the menu stays open.
                session.echo(std::string(msg::kJoinClosed));
            } else {
                // Starts with an empty selection, so objects picked for an earlier join don't
                // carry over.
                join_phase_.reset();
                step_ = StepId::JoinSelect;
            }
            return Step::Continue;
        }
        if (any_of(*w, {"f", "fit data"})) {
            if (s->fit.empty()) {
                session.echo(std::string(msg::kNoFitData));
            } else {
                step_ = StepId::FitMenu;
            }
            return Step::Continue;
        }
        if (jump(*w, {{{"e", "edit vertex"}, StepId::VertexMenu}, {{"p", "convert to polyline"}, StepId::Precision}})) {
            return Step::Continue;
        }
        if (any_of(*w, {"r", "reverse"})) return apply(session, "reverse");
        if (any_of(*w, {"u", "undo"})) return undo(session);
        if (any_of(*w, {"x", "exit"})) {
            session.set_selection({});
            return Step::Done;
        }
        return std::unexpected(refuse(msg::kInvalidKeyword));
    }

    // Any input other than text, such as Enter, takes 10. Conversion ends the command, since the
    // later steps need a spline; a refused conversion stays at this step.
    StepResult precision(Session& session, const Input& in) {
        double value = 10;
        if (in.is(Kind::Text)) {
            const auto v = number_of(in);
            if (!v || *v < 0 || *v > 99) return std::unexpected(refuse(msg::kPrecisionRange));
            // Typed values from 0 to 99 are accepted and rounded. The clamp below then lifts 0, or
            // 0.4 rounded to 0, to 1, so there is always something to sample.
            value = std::round(*v);
        }
        auto r = apply(session, "polyline", [&](SplineditRequest& q) { q.precision = static_cast<std::size_t>(std::clamp(value, 1.0, 99.0)); });
        if (!r) return r;
        session.set_selection({});
        return Step::Done;
    }

    // Words that only change the step go through `jump`; words that edit go through `apply`.
    // Tolerance answers to "l", because "t" stands for tangents.
    StepResult fit_menu(Session& session, const Input& in) {
        if (in.is(Kind::Enter)) {
            step_ = StepId::Main;
            return Step::Continue;
        }
        const auto w = kit::typed_word(in);
        if (!w) return Step::Continue;
        if (jump(*w, {{{"a", "add"}, StepId::AddFitPick},
                      {{"d", "delete"}, StepId::DeleteFit},
                      {{"k", "kink"}, StepId::Kink},
                      {{"m", "move"}, StepId::MoveFit},
                      {{"l", "tolerance"}, StepId::FitTolerance},
                      {{"x", "exit"}, StepId::Main}})) {
            return Step::Continue;
        }
        if (any_of(*w, {"c", "close"})) {
            return apply(session, "close");
        } else if (any_of(*w, {"o", "open"})) {
            return apply(session, "open");
        } else if (any_of(*w, {"p", "purge"})) {
            auto r = apply(session, "purge");
            // Without fit points this menu has nothing left to work on, so a successful purge goes
            // back to the main menu. A failed one stays here.
            if (r) step_ = StepId::Main;
            return r;
        } else if (any_of(*w, {"t", "tangents"})) {
            if (spline(session)->closed) {
                session.echo(std::string(msg::kClosedNoTangents));
            } else {
                // Drops a start direction left from an earlier round that was never finished.
                start_tangent_.reset();
                step_ = StepId::StartTangent;
            }
        } else {
            return std::unexpected(refuse(msg::kInvalidKeyword));
        }
        return Step::Continue;
    }

    StepResult add_fit_pick(Session& session, const Input& in) {
        if (in.is(Kind::Enter)) {
            step_ = StepId::FitMenu;
            return Step::Continue;
        }
        if (!is_point(in)) return Step::Continue;
        // Picks the nearest fit point however far away it is; there is no pick radius.
        const auto i = nearest(spline(session)->fit, in.where());
        if (!i) return std::unexpected(refuse(msg::kNoFitData));
        current_ = *i;
        // Each newly picked point starts with "after", so an earlier "Before" doesn't linger.
        before_ = false;
        step_ = StepId::AddFitPlace;
        return Step::Continue;
    }

    StepResult add_fit_place(Session& session, const Input& in) {
        if (in.is(Kind::Enter)) {
            step_ = StepId::AddFitPick;
            return Step::Continue;
        }
        // The two words only set the side for the next point and keep the step. Any other word
        // changes nothing.
        if (const auto w = kit::typed_word(in)) {
            if (any_of(*w, {"a", "after"})) before_ = false;
            if (any_of(*w, {"b", "before"})) before_ = true;
            return Step::Continue;
        }
        if (!is_point(in)) return Step::Continue;
        auto r = apply(session, "fitadd", [&](SplineditRequest& q) {
            q.index = current_;
            q.to = in.where();
            q.before = before_;
        });
        if (!r) return r;
        // The new point becomes current, so further picks continue from it. With A, B, C and B
        // current, placing X gives A, B, X, C and the next point follows X. The index is looked up
        // again because a kink run may have pushed X further back than one place.
        if (const auto i = nearest(spline(session)->fit, in.where())) current_ = *i;
        before_ = false;
        return Step::Continue;
    }

    // Stays at this step after a deletion, so several points can be removed in a row until Enter.
    // Each pick is compared with the list as it stands after the previous one.
    StepResult delete_fit_step(Session& session, const Input& in) {
        if (in.is(Kind::Enter)) {
            step_ = StepId::FitMenu;
            return Step::Continue;
        }
        if (!is_point(in)) return Step::Continue;
        const auto i = nearest(spline(session)->fit, in.where());
        if (!i) return std::unexpected(refuse(msg::kNoFitData));
        return apply(session, "fitdelete", [&](SplineditRequest& q) { q.index = *i; });
    }

    StepResult kink_step(Session& session, const Input& in) {
        if (in.is(Kind::Enter)) {
            step_ = StepId::FitMenu;
            return Step::Continue;
        }
        if (!is_point(in)) return Step::Continue;
        // The raw pick is passed on; `kink` finds the nearest point on the curve itself.
        return apply(session, "kink", [&](SplineditRequest& q) { q.at = in.where(); });
    }

    // Serves both fit points and control points; `step_` decides the option, and `marks` follows
    // the same step. The current point doesn't advance after a move, so it can be placed again
    // before Next.
    StepResult move_step(Session& session, const Input& in) {
        if (in.is(Kind::Enter)) {
            step_mark(session, "next");
            return Step::Continue;
        }
        if (const auto w = kit::typed_word(in)) {
            if (!step_mark(session, *w)) return std::unexpected(refuse(msg::kInvalidKeyword));
            return Step::Continue;
        }
        if (!is_point(in)) return Step::Continue;
        const bool fit = step_ == StepId::MoveFit;
        return apply(session, fit ? "fitmove" : "vertexmove", [&](SplineditRequest& q) {
            q.index = current_;
            q.to = in.where();
        });
    }

    // Called twice, first for the start and then for the end. A point gives a direction, while
    // Enter or "System default" leaves `dir` empty, meaning no tangent at that end. Other input is
    // ignored.
    StepResult tangent_step(Session& session, const Input& in) {
        const bool start = step_ == StepId::StartTangent;
        std::optional<Vec2> dir;
        if (is_point(in)) {
            const auto s = spline(session);
            const Vec2 end = s->fit.empty() ? Vec2{} : (start ? s->fit.front() : s->fit.back());
            // Points from the curve's end to the pick: an end at (2, 0) and a pick at (5, 4) give
            // (3, 4), which becomes (0.6, 0.8) when normalised.
            dir = in.where() - end;
            // A pick on the end itself has no direction, and such a short vector can't be
            // normalised sensibly.
            if (dir->len() <= 1e-12) return std::unexpected(refuse(msg::kTangentAway));
        } else if (in.is(Kind::Enter)) {
        } else if (const auto w = kit::typed_word(in); w && any_of(*w, {"s", "system default"})) {
        } else {
            return Step::Continue;
        }
        if (start) {
            // Only stored for now. The edit runs once both ends are answered, so a single Undo
            // takes back both.
            start_tangent_ = dir;
            step_ = StepId::EndTangent;
            return Step::Continue;
        }
        auto r = apply(session, "tangents", [&](SplineditRequest& q) {
            // The request takes unit directions.
            const auto unit = [](const std::optional<Vec2>& d) { return d ? std::optional<Vec2>(d->normalized()) : d; };
            q.start = unit(start_tangent_);
            q.end = unit(dir);
        });
        if (!r) return r;
        step_ = StepId::FitMenu;
        return Step::Continue;
    }

    // Enter keeps the current tolerance without running an edit, so it adds nothing to Undo. A
    // refused value stays at this step.
    StepResult tolerance_step(Session& session, const Input& in) {
        if (in.is(Kind::Text)) {
            const auto v = number_of(in);
            if (!v || *v < 0) return std::unexpected(refuse(msg::kFitTolerance));
            auto r = apply(session, "tolerance", [&](SplineditRequest& q) { q.tolerance = *v; });
            if (!r) return r;
        }
        step_ = StepId::FitMenu;
        return Step::Continue;
    }

    // Every word here only changes the step; the edits happen in the steps it leads to. Unknown
    // words are refused and the menu stays.
    StepResult vertex_menu(Session& session, const Input& in) {
        (void)session;
        if (in.is(Kind::Enter)) {
            step_ = StepId::Main;
            return Step::Continue;
        }
        const auto w = kit::typed_word(in);
        if (!w) return Step::Continue;
        if (jump(*w, {{{"a", "add"}, StepId::AddVertex},
                      {{"d", "delete"}, StepId::DeleteVertex},
                      {{"e", "elevate order"}, StepId::Elevate},
                      {{"m", "move"}, StepId::MoveVertex},
                      {{"w", "weight"}, StepId::Weight},
                      {{"x", "exit"}, StepId::Main}})) {
            return Step::Continue;
        }
        return std::unexpected(refuse(msg::kInvalidKeyword));
    }

    StepResult delete_vertex_step(Session& session, const Input& in) {
        if (in.is(Kind::Enter)) {
            step_ = StepId::VertexMenu;
            return Step::Continue;
        }
        if (!is_point(in)) return Step::Continue;
        // At this step the marks are control points, so the index found can be sent as it is.
        const auto i = nearest(marks(session), in.where());
        if (!i) return std::unexpected(refuse(msg::kNoControl));
        return apply(session, "vertexdelete", [&](SplineditRequest& q) { q.index = *i; });
    }

    // Numbers are tried before words, so navigation words reach `step_mark` only when the text
    // isn't a number. The current point stays after a change, and Enter moves to the next one.
    StepResult weight_step(Session& session, const Input& in) {
        if (in.is(Kind::Enter)) {
            step_mark(session, "next");
            return Step::Continue;
        }
        if (const auto v = number_of(in)) {
            // Zero is refused along with negative weights.
            if (*v <= 0) return std::unexpected(refuse(msg::kPositiveWeight));
            return apply(session, "weight", [&](SplineditRequest& q) {
                q.index = current_;
                q.weight = *v;
            });
        }
        if (const auto w = kit::typed_word(in); w && !step_mark(session, *w)) {
            return std::unexpected(refuse(msg::kInvalidKeyword));
        }
        return Step::Continue;
    }

    StepResult add_vertex_step(Session& session, const Input& in) {
        if (in.is(Kind::Enter)) {
            step_ = StepId::VertexMenu;
            return Step::Continue;
        }
        if (!is_point(in)) return Step::Continue;
        // Sends a location and no index, so where the new control point falls in the list is left
        // to the edit.
        return apply(session, "vertexadd", [&](SplineditRequest& q) { q.at = in.where(); });
    }

    StepResult elevate_step(Session& session, const Input& in) {
        if (in.is(Kind::Text)) {
            const auto v = number_of(in);
            // The range keeps the cast below within bounds, and the floor test refuses 4.5, which
            // the cast would silently cut to 4.
            if (!v || *v < 1 || *v > 1000 || std::floor(*v) != *v) return std::unexpected(refuse(msg::kWholeNumber));
            auto r = apply(session, "elevate", [&](SplineditRequest& q) { q.order = static_cast<std::size_t>(*v); });
            if (!r) return r;
        }
        // Also reached by Enter, which leaves the order unchanged although the prompt shows one as
        // default.
        step_ = StepId::VertexMenu;
        return Step::Continue;
    }

    // Doesn't use `apply`, because a join also removes other entities and Undo needs those back as
    // well as the old spline.
    StepResult join_step(Session& session, const Input& in) {
        auto fed = join_phase_.feed(session, in);
        if (!fed) return std::unexpected(fed.error());
        if (fed->outcome == kit::SelectPhase::Outcome::Selecting) return Step::Continue;
        // Set before the join runs, so the main menu follows whether it succeeds, fails or has
        // nothing selected.
        step_ = StepId::Main;
        if (fed->outcome == kit::SelectPhase::Outcome::Nothing) return Step::Continue;
        // Copied before the join for the same reason as in `apply`, and moved to the history only
        // once the join has succeeded.
        auto e = curves::entity(session, *handle_);
        if (!e) return std::unexpected(e.error());
        const auto* s = e->kind.get_if<Type::Spline>();
        auto removed = join(session, *handle_, s != nullptr && s->closed, fed->handles);
        if (!removed) return std::unexpected(removed.error());
        history_.push_back(std::move(e->kind));
        // Must come before the record below, which moves the list away.
        session.echo(msg::joined(removed->size()));
        // The depth is taken after the push, so it equals the history size whenever this join is
        // the latest edit not yet undone.
        joins_.push_back({history_.size(), std::move(*removed)});
        session.mirror_selection({*handle_});
        return Step::Continue;
    }

    StepResult select_point(Session& session, const Input& in) {
        if (in.is(Kind::Enter)) {
            step_ = return_;
            return Step::Continue;
        }
        if (!is_point(in)) return Step::Continue;
        // Read while `step_` is still SelectPoint, so that `return_` selects the list. Enter above
        // keeps the current point instead.
        const auto i = nearest(marks(session), in.where());
        current_ = i.value_or(0);
        step_ = return_;
        return Step::Continue;
    }

    // Takes back one edit per call, newest first. After close, join and reverse the history holds
    // 3 entries and the join has depth 2: the first undo restores the reversed spline, the second
    // finds 2 equal to 2 and also puts the absorbed curves back.
    StepResult undo(Session& session) {
        if (!joins_.empty() && joins_.back().depth == history_.size()) {
            if (auto r = curves::put_back(session, joins_.back().removed); !r) return std::unexpected(r.error());
            // Dropped only after the curves are back. If restoring the spline below then fails, a
            // repeated Undo won't add them a second time.
            joins_.pop_back();
        }
        // A recorded join has a depth of at least 1, so the block above never runs with an empty
        // history.
        if (history_.empty()) {
            session.echo(std::string(msg::kAllUndone));
            return Step::Continue;
        }
        if (auto w = modify2::set_kind(session, *handle_, history_.back()); !w) return std::unexpected(w.error());
        // Removed only once the drawing has accepted the old geometry, so a failed undo can be
        // repeated.
        history_.pop_back();
        return Step::Continue;
    }

    // Ties the entities a join removed to its place in the history; `undo` compares `depth` with
    // the history size to find its turn.
    struct JoinRecord {
        std::size_t depth = 0;
        curves::Absorbed removed;
    };

    // Empty until a spline is picked, and again after it is found missing.
    std::optional<Handle> handle_;
    std::optional<Vec2> start_tangent_;
    // The spline's geometry before each successful edit, oldest first. Joins are in here too, with
    // their removed curves in `joins_`.
    std::vector<ent::EntityKind> history_;
    kit::SelectPhase join_phase_;
    std::vector<JoinRecord> joins_;
    // Index into `marks`, set to 0 by `jump`. A deletion can leave it past the end, so readers
    // check the range.
    std::size_t current_ = 0;
    bool before_ = false;
    StepId step_ = StepId::Pick;
    // The stepping step that SelectPoint goes back to; it has meaning only while that step is
    // active.
    StepId return_ = StepId::MoveFit;
};

}  // namespace

// A new object for each run, so history, joins and the picked spline don't outlive the command.
MachineResult splinedit_machine(Session&) { return std::make_unique<SplineditM>(); }

}  // namespace brivok_engine::cmd::splinedit

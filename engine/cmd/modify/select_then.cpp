// The select-then-act machine of the modify commands.
#include "engine/cmd/modify/select_then.hpp"

#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/modify/explode.hpp"
#include "engine/cmd/modify/join.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/transform.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::modify {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::Mat3;
using Kind = Input::Kind;

using internal::ask;
using internal::kPointEnter;
using internal::kTiny;

// The direction from a to b in [0, 2π); 0 when it is not finite or rounds up to a whole turn.
double direction(Vec2 a, Vec2 b) {
    // atan2 gives a value from -π to π, and the negative half is moved up by one turn: from (0,0)
    // to (0,-1) is -π/2, returned as 3π/2.
    double t = std::atan2(b.y - a.y, b.x - a.x);
    if (t < 0.0) t += brivok_geom::kTau;
    // A tiny negative angle such as -1e-20 plus a full turn rounds to the full turn itself, which
    // lies outside the range.
    if (!std::isfinite(t) || t >= brivok_geom::kTau) return 0.0;
    return t;
}

// Refuses NaN, infinity and lengths within kTiny of zero, so that the result can serve as a scale
// factor or as a divisor.
bool positive(double v) { return std::isfinite(v) && v > kTiny; }

// For the questions that take a pick, a typed value or Enter for the default.
constexpr Accept kPointNumberEnter{.point = true, .number = true, .enter = true};

}  // namespace

std::string op_name(ModifyOp op) {
    switch (op) {
        case ModifyOp::Erase: return "ERASE";
        case ModifyOp::Move: return "MOVE";
        case ModifyOp::Copy: return "COPY";
        case ModifyOp::Rotate: return "ROTATE";
        case ModifyOp::Scale: return "SCALE";
        case ModifyOp::Mirror: return "MIRROR";
        case ModifyOp::Explode: return "EXPLODE";
        case ModifyOp::Join: return "JOIN";
    }
    return {};
}

// With objects already selected, ERASE, EXPLODE and JOIN run at once from here; the other
// operations go on to ask for their first point.
StepResult SelectThen::begin(Session& session) {
    phase_.begin(session);
    if (!phase_.done()) return Step::Continue;
    targets_ = phase_.handles();
    return apply(session);
}

// Runs the operations that need nothing beyond the selection. For the rest it returns Continue,
// and input() leads them through their points.
StepResult SelectThen::apply(Session& session) {
    switch (op_) {
        case ModifyOp::Erase: {
            auto r = erase(session, targets_);
            if (!r) {
                // The error goes out while the command is still active. From here on input() takes
                // only Enter, so the failed operation isn't run again on the same targets.
                spent_ = true;
                return std::unexpected(r.error());
            }
            return Step::Done;
        }
        case ModifyOp::Explode: {
            auto r = explode(session, targets_);
            if (!r) {
                spent_ = true;
                return std::unexpected(r.error());
            }
            return Step::Done;
        }
        case ModifyOp::Join: {
            auto joined = join(session, targets_);
            if (!joined) {
                // A refused join is told as a message and ends the command normally, unlike a
                // failed erase or explode.
                session.echo(joined.error().text());
                return Step::Done;
            }
            // Fetched after the join, because the count below depends on which targets are gone.
            auto d = session.doc();
            if (!d) return std::unexpected(d.error());
            std::size_t count = 0;
            // Counts the targets that went into the result: the one that became it and those no
            // longer in any space. With four selected, one kept as the result, two absorbed and
            // one left alone, the count is 3.
            for (Handle h : targets_) count += (h == *joined || !(*d)->space_of(h)) ? 1 : 0;
            const auto result = (*d)->entity(*joined);
            // If the result can't be read, the message falls back to "polyline".
            const auto type = result ? result->kind.type() : ent::EntityKind::Type::LwPolyline;
            const char* noun = type == ent::EntityKind::Type::Ellipse  ? "ellipse"
                               : type == ent::EntityKind::Type::Spline ? "spline"
                                                                       : "polyline";
            session.echo(msg::joined_into(count, noun));
            return Step::Done;
        }
        default: return Step::Continue;
    }
}

// The common ending of the operations that take points; clearing the selection here keeps it in
// place while the command is still asking.
StepResult SelectThen::finish(Session& session) {
    session.set_selection({});
    return Step::Done;
}

// Continue means only that the change succeeded. Callers test for an error and then decide
// themselves whether to finish, since COPY goes on after each placement.
StepResult SelectThen::transform(Session& session, const Mat3& m, bool copy) {
    auto r = transform_entities(session, targets_, m, copy);
    if (!r) return std::unexpected(r.error());
    return Step::Continue;
}

// Both typed and picked factors end here, and so do the quotients of the Reference option. The
// check comes first, so an unusable factor is neither remembered nor applied and the question
// stays open.
StepResult SelectThen::scale_by(Session& session, Vec2 base, double factor) {
    if (!positive(factor)) return std::unexpected(kit::message(msg::kPositiveNumber));
    // Offered as the default the next time a scale factor is asked for.
    session.module_state<TransformMemory>().scale_factor = factor;
    if (auto r = transform(session, Mat3::scale_about(base, factor), copy_option_); !r) return r;
    return finish(session);
}

// The order of the checks matters: a spent command takes nothing but Enter, an unfinished
// selection takes all input, and only then does the operation's own handler see any.
StepResult SelectThen::input(Session& session, const Input& in) {
    if (spent_) return in.is(Kind::Enter) ? Step::Done : Step::Continue;
    if (!phase_.done()) {
        auto fed = phase_.feed(session, in);
        if (!fed) return std::unexpected(fed.error());
        switch (fed->outcome) {
            case kit::SelectPhase::Outcome::Selecting: return Step::Continue;
            case kit::SelectPhase::Outcome::Nothing: return Step::Done;
            // The input that ends the selection is used up here; the handler's first question gets
            // the next one.
            case kit::SelectPhase::Outcome::Finished: targets_ = std::move(fed->handles); return apply(session);
        }
    }
    switch (op_) {
        case ModifyOp::Move:
        case ModifyOp::Copy: return displace_input(session, in);
        case ModifyOp::Rotate: return rotate_input(session, in);
        case ModifyOp::Scale: return scale_input(session, in);
        case ModifyOp::Mirror: return mirror_input(session, in);
        default: return Step::Continue;
    }
}

// MOVE and COPY share the base point and the displacement mode. MOVE then ends with its second
// point, while COPY keeps placing copies from the same base until Enter or Exit.
StepResult SelectThen::displace_input(Session& session, const Input& in) {
    const bool copy = op_ == ModifyOp::Copy;
    // Here the point is the displacement itself, not a place to move to: 5,0 shifts the objects by
    // 5 along x.
    if (displacement_mode_) {
        Vec2 d{0.0, 0.0};
        if (in.is(Kind::Point)) {
            d = in.where();
        } else if (!in.is(Kind::Enter)) {
            return Step::Continue;
        }
        // Enter leaves the displacement at zero. Skipping the transform then keeps COPY from
        // putting duplicates exactly on the originals.
        if (d != Vec2{0.0, 0.0}) {
            if (auto r = transform(session, Mat3::translation(d), copy); !r) return r;
        }
        return finish(session);
    }
    if (points_.empty()) {
        if (in.is(Kind::Point)) {
            points_.push_back(in.where());
        } else if (in.is(Kind::Enter) || in.is_keyword("Displacement")) {
            displacement_mode_ = true;
        }
        return Step::Continue;
    }
    const Vec2 base = points_.front();
    if (copy) {
        // Asked before points are looked at, so a pick during the item question places nothing.
        if (asking_items_) return array_count_input(session, in);
        if (in.is(Kind::Point)) return place_copies(session, in.where());
        // While an array waits for its second point only a point, Fit and Enter count; Exit and
        // Undo work again once it is placed or left.
        if (items_ > 0) {
            // Enter leaves the array's second point without placing it.
            if (in.is_keyword("Fit")) fit_ = true;
            if (in.is(Kind::Enter)) items_ = 0, fit_ = false;
            return Step::Continue;
        }
        if (in.is(Kind::Enter) || in.is_keyword("Exit")) return finish(session);
        if (in.is_keyword("Undo")) return undo_copies(session);
        if (in.is_keyword("Array")) asking_items_ = true;
        return Step::Continue;
    }
    if (in.is(Kind::Point)) {
        if (auto r = transform(session, Mat3::translation(in.where() - base), false); !r) return r;
        return finish(session);
    }
    // With a first point of (3,2), Enter moves the objects by 3 and 2.
    if (in.is(Kind::Enter)) {
        // The first point is the displacement.
        if (auto r = transform(session, Mat3::translation(base), false); !r) return r;
        return finish(session);
    }
    return Step::Continue;
}

// Places one copy, or a whole array, measured from the base point. The originals stay as the
// source, so repeated placements don't add up.
StepResult SelectThen::place_copies(Session& session, Vec2 to) {
    // The drawing as it was before this placement serves twice: for the check at the end and as
    // the step that Undo goes back to. An array is therefore undone as a whole.
    auto before = session.doc();
    if (!before) return std::unexpected(before.error());
    const Vec2 step = to - points_.front();
    // An array of n items is the selection and n - 1 copies, a step apart or, with Fit, spread
    // evenly up to the point.
    const std::uint64_t n = items_ > 0 ? items_ : 2;
    // A plain copy counts as two items, so the loop runs once with the full step. Four items with
    // a step of 6 give copies at 6, 12 and 18, or with Fit at 2, 4 and 6. n is at least 2, so the
    // division by n - 1 is never by zero.
    for (std::uint64_t k = 1; k < n; ++k) {
        const double f = fit_ ? static_cast<double>(k) / static_cast<double>(n - 1) : static_cast<double>(k);
        if (auto r = transform(session, Mat3::translation(step * f), true); !r) return r;
    }
    // The array options hold for one placement; the next point places a single copy again, also
    // when the check below refuses this one.
    items_ = 0;
    fit_ = false;
    // A copy the drawing can't hold is refused now: the check at the command's end would take
    // back the good copies made before it as well.
    if (auto kept = session.refuse_non_finite(*before); !kept) return std::unexpected(kept.error());
    // Recorded only after the check has passed, so each entry stands for a placement that was
    // kept.
    before_copies_.push_back(*before);
    return Step::Continue;
}

// Takes back the latest placement and stays in the command with the same base point. Repeated
// calls walk back one placement at a time until none is left.
StepResult SelectThen::undo_copies(Session& session) {
    if (before_copies_.empty()) {
        session.echo(std::string(kit::msg::kNothingToUndo));
        return Step::Continue;
    }
    auto before = std::move(before_copies_.back());
    before_copies_.pop_back();
    if (auto back = internal::take_back_to(session, std::move(before)); !back) return std::unexpected(back.error());
    return Step::Continue;
}

// Enter drops the question without starting an array. A refused number leaves it open, since
// asking_items_ is cleared only on success.
StepResult SelectThen::array_count_input(Session& session, const Input& in) {
    if (in.is(Kind::Enter)) {
        asking_items_ = false;
        return Step::Continue;
    }
    if (!in.is(Kind::Text)) return Step::Continue;
    // MAXARRAY bounds the items times the objects, as for the array commands.
    const std::uint64_t most = std::max<std::uint64_t>(
        2, session.settings().maxarray / std::max<std::uint64_t>(targets_.size(), 1));
    // With MAXARRAY at 100 and 30 objects the limit is 3 items. It doesn't fall below 2, the
    // smallest array, and an empty target list is divided as one object.
    const auto n = units::parse_number(brivok_base::ascii::trim(in.str()));
    // Fractions such as 2.5 fail the comparison with floor, and so does NaN. Only a whole number
    // from 2 to the limit reaches the cast below.
    if (!n || *n != std::floor(*n) || *n < 2 || *n > static_cast<double>(most)) {
        return std::unexpected(kit::message(msg::copy_items_range(most)));
    }
    items_ = static_cast<std::uint64_t>(*n);
    asking_items_ = false;
    return Step::Continue;
}

// Returns true when the input was an option and is used up. Copy only sets a flag, so Reference
// can still follow it. After Reference the handlers no longer call this, so Copy has to come
// first.
bool SelectThen::take_option(Session& session, const Input& in) {
    if (in.is_keyword("Copy")) {
        copy_option_ = true;
        session.echo(std::string(msg::kCopyingSelection));
        return true;
    }
    if (in.is_keyword("Reference")) {
        reference_option_ = true;
        return true;
    }
    return false;
}

// After the base point the angle is either given directly or, with Reference, found in two stages:
// the reference angle, then the new one.
StepResult SelectThen::rotate_input(Session& session, const Input& in) {
    if (points_.empty()) {
        if (in.is(Kind::Point)) points_.push_back(in.where());
        // Enter without a base point ends the command with nothing turned.
        return in.is(Kind::Enter) ? Step::Done : Step::Continue;
    }
    const Vec2 base = points_.front();
    const AngleSettings angles = session.angle_settings();
    // Reads a typed direction through the drawing's angle settings, for the two Reference
    // questions. The plain rotation angle below is an amount and is parsed differently.
    const auto typed_direction = [&](const Input& i) -> std::expected<double, EngineError> {
        auto a = angles.direction(i.str());
        if (!a || !std::isfinite(*a)) return std::unexpected(kit::message(msg::kAngleOrPoint));
        return *a;
    };
    if (!reference_option_) {
        if (take_option(session, in)) return Step::Continue;
        double angle = 0.0;
        if (in.is(Kind::Point)) {
            // A pick gives the direction from the base: straight above it means a quarter turn.
            angle = direction(base, in.where());
        } else if (in.is(Kind::Text)) {
            // An amount of rotation: the notation and the sense count, the base direction not.
            auto a = units::parse_units(in.str(), angles.aunits);
            if (!a || !std::isfinite(*a)) return std::unexpected(kit::message(msg::kAngleOrPoint));
            // Angles are kept counter-clockwise inside. In a clockwise drawing a typed 30
            // therefore becomes -30 degrees.
            angle = angles.clockwise ? -*a : *a;
        } else if (in.is(Kind::Enter)) {
            angle = session.module_state<TransformMemory>().rotate_angle;
        } else {
            return Step::Continue;
        }
        // Stored with the inner sign, after the input has proved valid; prompt() turns the sign
        // back for display. Angles found through Reference are not remembered.
        session.module_state<TransformMemory>().rotate_angle = angle;
        if (auto r = transform(session, Mat3::rotate_about(base, angle), copy_option_); !r) return r;
        return finish(session);
    }
    if (!ref_angle_) {
        // Once a first point is picked, the reference can only be completed by a second one; typed
        // text and Enter are ignored.
        if (ref_point_) {
            if (!in.is(Kind::Point)) return Step::Continue;
            if (in.where().dist(*ref_point_) <= kTiny) return std::unexpected(kit::message(msg::kPointsMustDiffer));
            ref_angle_ = direction(*ref_point_, in.where());
            // Cleared because the Points option reuses this field for its own first point, and
            // because preview() draws a line from it while it is set.
            ref_point_.reset();
        } else if (in.is(Kind::Point)) {
            ref_point_ = in.where();
        } else if (in.is(Kind::Text)) {
            auto a = typed_direction(in);
            if (!a) return std::unexpected(a.error());
            ref_angle_ = *a;
        } else if (in.is(Kind::Enter)) {
            // With a reference of 0 the new angle is itself the amount of rotation.
            ref_angle_ = 0.0;
        }
        return Step::Continue;
    }
    // Enter keeps this 0 as the new angle: with a reference of 30 degrees the objects turn by -30.
    double angle = 0.0;
    if (by_points_) {
        if (!in.is(Kind::Point)) return Step::Continue;
        // Points takes two picks: the first is only stored, and the second gives the direction
        // between them, independent of the base point.
        if (!ref_point_) {
            ref_point_ = in.where();
            return Step::Continue;
        }
        if (in.where().dist(*ref_point_) <= kTiny) return std::unexpected(kit::message(msg::kPointsMustDiffer));
        angle = direction(*ref_point_, in.where());
    } else if (in.is_keyword("Points")) {
        by_points_ = true;
        return Step::Continue;
    } else if (in.is(Kind::Point)) {
        angle = direction(base, in.where());
    } else if (in.is(Kind::Text)) {
        auto a = typed_direction(in);
        if (!a) return std::unexpected(a.error());
        angle = *a;
    } else if (!in.is(Kind::Enter)) {
        return Step::Continue;
    }
    // Only the difference is applied: a reference of 30 degrees and a new angle of 90 turn the
    // objects by 60.
    if (auto r = transform(session, Mat3::rotate_about(base, angle - *ref_angle_), copy_option_); !r) return r;
    return finish(session);
}

// Runs like rotate_input(), with a quotient of two lengths where that one has a difference of two
// angles.
StepResult SelectThen::scale_input(Session& session, const Input& in) {
    if (points_.empty()) {
        if (in.is(Kind::Point)) points_.push_back(in.where());
        return in.is(Kind::Enter) ? Step::Done : Step::Continue;
    }
    const Vec2 base = points_.front();
    // Both lengths of the Reference option must be clearly above zero, as one divides the other.
    const auto typed_length = [](const Input& i) -> std::expected<double, EngineError> {
        auto v = units::parse_distance(i.str());
        if (!v || !positive(*v)) return std::unexpected(kit::message(msg::kPositiveNumber));
        return *v;
    };
    if (!reference_option_) {
        if (take_option(session, in)) return Step::Continue;
        double factor = 0.0;
        if (in.is(Kind::Point)) {
            // The distance from the base is the factor: a pick at (3,4) from a base at the origin
            // scales by 5.
            factor = base.dist(in.where());
        } else if (in.is(Kind::Text)) {
            auto v = units::parse_distance(in.str());
            if (!v || !std::isfinite(*v) || *v <= 0.0) return std::unexpected(kit::message(msg::kPositiveNumber));
            factor = *v;
        } else if (in.is(Kind::Enter)) {
            factor = session.module_state<TransformMemory>().scale_factor;
        } else {
            return Step::Continue;
        }
        // A pick on the base point scales nothing and ends the command.
        if (!positive(factor)) return finish(session);
        return scale_by(session, base, factor);
    }
    if (!ref_length_) {
        if (ref_point_) {
            // Enter between the two reference points ends the command, while before the first one
            // it means a length of 1.
            if (in.is(Kind::Enter)) return Step::Done;
            if (!in.is(Kind::Point)) return Step::Continue;
            const double d = ref_point_->dist(in.where());
            if (!positive(d)) return std::unexpected(kit::message(msg::kPositiveNumber));
            ref_length_ = d;
            // preview() looks at this point before the length, so while it stays set the scaled
            // objects wouldn't be shown.
            ref_point_.reset();
        } else if (in.is(Kind::Point)) {
            ref_point_ = in.where();
        } else if (in.is(Kind::Text)) {
            auto v = typed_length(in);
            if (!v) return std::unexpected(v.error());
            ref_length_ = *v;
        } else if (in.is(Kind::Enter)) {
            // With a reference of 1 the new length is the factor itself.
            ref_length_ = 1.0;
        }
        return Step::Continue;
    }
    // A reference of 4 and a pick 10 from the base give 2.5. A pick on the base gives 0, which
    // scale_by() refuses, and the question stays open.
    if (in.is(Kind::Point)) return scale_by(session, base, base.dist(in.where()) / *ref_length_);
    if (in.is(Kind::Text)) {
        auto v = typed_length(in);
        if (!v) return std::unexpected(v.error());
        return scale_by(session, base, *v / *ref_length_);
    }
    return in.is(Kind::Enter) ? Step::Done : Step::Continue;
}

// Takes the two points of the mirror line, then the question about the sources; the drawing
// changes only with the last answer.
StepResult SelectThen::mirror_input(Session& session, const Input& in) {
    if (erase_question_) {
        // The keyword Yes, or text whose first character after blanks is y or Y, erases the
        // sources. Anything else, Enter included, keeps them.
        bool erase_sources = in.is_keyword("Yes");
        if (in.is(Kind::Text)) {
            const std::string& t = in.str();
            const auto first = t.find_first_not_of(" \t");
            erase_sources = first != std::string::npos && (t[first] == 'y' || t[first] == 'Y');
        }
        const Mat3 m = Mat3::mirror(points_[0], points_[1]);
        // Erasing the sources means mirroring the objects themselves; otherwise mirrored copies
        // are added beside them.
        if (auto r = transform(session, m, !erase_sources); !r) return r;
        return finish(session);
    }
    if (in.is(Kind::Enter)) return Step::Done;
    if (!in.is(Kind::Point)) return Step::Continue;
    if (points_.empty()) {
        points_.push_back(in.where());
        return Step::Continue;
    }
    // Two equal points give no mirror line. The first point is kept, so only the second is asked
    // for again.
    if (in.where().dist(points_[0]) <= kTiny) return std::unexpected(kit::message(msg::kMirrorPointsMustDiffer));
    points_.push_back(in.where());
    erase_question_ = true;
    return Step::Continue;
}

// Goes through the same state in the same order as input() and its handlers, so that each question
// matches the input taken next. A new state or keyword has to be added on both sides.
Prompt SelectThen::prompt(const Session& session) const {
    // After a failed erase or explode there is nothing left to ask; Enter closes the command.
    if (spent_) return Prompt("", Accept{.enter = true});
    if (!phase_.done()) return phase_.prompt();
    const std::optional<Vec2> base = points_.empty() ? std::nullopt : std::optional(points_.front());
    switch (op_) {
        case ModifyOp::Move:
        case ModifyOp::Copy:
            if (displacement_mode_) return ask("Specify displacement", kPointEnter).with_default("0,0");
            if (points_.empty()) return ask("Specify base point", kPointEnter).kw({"Displacement"}).with_default("Displacement");
            if (op_ == ModifyOp::Move) return ask("Specify second point or <use first point as displacement>", kPointEnter, base);
            if (asking_items_) return ask("Enter number of items to array", Accept{.number = true, .enter = true});
            // Fit disappears from the options once it is chosen.
            if (items_ > 0 && !fit_) return ask("Specify second point", kPointEnter, base).kw({"Fit"});
            if (items_ > 0) return ask("Specify second point", kPointEnter, base);
            return ask("Specify second point", kPointEnter, base).kw({"Array", "Exit", "Undo"});
        case ModifyOp::Rotate: {
            if (points_.empty()) return ask("Specify base point", kPointEnter);
            if (!reference_option_) {
                const AngleSettings angles = session.angle_settings();
                int auprec = 0;
                if (auto d = session.doc()) auprec = static_cast<int>((*d)->header.i64("AUPREC", 0));
                double last = 0.0;
                // The session is const here, so the memory is only looked up, not created; before
                // the first rotation the default is 0.
                if (const auto* memory = session.find_module_state<TransformMemory>()) last = memory->rotate_angle;
                // Undoes the sign change made for clockwise drawings: a stored -30 degrees is
                // shown as 30. Enter uses the stored angle and not this rounded text.
                const std::string shown = units::format_angle(angles.clockwise ? -last : last, angles.aunits, auprec);
                return ask("Specify rotation angle", kPointNumberEnter, base).kw({"Copy", "Reference"}).with_default(shown);
            }
            if (!ref_angle_) {
                if (ref_point_) return ask("Specify second point", kPointEnter, ref_point_);
                return ask("Specify the reference angle", kPointNumberEnter).with_default("0");
            }
            if (by_points_) {
                if (ref_point_) return ask("Specify second point", kPointEnter, ref_point_);
                return ask("Specify first point", kPointEnter);
            }
            return ask("Specify the new angle", kPointNumberEnter, base).kw({"Points"}).with_default("0");
        }
        case ModifyOp::Scale: {
            if (points_.empty()) return ask("Specify base point", kPointEnter);
            if (!reference_option_) {
                double last = 1.0;
                // Without a remembered factor the default is 1, which leaves the size unchanged.
                if (const auto* memory = session.find_module_state<TransformMemory>()) last = memory->scale_factor;
                return ask("Specify scale factor", kPointNumberEnter, base)
                    .kw({"Copy", "Reference"})
                    .with_default(msg::fixed4(last));
            }
            if (!ref_length_) {
                if (ref_point_) return ask("Specify second point", kPointEnter, ref_point_);
                return ask("Specify reference length", kPointNumberEnter).with_default("1");
            }
            return ask("Specify new length", kPointNumberEnter, base);
        }
        case ModifyOp::Mirror:
            if (erase_question_) return ask("Erase source objects?", Accept{.text = true, .enter = true}).kw({"Yes", "No"}).with_default("No");
            if (points_.empty()) return ask("Specify first point of mirror line", kPointEnter);
            return ask("Specify second point of mirror line", kPointEnter, base);
        default: return phase_.prompt();
    }
}

// Adds changed copies of the targets and a line from `from` to the cursor; the drawing itself
// isn't touched.
void SelectThen::show(const Session& session, const Mat3& m, Vec2 from, Vec2 cursor,
                      std::vector<ent::EntityKind>& out) const {
    auto d = session.doc();
    if (!d) return;
    std::size_t shown = 0;
    for (Handle h : targets_) {
        // Bounds the work done for a large selection. Targets that can't be read don't use up the
        // limit, as only shown ones are counted.
        if (shown == kPreviewLimit) break;
        const auto e = (*d)->entity(h);
        if (!e) continue;
        ent::EntityKind k = e->kind;
        // Takes the header's text mirroring setting into account, so that mirrored text previews
        // accordingly.
        k.transform(m, ent::text_mirror((*d)->header));
        out.push_back(std::move(k));
        ++shown;
    }
    out.push_back(ent::Line{from.to3(), cursor.to3()});
}

// Shows what a pick at the cursor would do. There is nothing to show before a base point is set,
// in displacement mode, where a point is a vector, or once the mirror line is fixed.
void SelectThen::preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    if (spent_ || !phase_.done() || points_.empty() || displacement_mode_ || erase_question_) return;
    const Vec2 base = points_.front();
    const auto rubber_band = [&](Vec2 from) { out.push_back(ent::Line{from.to3(), cursor.to3()}); };
    switch (op_) {
        case ModifyOp::Move:
        case ModifyOp::Copy: show(session, Mat3::translation(cursor - base), base, cursor, out); return;
        case ModifyOp::Rotate:
            if (!reference_option_) {
                show(session, Mat3::rotate_about(base, direction(base, cursor)), base, cursor, out);
            } else if (ref_point_) {
                rubber_band(*ref_point_);
            } else if (ref_angle_ && !by_points_) {
                show(session, Mat3::rotate_about(base, direction(base, cursor) - *ref_angle_), base, cursor, out);
            }
            return;
        case ModifyOp::Scale:
            if (!reference_option_) {
                // The lower bound keeps the factor above zero when the cursor sits on the base
                // point.
                show(session, Mat3::scale_about(base, std::max(base.dist(cursor), 1e-9)), base, cursor, out);
            } else if (ref_point_) {
                rubber_band(*ref_point_);
            } else if (ref_length_) {
                const double f = base.dist(cursor) / *ref_length_;
                // On the base point the quotient is 0, and nothing is drawn.
                if (positive(f)) show(session, Mat3::scale_about(base, f), base, cursor, out);
            }
            return;
        case ModifyOp::Mirror: show(session, Mat3::mirror(base, cursor), base, cursor, out); return;
        default: return;
    }
}

}  // namespace brivok_engine::cmd::modify

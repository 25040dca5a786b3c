// GRIP: the hot-grip editor machine.
#include "engine/cmd/grip/edit.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/grip/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/transform.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::griphot {

namespace ent = brivok_doc::entity;
namespace msg = gripcmds::msg;
using brivok_geom::Mat3;

namespace {

// The banner is echoed alone when the mode changes; the Mode prompt joins both texts with a space.
struct ModeText {
    std::string_view banner;
    std::string_view prompt;
};
// Rows are found by the numeric value of GripMode, so their order has to follow that enum. Another
// mode needs a row here and a larger modulus in `mode_step`, which wraps at 5.
constexpr std::array<ModeText, 5> kModes{{
    {"** STRETCH **", "Specify stretch point"},
    {"** MOVE **", "Specify move point"},
    {"** ROTATE **", "Specify rotation angle"},
    {"** SCALE **", "Specify scale factor"},
    {"** MIRROR **", "Specify second point"},
}};
const ModeText& text_of(GripMode m) { return kModes[static_cast<std::size_t>(m)]; }

// `prompt` offers these words and `keyword` compares the answer with the same constants, capitals
// included, so the offered and the recognised spelling can't drift apart.
constexpr std::string_view kBasePoint = "Base point";
constexpr std::string_view kCopy = "Copy";
constexpr std::string_view kUndo = "Undo";
constexpr std::string_view kReference = "Reference";
constexpr std::string_view kExit = "eXit";

// The empty text never shows in a prompt built after `keyword`: it applies the two actions without
// a text at once and doesn't enter the Option stage for them.
std::string_view option_text(GripAction a) {
    switch (a) {
        case GripAction::AddVertex: return "Specify new vertex point";
        case GripAction::ToArc: return "Specify a point on the arc";
        case GripAction::Lengthen: return "Specify end point or length change";
        case GripAction::Radius: return "Specify radius";
        case GripAction::RemoveVertex:
        case GripAction::ToLine: break;  // applied at once: no prompt of their own
    }
    return "";
}

// Decides two things that must agree: whether the Mode prompt takes a number and whether it offers
// Reference.
bool turns(GripMode m) { return m == GripMode::Rotate || m == GripMode::Scale; }
// The finite test also turns away infinity, which the comparison alone would let through.
bool finite_above(double v, double floor) { return std::isfinite(v) && v > floor; }

StepResult refuse(std::string_view text) { return std::unexpected(kit::message(text)); }

// The point of a point or a pick.
std::optional<Vec2> point_of(const Input& in) {
    if (in.is(Input::Kind::Point) || in.is(Input::Kind::Pick)) return in.where();
    return std::nullopt;
}

// The editor's prompts offer their keywords with " or [", as the drawing commands do.
Prompt ask(std::string_view text, Accept accept) {
    Prompt p(std::string(text), accept);
    p.style = PromptStyle::Or;
    return p;
}

}  // namespace

// `new_value_step` needs this for a quotient: a typed length of 1 over a reference of 1e13 gives
// 1e-13, refused although both numbers were accepted on their own.
std::expected<double, EngineError> positive(double value) {
    if (finite_above(value, 1e-12)) return value;
    return std::unexpected(kit::message(msg::kPositiveNumber));
}

// An empty list gives an editor without hot grips, which is what `factory` starts from. On an
// error the partly filled editor is dropped.
std::expected<GripEdit, EngineError> GripEdit::make(const Session& session, std::span<const HotGrip> initial) {
    GripEdit out;
    for (const HotGrip& g : initial) {
        if (auto added = out.add_hot(session, g.handle, g.index); !added) return std::unexpected(added.error());
    }
    return out;
}

std::expected<void, EngineError> GripEdit::add_hot(const Session& session, Handle handle, std::size_t index) {
    const HotGrip grip{handle, index};
    // A full list or a repeated grip counts as success, before the handle is looked up. So picking
    // a spot whose grip is already hot goes through without an error.
    if (hot_.size() >= kMaxHot || std::find(hot_.begin(), hot_.end(), grip) != hot_.end()) return {};
    auto points = session.grips_of(handle);
    if (!points) return std::unexpected(points.error());
    // Indices start at 0: an entity with three grips takes 0 to 2. This has to come before the
    // base point is read from the same list.
    if (index >= points->size()) return std::unexpected(kit::message(msg::kNoSuchGrip));
    // The grip's own entity goes first and is skipped in the selection, so it isn't listed, and so
    // transformed, twice. With A, B and C selected and a grip of B, the list becomes B, A, C.
    if (hot_.empty()) {
        base_ = (*points)[index];
        entities_ = {handle};
        for (Handle h : session.selection()) {
            if (h != handle) entities_.push_back(h);
        }
    } else if (std::find(entities_.begin(), entities_.end(), handle) == entities_.end()) {
        // A later grip may belong to an entity outside the selection; it joins the list once and
        // the base point stays where it is.
        entities_.push_back(handle);
    }
    hot_.push_back(grip);
    return {};
}

// The reference counts in the NewValue stage only, so a value left from an earlier Reference round
// has no effect on a plain rotation or scaling.
std::optional<Mat3> GripEdit::matrix(Vec2 p) const {
    if (stage_ == Stage::NewValue && mode_ == GripMode::Rotate) {
        // The turn runs from the reference direction to the direction of the point: with a
        // reference of 30 degrees and a point at 90 degrees, the objects turn by 60.
        return Mat3::rotate_about(base_, (p - base_).angle() - reference_);
    }
    if (stage_ == Stage::NewValue && mode_ == GripMode::Scale) {
        // A reference of 2 and a point 5 away from the base give a factor of 2.5. A point on the
        // base gives 0, so there is no matrix.
        const double factor = base_.dist(p) / reference_;
        if (!finite_above(factor, 1e-12)) return std::nullopt;
        return Mat3::scale_about(base_, factor);
    }
    return grips::mode_matrix(mode_, base_, p);
}

// Every edit by point or typed value ends here. A refusal returns before the stage changes, so the
// same question can be answered again.
StepResult GripEdit::edit(Session& session, Vec2 p, std::optional<Mat3> m) {
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    // Taken before anything is written: it is the state that the check of a copy compares with and
    // that Undo puts back.
    const DrawingPtr before = (*doc)->current;
    std::expected<std::vector<Handle>, EngineError> written;
    // STRETCH works from the displacement and ignores the matrix, so a missing matrix matters to
    // the other modes only.
    if (mode_ == GripMode::Stretch) {
        written = gripcmds::stretch_grips(session, hot_, entities_, p - base_, copy_);
    } else {
        if (!m) return refuse(msg::kInvalidPoint);
        written = kit::transform_entities(session, entities_, *m, copy_);
    }
    if (!written) return std::unexpected(written.error());
    if (written->empty()) return refuse(msg::kNotEdited);
    if (copy_) {
        // A copy the drawing can't hold is refused now: the check at the command's end would
        // take back the good copies made before it as well.
        if (auto kept = session.refuse_non_finite(before); !kept) return std::unexpected(kept.error());
    }
    // After a copy the next question is the mode's own again, so a reference has to be given anew
    // for each copy that uses one.
    stage_ = Stage::Mode;
    if (!copy_) return Step::Done;
    // The sources stay as they were, so further copies can be made; Undo takes this one back.
    undo_drawings_.push_back(before);
    return Step::Continue;
}

// Applies to the first hot grip alone and ends the command on success, even when Copy is on; it
// adds nothing to the list that Undo takes from.
StepResult GripEdit::act(Session& session, GripAction option, std::optional<Vec2> to, std::optional<double> value) {
    if (hot_.empty()) return refuse(msg::kDegenerate);
    const HotGrip& g = hot_.front();
    // `pick` skips entities on locked layers but `add_hot` doesn't, so a grip made hot directly
    // can still reach this test.
    if (curves::is_locked(session, g.handle)) return refuse(kit::msg::kLockedLayer);
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    const auto stored = (*drawing)->entity(g.handle);
    if (!stored) return refuse(msg::kDegenerate);
    // The new shape is worked out from the stored entity before the drawing is opened for change,
    // so an impossible option is refused without touching it.
    auto kind = grips::grip_action(stored->kind, g.index, option, to, value);
    if (!kind) return refuse(msg::kDegenerate);
    auto target = session.doc_mut();
    if (!target) return std::unexpected(target.error());
    auto changed = (*target)->modify_entity(g.handle, [&](ent::Entity& e) { e.kind = std::move(*kind); });
    if (!changed) return std::unexpected(EngineError::from(changed.error()));
    return Step::Done;
}

// Both the prompt and `keyword` read this list, so an option can be chosen only in the state in
// which it is offered. Without a readable drawing there are simply no options.
std::vector<GripAction> GripEdit::options(const Session& session) const {
    if (hot_.size() != 1 || mode_ != GripMode::Stretch) return {};
    auto drawing = session.doc();
    if (!drawing) return {};
    const auto stored = (*drawing)->entity(hot_.front().handle);
    if (!stored) return {};
    return grips::grip_actions(stored->kind, hot_.front().index);
}

void GripEdit::echo_mode(Session& session) const { session.echo(std::string(text_of(mode_).banner)); }

Prompt GripEdit::prompt(const Session& session) const {
    // Selecting outranks the stage, here as in `input` and `preview`; the stage matters once Enter
    // has closed the selection.
    if (selecting_) {
        return ask(hot_.empty() ? msg::kSelectGrip : msg::kSelectMoreGrips, Accept{.point = true, .enter = true});
    }
    Prompt p;
    switch (stage_) {
        case Stage::Mode: {
            const ModeText& t = text_of(mode_);
            std::string text(t.banner);
            text += ' ';
            text += t.prompt;
            p = ask(text, Accept{.point = true, .number = turns(mode_), .enter = true});
            std::vector<std::string> words{std::string(kBasePoint), std::string(kCopy), std::string(kUndo)};
            if (turns(mode_)) words.emplace_back(kReference);
            for (GripAction a : options(session)) words.emplace_back(grips::label(a));
            words.emplace_back(kExit);
            p = std::move(p).kw(std::move(words));
            // The same condition as in `options`: the prompt names a grip only when that grip's
            // own options may be offered.
            if (hot_.size() == 1 && mode_ == GripMode::Stretch) {
                p.grip = PromptGrip{hot_.front().handle, static_cast<std::uint32_t>(hot_.front().index)};
            }
            p.base = base_;
            return p;
        }
        case Stage::BasePoint: return ask(msg::kBasePoint, Accept{.point = true, .enter = true});
        case Stage::Reference: {
            const bool rotate = mode_ == GripMode::Rotate;
            // The default shown has to match the value that `reference_step` stores on Enter:
            // angle 0 or length 1.
            return ask(rotate ? msg::kReferenceAngle : msg::kReferenceLength,
                        Accept{.point = true, .number = true, .enter = true})
                .with_default(rotate ? "0" : "1");
        }
        case Stage::SecondReference:
            p = ask(msg::kSecondPoint, Accept{.point = true, .enter = true});
            p.base = reference_point_;
            return p;
        case Stage::NewValue:
            p = ask(mode_ == GripMode::Rotate ? msg::kNewAngle : msg::kNewLength,
                     Accept{.point = true, .number = true, .enter = true});
            p.base = base_;
            return p;
        case Stage::Option: {
            std::string text(grips::banner(option_));
            text += ' ';
            text += option_text(option_);
            // These two options are also the only ones for which `option_step` accepts typed text;
            // the two tests must change together.
            const bool numbers = option_ == GripAction::Lengthen || option_ == GripAction::Radius;
            p = ask(text, Accept{.point = true, .number = numbers, .enter = true}).kw({std::string(kExit)});
            p.base = base_;
            return p;
        }
    }
    return p;
}

StepResult GripEdit::input(Session& session, const Input& in) {
    if (selecting_) return selecting(session, in);
    switch (stage_) {
        case Stage::Mode: return mode_step(session, in);
        case Stage::BasePoint: return base_step(in);
        case Stage::Reference: return reference_step(session, in);
        case Stage::SecondReference: return second_reference_step(in);
        case Stage::NewValue: return new_value_step(session, in);
        case Stage::Option: return option_step(session, in);
    }
    return Step::Continue;
}

StepResult GripEdit::escape(Session&) {
    if (!selecting_ && stage_ == Stage::Option) return refuse(msg::kPoint);
    return Step::Continue;
}

StepResult GripEdit::selecting(Session& session, const Input& in) {
    if (auto p = point_of(in)) return pick(session, *p);
    if (!in.is(Input::Kind::Enter)) return refuse(msg::kPointOnGrip);
    // Enter with nothing hot ends the command; with at least one hot grip it starts the editing.
    if (hot_.empty()) return Step::Done;
    selecting_ = false;
    echo_mode(session);
    return Step::Continue;
}

StepResult GripEdit::pick(Session& session, Vec2 p) {
    // The grip size plus 3 pixels, turned into drawing units: size 5 at 0.1 units a pixel gives
    // 0.8. The second term grows with the distance from the origin, about 0.001 at a million
    // units, so rounding of large coordinates can't make a hit fail at high zoom.
    const double tol = std::max((session.settings().gripsize + 3.0) * session.pixel_size(), (p.len() + 1.0) * 1e-9);
    auto drawing = session.doc();
    std::vector<HotGrip> found;
    if (drawing) {
        const auto selection = session.selection();
        // Only the first 1000 selected entities are searched, which bounds the work of one pick.
        const std::size_t count = std::min(selection.size(), kMaxHot);
        for (std::size_t k = 0; k < count; ++k) {
            const Handle h = selection[k];
            const auto stored = (*drawing)->entity(h);
            if (!stored || curves::is_locked(session, h)) continue;
            const auto points = stored->kind.grips();
            std::optional<std::size_t> best;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const Vec2 g = points[i];
                // The aperture is a square: with a tolerance of 0.8, a grip off by 0.7 in both
                // directions is hit although it is about 0.99 away.
                if (std::fabs(g.x - p.x) > tol || std::fabs(g.y - p.y) > tol) continue;
                // On equal distances the lower index stays, as the comparison is strict.
                if (!best || g.dist(p) < points[*best].dist(p)) best = i;
            }
            // Each entity gives at most its nearest grip, so where several objects meet, one pick
            // makes a grip of each hot and they are edited together.
            if (best) found.push_back({h, *best});
        }
    }
    if (found.empty()) return refuse(msg::kNoGripThere);
    // Grips are added in selection order; if none was hot, the first one found sets the base
    // point.
    for (const HotGrip& g : found) {
        if (auto added = add_hot(session, g.handle, g.index); !added) return std::unexpected(added.error());
    }
    return Step::Continue;
}

StepResult GripEdit::mode_step(Session& session, const Input& in) {
    // The matrix may be missing here, as for a scaling without a usable factor; `edit` then
    // refuses the point unless the mode is STRETCH.
    if (auto p = point_of(in)) return edit(session, *p, matrix(*p));
    switch (in.kind()) {
        case Input::Kind::Keyword: return keyword(session, in.str());
        case Input::Kind::Text: return typed_in_mode(session, in.str());
        // The test looks at the copies that can still be undone, so once Undo has taken all of
        // them back, Enter cycles the modes again.
        case Input::Kind::Enter:
            // After a copy Enter ends the command; before any edit it cycles the modes.
            if (!undo_drawings_.empty()) return Step::Done;
            // The last mode, 4, wraps to 0. Hot grips, entities, base point and the Copy setting
            // carry over to the next mode.
            mode_ = static_cast<GripMode>((static_cast<int>(mode_) + 1) % 5);
            echo_mode(session);
            return Step::Continue;
        default: return Step::Continue;
    }
}

StepResult GripEdit::keyword(Session& session, const std::string& word) {
    if (word == kBasePoint) {
        stage_ = Stage::BasePoint;
        return Step::Continue;
    }
    if (word == kReference && turns(mode_)) {
        stage_ = Stage::Reference;
        return Step::Continue;
    }
    // Copy stays on until the command ends; no keyword turns it off.
    if (word == kCopy) {
        copy_ = true;
        return Step::Continue;
    }
    if (word == kUndo) return undo(session);
    if (word == kExit) return Step::Done;
    for (GripAction a : options(session)) {
        if (word != grips::label(a)) continue;
        // These two need neither a point nor a number, so they are applied without another
        // question.
        if (a == GripAction::RemoveVertex || a == GripAction::ToLine) return act(session, a, std::nullopt, std::nullopt);
        option_ = a;
        stage_ = Stage::Option;
        session.echo(std::string(grips::banner(a)));
        return Step::Continue;
    }
    // A word that fits nothing in the current mode, such as Reference in MOVE, changes nothing and
    // the question is asked again.
    return Step::Continue;
}

StepResult GripEdit::undo(Session& session) {
    // The list holds the copies made in this command only, so Undo can't reach back past its
    // start.
    if (undo_drawings_.empty()) return refuse(kit::msg::kNothingToUndo);
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    DrawingPtr back = std::move(undo_drawings_.back());
    undo_drawings_.pop_back();
    // The drawing as it was before the copy, with the header variables as they are now.
    const DrawingPtr& now = (*doc)->current;
    // With equal headers the snapshot goes back as it is. Otherwise a duplicate gets the current
    // header, because the snapshot is shared and others may still hold it.
    if (now && back && !(back->header == now->header)) {
        auto restored = std::make_shared<brivok_doc::Drawing>(*back);
        restored->header = now->header;
        back = std::move(restored);
    }
    (*doc)->current = std::move(back);
    return Step::Continue;
}

// A number typed here is the turn or factor itself, while after Reference `typed_value` reads a
// direction or a length to compare with the reference.
StepResult GripEdit::typed_in_mode(Session& session, const std::string& text) {
    if (mode_ == GripMode::Rotate) {
        const AngleSettings angles = session.angle_settings();
        const auto a = units::parse_units(text, angles.aunits);
        if (!a || !std::isfinite(*a)) return refuse(msg::kAngleOrPoint);
        // The sign is flipped when angles are measured clockwise: 90 turns the objects by -90. The
        // base is passed only to fill the point argument, as the matrix holds the whole edit.
        return edit(session, base_, Mat3::rotate_about(base_, angles.clockwise ? -*a : *a));
    }
    if (mode_ == GripMode::Scale) {
        const auto f = units::parse_distance(text);
        if (!f || !finite_above(*f, 1e-12)) return refuse(msg::kPositiveNumber);
        return edit(session, base_, Mat3::scale_about(base_, *f));
    }
    return refuse(msg::kPointOrKeyword);
}

// Moves the reference of the edit, not the grips: with the base shifted from (0,0) to (2,0), a
// stretch to (5,0) drags the hot grips by (3,0). Enter keeps the old base.
StepResult GripEdit::base_step(const Input& in) {
    if (auto p = point_of(in)) {
        base_ = *p;
        stage_ = Stage::Mode;
        return Step::Continue;
    }
    if (in.is(Input::Kind::Enter)) {
        stage_ = Stage::Mode;
        return Step::Continue;
    }
    return refuse(msg::kPoint);
}

std::expected<double, EngineError> GripEdit::typed_value(const Session& session, const std::string& text) const {
    if (mode_ == GripMode::Rotate) {
        const auto a = session.angle_settings().direction(text);
        if (!a || !std::isfinite(*a)) return std::unexpected(kit::message(msg::kAngleOrPoint));
        return *a;
    }
    const auto v = units::parse_distance(text);
    // A length must be above the floor because a reference typed here becomes the divisor of the
    // scale factor.
    if (!v || !finite_above(*v, 1e-12)) return std::unexpected(kit::message(msg::kPositiveNumber));
    return *v;
}

StepResult GripEdit::reference_step(const Session& session, const Input& in) {
    if (auto p = point_of(in)) {
        reference_point_ = *p;
        stage_ = Stage::SecondReference;
        return Step::Continue;
    }
    if (in.is(Input::Kind::Text)) {
        auto v = typed_value(session, in.str());
        if (!v) return std::unexpected(v.error());
        reference_ = *v;
        stage_ = Stage::NewValue;
    } else if (in.is(Input::Kind::Enter)) {
        // With these values the new angle or length acts as a plain rotation angle or scale
        // factor.
        reference_ = mode_ == GripMode::Rotate ? 0.0 : 1.0;
        stage_ = Stage::NewValue;
    }
    return Step::Continue;
}

StepResult GripEdit::second_reference_step(const Input& in) {
    if (auto q = point_of(in)) {
        // Two equal points have no direction, and in SCALE their distance of zero would be the
        // divisor later.
        if (q->near(reference_point_, 1e-12)) return refuse(msg::kPointsDiffer);
        // In SCALE, (1,1) and (4,5) give a reference length of 5; in ROTATE, (0,0) and (1,1) give
        // a direction of 45 degrees.
        reference_ = mode_ == GripMode::Rotate ? (*q - reference_point_).angle() : q->dist(reference_point_);
        stage_ = Stage::NewValue;
    } else if (in.is(Input::Kind::Enter)) {
        stage_ = Stage::Mode;
    }
    return Step::Continue;
}

StepResult GripEdit::new_value_step(Session& session, const Input& in) {
    if (auto p = point_of(in)) {
        // Must run while the stage is still NewValue, as that is how `matrix` knows to use the
        // reference; `edit` sets the stage back.
        const auto m = matrix(*p);
        if (!m) return refuse(msg::kPositiveLength);
        return edit(session, *p, m);
    }
    if (in.is(Input::Kind::Text)) {
        auto v = typed_value(session, in.str());
        if (!v) return std::unexpected(v.error());
        if (mode_ == GripMode::Rotate) return edit(session, base_, Mat3::rotate_about(base_, *v - reference_));
        // A new length of 10 over a reference of 4 scales by 2.5.
        auto factor = positive(*v / reference_);
        if (!factor) return std::unexpected(factor.error());
        return edit(session, base_, Mat3::scale_about(base_, *factor));
    }
    if (in.is(Input::Kind::Enter)) stage_ = Stage::Mode;
    return Step::Continue;
}

StepResult GripEdit::option_step(Session& session, const Input& in) {
    // `act` gets either a point or a number, never both.
    if (auto p = point_of(in)) return act(session, option_, *p, std::nullopt);
    switch (in.kind()) {
        case Input::Kind::Keyword:
            if (in.str() == kExit) return Step::Done;
            return refuse(msg::kPoint);
        case Input::Kind::Text: {
            if (option_ != GripAction::Lengthen && option_ != GripAction::Radius) return refuse(msg::kPoint);
            const auto v = units::parse_distance(in.str());
            // Only the finite test applies: zero and negative numbers go on to `grip_action`,
            // which can turn them down.
            if (!v || !std::isfinite(*v)) return refuse(msg::kNumberOrPoint);
            return act(session, option_, std::nullopt, *v);
        }
        case Input::Kind::Enter:
            stage_ = Stage::Mode;
            // The option's banner was the last one echoed, so the mode's is shown again on the way
            // back.
            echo_mode(session);
            return Step::Continue;
        default: return refuse(msg::kPoint);
    }
}

// Works on copies and writes nothing to the drawing. It takes the same routes as the real edit,
// `matrix` and `grip_action`, so what is drawn follows the rules that a click would.
void GripEdit::preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    if (selecting_) return;
    const auto band = [&](Vec2 from) { out.emplace_back(ent::Line{from.to3(), cursor.to3()}); };
    switch (stage_) {
        case Stage::Mode:
        case Stage::NewValue: {
            if (mode_ == GripMode::Stretch) {
                auto moved = gripcmds::stretched(session, hot_, entities_, cursor - base_);
                // The limit is applied after all stretched shapes are computed; the branch below
                // stops before handling more than the limit.
                if (moved.size() > kMaxPreview) moved.erase(moved.begin() + kMaxPreview, moved.end());
                for (auto& [h, kind] : moved) out.push_back(std::move(kind));
            } else if (const auto m = matrix(cursor)) {
                auto drawing = session.doc();
                const std::size_t count = std::min(entities_.size(), kMaxPreview);
                for (std::size_t k = 0; drawing && k < count; ++k) {
                    const auto stored = (*drawing)->entity(entities_[k]);
                    if (!stored) continue;
                    ent::EntityKind kind = stored->kind;
                    // The header decides how text behaves under a mirroring, so it is passed along
                    // with the matrix.
                    kind.transform(*m, ent::text_mirror((*drawing)->header));
                    out.push_back(std::move(kind));
                }
            }
            // Drawn even when there is no matrix, so the line to the cursor stays while the
            // objects vanish from the preview.
            band(base_);
            return;
        }
        case Stage::SecondReference: band(reference_point_); return;
        case Stage::Option: {
            auto drawing = session.doc();
            if (!hot_.empty() && drawing) {
                if (const auto stored = (*drawing)->entity(hot_.front().handle)) {
                    if (auto kind = grips::grip_action(stored->kind, hot_.front().index, option_, cursor, std::nullopt)) {
                        out.push_back(std::move(*kind));
                    }
                }
            }
            band(base_);
            return;
        }
        case Stage::BasePoint:
        case Stage::Reference: return;
    }
}

// The command starts with no hot grips and asks for them first; `pick` then looks for them on the
// selected objects.
MachineResult factory(Session& session) {
    auto editor = GripEdit::make(session, {});
    if (!editor) return std::unexpected(editor.error());
    editor->start_selecting();
    return std::make_unique<GripEdit>(std::move(*editor));
}

}  // namespace brivok_engine::cmd::griphot

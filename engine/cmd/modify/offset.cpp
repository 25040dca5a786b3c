// OFFSET: storing an offset copy, the JSON face and the typed face.
#include "engine/cmd/modify/offset.hpp"

#include <cmath>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/select/select.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::modify {

namespace {

namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;
using Kind = Input::Kind;

// A missing document, an unset variable and a value that does not read as an integer all give
// false; any non-zero integer, 2 as well as 1, gives true.
bool header_flag(const Session& session, std::string_view name) {
    auto d = session.doc();
    if (!d) return false;
    const auto* v = (*d)->header.get(name);
    const auto i = v ? v->as_i64() : std::nullopt;
    return i && *i != 0;
}

// OFFSETDIST as a number (integer, real or text), when it reads as one.
std::optional<double> stored_distance(const Session& session) {
    auto d = session.doc();
    if (!d) return std::nullopt;
    const auto* v = (*d)->header.get("OFFSETDIST");
    return v ? v->as_f64() : std::nullopt;
}

// Turns a plain text into the error arm of a step. The machine's refusals return through it before
// the step, the distance or the object changes, so the same question still stands afterwards.
StepResult refuse(std::string_view text) { return std::unexpected(kit::message(text)); }

using internal::ask;

using internal::kPointEnter;
// For the two option steps, where Enter is an answer too: it keeps the stored value.
constexpr Accept kTextEnter{.text = true, .enter = true};

}  // namespace

// The order is erase first, layer second. Both are bools and callers unpack them by position, so a
// swap would still compile.
std::pair<bool, bool> offset_options(const Session& session) {
    return {header_flag(session, "OFFSETERASE"), header_flag(session, "OFFSETLAYER")};
}

std::expected<Handle, EngineError> add_offset(Session& session, const ent::Entity& source, ent::EntityKind kind,
                                              bool current_layer, bool erase) {
    auto access = internal::DrawingAccess::of(session);
    if (!access) return std::unexpected(access.error());
    // A copy, because the layer may be replaced below while the source's own properties have to
    // stay as they are.
    ent::Common common = source.common;
    if (current_layer) {
        // CLAYER that is unset or holds no text falls back to layer "0".
        const auto* clayer = access->read().header.get("CLAYER");
        common.layer = clayer && clayer->if_text() ? *clayer->if_text() : "0";
    }
    // Beside its source, also when the source lies in another layout than the current one.
    const brivok_doc::Space space = access->read().space_of(source.handle).value_or(session.space());
    auto made = access->write().add_as_is(space, std::move(common), std::move(kind));
    if (!made) return std::unexpected(EngineError::from(made.error()));
    // The pair runs from source to copy, and it is handed over before the erase below, while the
    // source is still in the drawing.
    const std::pair<Handle, Handle> copy{source.handle, *made};
    access->write().carry_kept({&copy, 1});
    if (erase) {
        internal::LockTest locks;
        // A source on a locked layer simply stays. That is no error, and the new copy is kept
        // either way.
        if (!locks.locked(access->read(), source.common.layer)) access->write().remove_entity(source.handle);
    }
    return *made;
}

namespace {

// In the order of the flag "the offset goes on the current layer".
constexpr std::string_view kOffsetLayerWords[] = {"source", "current"};
// Handle, distance and side must be given; run_offset supplies the defaults for the other two.
constexpr kit::Param kOffsetParams[] = {
    kit::handles(),
    kit::number("distance").required(),
    kit::point("side").required(),
    kit::boolean("erase").described("true or false"),
    kit::word("layer", kOffsetLayerWords),
};

// {handle, distance, side, erase?, layer?} -> {"handle": new}.
std::expected<kit::Answer, EngineError> run_offset(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    if (targets->empty()) return std::unexpected(p.bad(msg::kHandleRequired));
    auto distance = p.number("distance");
    if (!distance) return std::unexpected(distance.error());
    // The side point alone decides the direction, so the sign is dropped: -5 and 5 give the same
    // copy.
    const double d = std::fabs(*distance);
    if (!internal::within_reach(d)) return std::unexpected(p.bad(msg::kDistanceOutOfReach));
    auto side = p.point("side");
    if (!side) return std::unexpected(side.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    // One object per call: only the first handle of the list is used.
    const auto source = (*doc)->entity(targets->front());
    if (!source) return std::unexpected(p.bad(brivok_engine::msg::kNoSuchObject));
    auto kind = offset_kind(source->kind, d, *side);
    if (!kind) return std::unexpected(p.bad(msg::kCannotOffsetParam));
    // Any value but the two words gets the option's own refusal.
    auto layer = p.opt_word("layer");
    if (!layer) return std::unexpected(p.bad(msg::kLayerOption));
    // The word arrives as its index in kOffsetLayerWords: "source" is 0, "current" is 1. Left out,
    // it counts as 0, so the copy keeps the source's layer whatever OFFSETLAYER says; erase
    // likewise defaults to false here without a look at OFFSETERASE.
    const bool current_layer = layer->value_or(0) == 1;
    const auto erase = p.opt_boolean("erase");
    if (!erase) return std::unexpected(erase.error());
    // The first change to the drawing. Everything above only reads, so a bad parameter is refused
    // before any copy exists.
    auto made = add_offset(session, *source, std::move(*kind), current_layer, erase->value_or(false));
    if (!made) return std::unexpected(made.error());
    return kit::Answer::added(*made);
}

}  // namespace

StepResult OffsetM::begin(Session& session) {
    // Objects selected beforehand are not used; the object is picked after the distance is
    // settled.
    session.set_selection({});
    const auto [erase, current_layer] = offset_options(session);
    session.echo(msg::offset_settings(erase, current_layer));
    return Step::Continue;
}

StepResult OffsetM::set_distance(Session& session, double d) {
    auto access = internal::DrawingAccess::of(session);
    if (!access) return std::unexpected(access.error());
    // Also catches typed text that does not read as a distance, since distance_input passes 0 for
    // it, and two picked points that coincide.
    if (!std::isfinite(d) || d <= 0.0) return refuse(msg::kPositiveDistance);
    if (!internal::within_reach(d)) return refuse(msg::kDistanceTooLarge);
    distance_ = d;
    access->write().header.set_f64("OFFSETDIST", d);
    // preview() draws a line from first_ whenever it is set, ahead of the offset itself, so a
    // leftover point would hide the preview of the copy.
    first_.reset();
    return Step::Continue;
}

void OffsetM::show_object(Session& session) const {
    session.mirror_selection(object_ ? std::vector<Handle>{*object_} : std::vector<Handle>{});
}

// Three phases. An open option question comes first, then the distance, then the objects. Nothing
// clears distance_ or through_ once set, so a run never returns to the distance phase, and Erase
// and Layer can be reached only before it ends.
StepResult OffsetM::input(Session& session, const Input& in) {
    if (step_ != StepKind::Main) return option_input(session, in);
    if (!distance_ && !through_) return distance_input(session, in);
    return object_input(session, in);
}

StepResult OffsetM::option_input(Session& session, const Input& in) {
    // Leaves the header value untouched, which is the one the prompt offers as its default.
    if (in.is(Kind::Enter)) {
        step_ = StepKind::Main;
        return Step::Continue;
    }
    if (!in.is(Kind::Keyword) && !in.is(Kind::Text)) return Step::Continue;
    const std::string_view typed = ascii::trim(in.str());
    if (typed.empty()) {
        step_ = StepKind::Main;
        return Step::Continue;
    }
    auto access = internal::DrawingAccess::of(session);
    if (!access) return std::unexpected(access.error());
    // Only the first letter counts, in either case. At the layer step "Current" gives 'c' and
    // stores 1, "s" stores 0, and "y" is refused with the question left open.
    const char first = ascii::lower(typed.front());
    const bool erase_step = step_ == StepKind::EraseOption;
    const char on = erase_step ? 'y' : 'c';
    const char off = erase_step ? 'n' : 's';
    if (first != on && first != off) return refuse(msg::kInvalidOptionKeyword);
    access->write().header.set_i64(erase_step ? "OFFSETERASE" : "OFFSETLAYER", first == on ? 1 : 0);
    step_ = StepKind::Main;
    return Step::Continue;
}

StepResult OffsetM::distance_input(Session& session, const Input& in) {
    if (in.is(Kind::Point) || in.is(Kind::Pick)) {
        const Vec2 p = in.where();
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return refuse(msg::kInvalidPoint);
        if (!first_) {
            first_ = p;
            return Step::Continue;
        }
        // first_ is cleared only once the distance is accepted, so after a refusal another second
        // point can be given.
        return set_distance(session, first_->dist(p));
    }
    if (in.is_keyword("Erase")) {
        step_ = StepKind::EraseOption;
    } else if (in.is_keyword("Layer")) {
        step_ = StepKind::LayerOption;
    } else if (in.is_keyword("Through")) {
        through_ = true;
        first_.reset();
    } else if (in.is(Kind::Text)) {
        const auto d = units::parse_distance(in.str());
        return set_distance(session, d ? *d : 0.0);
    } else if (in.is(Kind::Enter)) {
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        first_.reset();
        // An unset OFFSETDIST reads as -1 and so leads to through mode; a stored 2.5 becomes the
        // distance of this run.
        const double stored = (*doc)->header.f64("OFFSETDIST", -1.0);
        // A stored distance out of reach counts as unusable, like one that is not a number.
        if (stored <= 0.0 || !internal::within_reach(stored)) {
            through_ = true;
        } else {
            distance_ = stored;
        }
    }
    return Step::Continue;
}

StepResult OffsetM::offset_toward(Session& session, Vec2 p) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    // Holds the drawing as it was before this offset: the check below compares against it, and
    // undo() goes back to it.
    const DrawingPtr before = *doc;
    const auto source = before->entity(*object_);
    std::optional<Handle> made;
    if (source) {
        double d = distance_.value_or(0.0);
        // In through mode each point sets its own distance; otherwise the point only chooses the
        // side.
        if (through_ && !distance_) d = through_distance(source->kind, p);
        if (std::isfinite(d) && !internal::within_reach(d)) return refuse(msg::kDistanceTooLarge);
        // A distance that is not finite is treated like a kind that cannot be offset: a message is
        // echoed and the command goes on.
        if (auto kind = std::isfinite(d) ? offset_kind(source->kind, d, p) : std::nullopt) {
            const auto [erase, current_layer] = offset_options(session);
            // With erase on in Multiple mode, picked object A gives B and A goes; B then gives C,
            // but B stays because it was made by this run.
            auto h = add_offset(session, *source, std::move(*kind), current_layer, erase && object_picked_);
            if (!h) return std::unexpected(h.error());
            // An offset the drawing can't hold is refused now: the check at the command's end
            // would take back the offsets made before it as well.
            if (auto kept = session.refuse_non_finite(before); !kept) return std::unexpected(kept.error());
            made = *h;
            // Recorded only after the check has passed, and before object_ moves on to the copy,
            // so the entry names the source of this offset.
            made_.push_back(Made{before, object_, object_picked_});
        } else {
            session.echo(std::string(msg::kCannotOffset));
        }
    }
    if (multiple_) {
        if (made) {
            object_ = made;
            object_picked_ = false;
        }
    } else {
        object_.reset();
    }
    show_object(session);
    return Step::Continue;
}

StepResult OffsetM::undo(Session& session) {
    if (made_.empty()) {
        session.echo(std::string(kit::msg::kNothingToUndo));
        return Step::Continue;
    }
    Made last = std::move(made_.back());
    made_.pop_back();
    // The options and distance entered since stay as they are now.
    if (auto back = internal::take_back_to(session, std::move(last.before)); !back) return std::unexpected(back.error());
    if (multiple_) {
        // After A gave B and B gave C, one undo makes B the source again and a second makes it A,
        // marked as picked again and so once more open to erasing.
        object_ = last.source;
        object_picked_ = last.source_picked;
    } else {
        object_.reset();
    }
    // Multiple holds only while an object is chosen; object_input and offset_toward keep to the
    // same rule.
    if (!object_) multiple_ = false;
    show_object(session);
    return Step::Continue;
}

StepResult OffsetM::object_input(Session& session, const Input& in) {
    if (in.is(Kind::Point) || in.is(Kind::Pick)) {
        // The same kind of input has two meanings: with an object chosen it is the side or through
        // point, without one it picks the object.
        if (object_) return offset_toward(session, in.where());
        if (auto h = curves::pick_at(session, in.where())) {
            object_ = h;
            object_picked_ = true;
            show_object(session);
        } else {
            session.echo(std::string(kit::msg::kInvalidSelection));
        }
        return Step::Continue;
    }
    if (in.is_keyword("Multiple")) {
        // Without a chosen object the keyword has no effect.
        if (object_) multiple_ = true;
        return Step::Continue;
    }
    if (in.is_keyword("Undo")) return undo(session);
    if (in.is_keyword("Exit")) {
        session.set_selection({});
        return Step::Done;
    }
    if (in.is(Kind::Enter)) {
        session.set_selection({});
        // In Multiple mode the first Enter ends only the chain and asks for another object; the
        // next one ends the command. made_ is kept, so Undo still reaches the offsets of the
        // finished chain.
        if (multiple_ && object_) {
            multiple_ = false;
            object_.reset();
            return Step::Continue;
        }
        return Step::Done;
    }
    return Step::Continue;
}

// The tests follow the order of input(), so the question shown belongs to the branch that will
// take the answer.
Prompt OffsetM::prompt(const Session& session) const {
    if (step_ == StepKind::EraseOption) {
        return ask("Erase source object after offsetting?", kTextEnter)
            .kw({"Yes", "No"})
            .with_default(offset_options(session).first ? "Yes" : "No");
    }
    if (step_ == StepKind::LayerOption) {
        return ask("Enter layer option for offset objects", kTextEnter)
            .kw({"Current", "Source"})
            .with_default(offset_options(session).second ? "Current" : "Source");
    }
    if (!distance_ && !through_) {
        if (first_) {
            Prompt p = ask("Specify second point", kPointEnter);
            p.base = first_;
            return p;
        }
        const auto stored = stored_distance(session);
        const bool usable = stored && std::isfinite(*stored) && *stored >= 0.0 && internal::within_reach(*stored);
        return ask("Specify offset distance", Accept{.point = true, .number = true, .enter = true})
            .kw({"Through", "Erase", "Layer"})
            .with_default(usable ? msg::fixed4(*stored) : "Through");
    }
    if (!object_) return ask("Select object to offset", kPointEnter).kw({"Exit", "Undo"}).with_default("Exit");
    std::string text = through_ ? "Specify through point" : "Specify point on side to offset";
    // The default differs because Enter here leaves the chain, not the command.
    if (multiple_) return ask(std::move(text), kPointEnter).kw({"Exit", "Undo"}).with_default("next object");
    return ask(std::move(text), kPointEnter).kw({"Exit", "Multiple", "Undo"}).with_default("Exit");
}

void OffsetM::preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    if (first_ && std::isfinite(cursor.x) && std::isfinite(cursor.y)) {
        out.push_back(ent::Line{first_->to3(), cursor.to3()});
        return;
    }
    if (!object_) return;
    auto doc = session.doc();
    if (!doc) return;
    const auto source = (*doc)->entity(*object_);
    if (!source) return;
    // The same distance and offset_kind call as in offset_toward, so the shape shown is the one a
    // click at the cursor would add. Where that would refuse or echo a message, the preview just
    // shows nothing.
    const double d = distance_ ? *distance_ : through_distance(source->kind, cursor);
    if (!std::isfinite(d) || !internal::within_reach(d)) return;
    if (auto kind = offset_kind(source->kind, d, cursor)) out.push_back(std::move(*kind));
}

namespace {

MachineResult offset_machine(Session&) { return std::make_unique<OffsetM>(); }

}  // namespace

// Both faces meet in offset_kind and add_offset. The machine takes its options from the drawing's
// header, the JSON run from its parameters alone.
const kit::Register offset_commands{
    kit::Command("offset", "Offset", kRowDefaults)
        .menu({"Modify", "Offset"})
        .aliases({"o"})
        .params("{handle, distance, side: [x,y], erase?: bool, layer?: \"source\"|\"current\"}")
        .schema(kOffsetParams)
        .machine(&offset_machine)
        .run(&run_offset),
};

}  // namespace brivok_engine::cmd::modify

// OBJECTSCALE, AIOBJECTSCALEADD and AIOBJECTSCALEREMOVE: the scales annotative objects carry.
// Only objects that are already annotative are edited; none is made annotative here, and none
// loses its last scale.
#include <memory>
#include <string>
#include <unordered_set>

#include "base/ascii.hpp"
#include "base/json_sink.hpp"
#include "base/unicode.hpp"
#include "doc/anno.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/annoscale/annoscale.hpp"
#include "engine/cmd/annoscale/msg.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::annoscale {

namespace {

using msg::kObjectId;

// Resolves a set of handles to the annotative entities among them and adds scales to, or deletes
// scales from, the list each one carries. The parameter-driven runs and the interactive machine
// share one path: annotative_targets filters the handles, listed_scales turns names to add into
// entries of the drawing's list, and edit_scales applies the change and counts the results. Names
// are resolved before edit_scales asks for the mutable drawing, so an unknown name to add stops
// the edit before an object is touched. The machine holds handles between prompts and resolves
// them again for each edit.
bool annotative(const brivok_doc::Drawing& drawing, Handle h) {
    const auto e = drawing.entity(h);
    return e && brivok_doc::anno::is_annotative(*e);
}

// Order and duplicates of the input are kept. A handle that no longer resolves to an entity is
// dropped in the same way as one that is not annotative.
std::vector<Handle> keep_annotative(const brivok_doc::Drawing& drawing, const std::vector<Handle>& handles) {
    std::vector<Handle> out;
    for (Handle h : handles) {
        if (annotative(drawing, h)) out.push_back(h);
    }
    return out;
}

}  // namespace

// An empty selection is an error, but a selection that lies wholly on locked layers is not: it
// yields no targets and a count of 0. With 5 handles, 1 of them locked and 1 not annotative, the
// result is 3 targets out of 4 given, and edit_scales later reports the difference of 1 as not
// annotative.
std::expected<Targets, EngineError> annotative_targets(Session& session, const std::vector<Handle>& given,
                                                       std::string_view id) {
    if (given.empty()) return std::unexpected(bad(id, msg::kNothingSelected));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    // Objects on locked layers keep their scales and, as in every edit of many objects, are not
    // counted: neither as targets nor as objects that are not annotative.
    const std::vector<Handle> unlocked = kit::unlocked(session, given);
    return Targets{keep_annotative(**doc, unlocked), unlocked.size()};
}

// Returns true only when the entity's list grew. The flag is set inside the callback, after the
// push, so an entity that is skipped for whatever reason counts as unchanged.
bool add_scale(brivok_doc::Drawing& drawing, Handle h, const AnnoScale& scale) {
    if (!annotative(drawing, h)) return false;
    bool changed = false;
    (void)drawing.modify_entity(h, [&](brivok_doc::entity::Entity& e) {
        auto& list = e.common.annoScales;
        // A scale the object already carries and a list that has reached kMaxScales both end as
        // "unchanged", not as an error. The check by name also keeps a second entry of the same
        // name out of the list.
        if (list.size() >= kMaxScales || e.common.supports_scale(scale.name)) return;
        list.push_back(scale);
        changed = true;
    });
    return changed;
}

namespace {

// Refused is kept apart from NotCarried because edit_scales counts refusals for its message, while
// a scale the object does not carry passes without mention.
enum class Removal : std::uint8_t { NotCarried, Refused, Removed };

// Whether the scale is carried is tested before the size of the list. Deleting 1:100 from an
// object whose only scale is 1:50 is therefore NotCarried; deleting 1:50 from it is Refused.
Removal remove_scale(brivok_doc::Drawing& drawing, Handle h, std::string_view name) {
    const auto e = drawing.entity(h);
    if (!e || !brivok_doc::anno::is_annotative(*e) || !e->common.supports_scale(name)) return Removal::NotCarried;
    // The name is known to be carried at this point, so a list of one entry means that this entry
    // is the object's last scale.
    if (e->common.annoScales.size() == 1) return Removal::Refused;
    (void)drawing.modify_entity(h, [&](brivok_doc::entity::Entity& x) {
        // Names match with ASCII case ignored, so the spelling given for the deletion need not be
        // the one stored on the object.
        std::erase_if(x.common.annoScales,
                      [&](const AnnoScale& s) { return brivok_base::ascii::iequals(s.name, name); });
    });
    return Removal::Removed;
}

// The listed scales of the names, each found as OBJECTSCALE finds it.
std::expected<std::vector<AnnoScale>, EngineError> listed_scales(const Session& session,
                                                                 const std::vector<std::string>& names) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    std::vector<AnnoScale> out;
    for (const std::string& n : names) {
        // The first name that is not listed fails the whole call, and the names before it are
        // discarded with `out`. Callers run this before edit_scales, so no object gets part of the
        // additions.
        auto s = find_scale(**doc, kObjectId, n);
        if (!s) return std::unexpected(s.error());
        // The entry of the drawing's list is what reaches the objects, so paper and drawing units
        // come from there and a caller supplies nothing but the name.
        out.push_back(std::move(*s));
    }
    return out;
}

// What an edit of the objects' scales did.
struct Edited {
    // All targets of the edit, including those left unchanged. The answer lists their scales
    // either way.
    std::vector<Handle> annotative;
    // Counts objects, not scales: an object that gains two scales and loses one adds 1.
    std::size_t changed = 0;
    std::string message;
};

// Adds and deletes the scales on the annotative targets; an object keeps its last scale.
std::expected<Edited, EngineError> edit_scales(Session& session, Targets found, const std::vector<AnnoScale>& additions,
                                               const std::vector<std::string>& deletions) {
    std::size_t changed = 0;
    std::size_t refused = 0;
    // With no targets or nothing to change, the mutable drawing is not requested at all. The
    // message is still built, with 0 changed.
    if (!found.annotative.empty() && (!additions.empty() || !deletions.empty())) {
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        brivok_doc::Drawing& drawing = **d;
        for (Handle h : found.annotative) {
            bool touched = false;
            // The call stands left of `||` so that it runs for every addition. With `touched`
            // first, the short circuit would skip the remaining scales once one had been added.
            for (const AnnoScale& s : additions) touched = add_scale(drawing, h, s) || touched;
            // Deletions come after additions so that one call can replace an object's only scale.
            // An object carrying just 1:50, with 1:100 added and 1:50 deleted, ends with 1:100; in
            // the reverse order the deletion would be refused.
            for (const std::string& n : deletions) {
                switch (remove_scale(drawing, h, n)) {
                case Removal::Removed: touched = true; break;
                // Counted per object and name: two objects that each keep their last scale give 2.
                case Removal::Refused: ++refused; break;
                case Removal::NotCarried: break;
                }
            }
            if (touched) ++changed;
        }
    }
    // Must be built before the return below moves `found.annotative` away, since it reads that
    // vector's size. With 4 given, 3 annotative and 2 changed it says 2 of 4, 1 not annotative.
    std::string message = msg::objects_changed(changed, found.given, found.given - found.annotative.size(), refused);
    return Edited{std::move(found.annotative), changed, std::move(message)};
}

// The objects as OBJECTSCALE answers them: [{handle, scales: [names]}, ...], at most 1000.
struct ObjectsView {
    // Both pointers are borrowed: the drawing and the handle vector have to outlive every use of
    // the view.
    const brivok_doc::Drawing* drawing;
    const std::vector<Handle>* handles;
};

void serialize(brivok_base::json::Sink& sink, const ObjectsView& v) {
    sink.begin_array();
    // The bound applies to the position in the handle vector, so a handle skipped below for lack
    // of an entity still uses up one of the places.
    for (std::size_t i = 0; i < v.handles->size() && i < kMaxScales; ++i) {
        const Handle h = (*v.handles)[i];
        const auto e = v.drawing->entity(h);
        if (!e) continue;
        sink.begin_object();
        sink.member("handle", h.hex());
        sink.key("scales");
        sink.begin_array();
        for (const AnnoScale& s : e->common.annoScales) sink.string(s.name);
        sink.end_array();
        sink.end_object();
    }
    sink.end_array();
}

// {"annotative", "changed", "message", "objects"}
std::expected<kit::Answer, EngineError> edited_answer(Session& session, const Edited& e) {
    // The drawing is fetched after the edit, so the scales listed under "objects" are those the
    // objects carry now.
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    kit::Answer a = kit::Answer::object();
    a.set("annotative", e.annotative.size())
        .set("changed", e.changed)
        .set("message", e.message)
        .record("objects", ObjectsView{doc->get(), &e.annotative});
    return a;
}

// The names here are the ones run_objectscale reads through opt_value; rename them in both places.
constexpr kit::Param kObjectScaleParams[] = {kit::handles(), kit::value("add"), kit::value("delete")};
constexpr kit::Param kCurrentScaleParams[] = {kit::handles()};

// Every parameter is read and checked before edit_scales runs, so a malformed `delete` also
// prevents the additions. Selection errors come first, then those of `add`, then those of
// `delete`.
std::expected<kit::Answer, EngineError> run_objectscale(Session& session, const kit::Params& p) {
    auto given = p.handles();
    if (!given) return std::unexpected(given.error());
    auto found = annotative_targets(session, *given, kObjectId);
    if (!found) return std::unexpected(found.error());
    auto add_given = p.opt_value("add");
    if (!add_given) return std::unexpected(add_given.error());
    auto add_names = names(kObjectId, *add_given);
    if (!add_names) return std::unexpected(add_names.error());
    auto additions = listed_scales(session, *add_names);
    if (!additions) return std::unexpected(additions.error());
    auto delete_given = p.opt_value("delete");
    if (!delete_given) return std::unexpected(delete_given.error());
    // Names to delete are not looked up in the drawing's list, unlike names to add. An object can
    // thus be rid of a scale that is no longer listed, and a name that no target carries simply
    // changes nothing.
    auto deletions = names(kObjectId, *delete_given);
    if (!deletions) return std::unexpected(deletions.error());
    auto edited = edit_scales(session, std::move(*found), *additions, *deletions);
    if (!edited) return std::unexpected(edited.error());
    return edited_answer(session, *edited);
}

// The current scale added to or deleted from the targets, refused as OBJECTSCALE refuses.
std::expected<kit::Answer, EngineError> run_with_current(Session& session, const kit::Params& p, bool adding) {
    auto given = p.handles();
    if (!given) return std::unexpected(given.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    // Read as a given name is read: trimmed.
    const std::string current(brivok_base::unicode::trim((*doc)->current_anno_scale().name));
    auto found = annotative_targets(session, *given, kObjectId);
    if (!found) return std::unexpected(found.error());
    std::vector<AnnoScale> additions;
    std::vector<std::string> deletions;
    if (adding) {
        // Adding needs the units, so the current scale has to be found in the drawing's list and
        // the command fails if it is not there. Deleting goes by name alone and has no such
        // condition.
        auto s = listed_scales(session, {current});
        if (!s) return std::unexpected(s.error());
        additions = std::move(*s);
    } else {
        deletions.push_back(current);
    }
    auto edited = edit_scales(session, std::move(*found), additions, deletions);
    if (!edited) return std::unexpected(edited.error());
    return edited_answer(session, *edited);
}

std::expected<kit::Answer, EngineError> run_aiobjectscaleadd(Session& session, const kit::Params& p) {
    return run_with_current(session, p, true);
}

std::expected<kit::Answer, EngineError> run_aiobjectscaleremove(Session& session, const kit::Params& p) {
    return run_with_current(session, p, false);
}

}  // namespace

namespace {

// The stages run from Selecting to Option, then to Adding or Deleting and back to Option after
// each edit, so one run can make several edits. It ends on Enter at the Option prompt, on Escape,
// or when the selection gives no annotative object.
class ObjectScaleM final : public Interactive {
public:
    std::string name() const override { return "OBJECTSCALE"; }

    Prompt prompt(const Session& session) const override {
        const Accept accept{.text = true, .enter = true};
        switch (stage_) {
        case Stage::Selecting: {
            // While objects are being removed from the selection, the phase's own wording is kept;
            // the text is replaced only while adding.
            if (phase_.removing()) return phase_.prompt();
            Prompt p = phase_.prompt();
            p.text = "Select annotative objects";
            return p;
        }
        case Stage::Option: return Prompt("Enter an option", accept).kw({"Add", "Delete", "?"});
        case Stage::Adding:
        case Stage::Deleting: {
            auto doc = session.doc();
            // The default shown here has to agree with what input() does on Enter, which is to
            // take the current scale. "1:1" stands in only when no drawing can be had.
            const std::string current = doc ? (*doc)->current_anno_scale().name : std::string("1:1");
            return Prompt(stage_ == Stage::Adding ? "Enter named scale to add" : "Enter named scale to delete", accept)
                .kw({"?"})
                .with_default(current)
                .whole_line();  // a scale name may hold spaces and quotes
        }
        }
        return Prompt("Enter an option", accept);
    }

    StepResult begin(Session& session) override {
        phase_.begin(session);
        // If the phase is complete as soon as it begins, its handles are taken at once and the
        // first prompt shown is the Option prompt.
        if (!phase_.done()) return Step::Continue;
        auto took = take(session, phase_.handles());
        if (!took) return std::unexpected(took.error());
        return *took ? Step::Continue : Step::Done;
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        if (stage_ == Stage::Selecting) {
            auto fed = phase_.feed(session, in);
            if (!fed) return std::unexpected(fed.error());
            if (fed->outcome == kit::SelectPhase::Outcome::Selecting) return Step::Continue;
            if (fed->outcome == kit::SelectPhase::Outcome::Nothing) return Step::Done;
            auto took = take(session, fed->handles);
            if (!took) return std::unexpected(took.error());
            return *took ? Step::Continue : Step::Done;
        }
        // Selection input is handled above because it must reach the phase unconverted. From here
        // on, input that is neither text, keyword nor Enter is ignored and the same prompt stays.
        auto typed = typed_text(in);
        if (!typed) return Step::Continue;
        std::string text = std::move(*typed);
        if (stage_ == Stage::Option) {
            const std::string word = brivok_base::ascii::lower(text);
            if (word.empty()) return Step::Done;
            if (word == "a" || word == "add") {
                stage_ = Stage::Adding;
            } else if (word == "d" || word == "delete") {
                stage_ = Stage::Deleting;
            } else if (word == "?") {
                echo_supported(session);
            } else {
                session.echo(std::string(msg::kInvalidKeyword));
            }
            return Step::Continue;
        }
        // "?" lists the drawing's scales here, as these are the names that can be entered, whereas
        // "?" at the Option prompt lists what the selected objects carry. The stage is left alone,
        // so the name is asked for again.
        if (text == "?") {
            echo_list(session);
            return Step::Continue;
        }
        if (text.empty()) {
            auto doc = session.doc();
            if (!doc) return std::unexpected(doc.error());
            text = (*doc)->current_anno_scale().name;
        }
        // Read before the next line resets the stage. The reset precedes the edit so that a
        // refused name also returns to the Option prompt.
        const bool adding = stage_ == Stage::Adding;
        stage_ = Stage::Option;
        // Typed text arrives trimmed already, but the current scale's name substituted for Enter
        // does not.
        auto r = edit(session, adding, std::string(brivok_base::unicode::trim(text)));
        // A failed edit is echoed rather than returned, which keeps the command running for
        // another try.
        session.echo(r ? r->message : r.error().text());
        return Step::Continue;
    }

private:
    enum class Stage : std::uint8_t { Selecting, Option, Adding, Deleting };

    // The named scale added to or deleted from the machine's objects, as OBJECTSCALE does it.
    std::expected<Edited, EngineError> edit(Session& session, bool adding, std::string name) const {
        // take() filters for annotative objects but does not look at locks, so this call on every
        // edit is what leaves out objects on locked layers.
        auto found = annotative_targets(session, targets_, kObjectId);
        if (!found) return std::unexpected(found.error());
        std::vector<AnnoScale> additions;
        std::vector<std::string> deletions;
        if (adding) {
            auto s = listed_scales(session, {std::move(name)});
            if (!s) return std::unexpected(s.error());
            additions = std::move(*s);
        } else {
            deletions.push_back(std::move(name));
        }
        return edit_scales(session, std::move(*found), additions, deletions);
    }

    // Keeps the annotative objects among the selection; false (after saying so) when none.
    std::expected<bool, EngineError> take(Session& session, std::vector<Handle> handles) {
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        // Replaced as a whole and non-empty whenever this returns true, so later stages can rely
        // on having at least one target.
        targets_ = keep_annotative(**doc, handles);
        if (targets_.empty()) {
            session.echo(std::string(msg::kNoAnnotative));
            return false;
        }
        stage_ = Stage::Option;
        return true;
    }

    void echo_supported(Session& session) const {
        auto doc = session.doc();
        if (!doc) return;
        std::vector<std::string> list;
        std::unordered_set<std::string> seen;
        for (Handle h : targets_) {
            const auto e = (*doc)->entity(h);
            if (!e) continue;
            for (const AnnoScale& s : e->common.annoScales) {
                // Leaves only the inner loop. The outer loop goes on over the remaining objects
                // but adds nothing more.
                if (list.size() >= kMaxScales) break;
                // The lowercase form is the key, while the first spelling met is what gets shown:
                // "Plan A" on one object and "PLAN A" on the next give one entry, "Plan A".
                if (seen.insert(brivok_base::ascii::lower(s.name)).second) list.push_back(s.name);
            }
        }
        session.echo(msg::scales_of_selected(list));
    }

    kit::SelectPhase phase_;
    // Handles rather than entity pointers, because they are kept across prompts while the drawing
    // may be edited.
    std::vector<Handle> targets_;
    Stage stage_ = Stage::Selecting;
};

MachineResult objectscale_machine(Session&) { return std::make_unique<ObjectScaleM>(); }

// The first string is the id under which the command is registered below, and the two must stay
// the same.
MachineResult aiobjectscaleadd_machine(Session&) {
    return std::make_unique<kit::SelectRun>("aiobjectscaleadd", "AIOBJECTSCALEADD");
}

MachineResult aiobjectscaleremove_machine(Session&) {
    return std::make_unique<kit::SelectRun>("aiobjectscaleremove", "AIOBJECTSCALEREMOVE");
}

}  // namespace

// Each command joins a hand-written parameter text, a schema, a machine for interactive use and a
// run function for parameters. The text is not derived from the schema, so a change to one calls
// for the same change to the other.
const kit::Register object_scale_commands{
    kit::Command("objectscale", "Add/Delete Scales...", kRowDefaults)
        .menu({"Modify", "Annotative Object Scale", "Add/Delete Scales..."})
        .aliases({"-objectscale"})
        .params("{handles?, add?: name | [names], delete?: name | [names]} (scales of the drawing's list; an object "
                "keeps at least one) → changed, objects")
        .schema(kObjectScaleParams)
        .machine(&objectscale_machine)
        .run(&run_objectscale),
    kit::Command("aiobjectscaleadd", "Add Current Scale", kRowDefaults)
        .menu({"Modify", "Annotative Object Scale", "Add Current Scale"})
        .params("{handles?} (adds the current annotation scale to the annotative objects)")
        .schema(kCurrentScaleParams)
        .machine(&aiobjectscaleadd_machine)
        .run(&run_aiobjectscaleadd),
    kit::Command("aiobjectscaleremove", "Delete Current Scale", kRowDefaults)
        .menu({"Modify", "Annotative Object Scale", "Delete Current Scale"})
        .params("{handles?} (removes the current annotation scale from the annotative objects; an object keeps at "
                "least one)")
        .schema(kCurrentScaleParams)
        .machine(&aiobjectscaleremove_machine)
        .run(&run_aiobjectscaleremove),
};

}  // namespace brivok_engine::cmd::annoscale

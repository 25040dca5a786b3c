// GROUPEDIT: adds members to one group, removes them, or renames it.
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/tables/group.hpp"
#include "engine/cmd/groups/answers.hpp"
#include "engine/cmd/groups/groups.hpp"
#include "engine/cmd/groups/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::groups {

namespace {

// For refusals raised by the machine, which has no Params object whose bad() could name the
// command.
constexpr std::string_view kGroupeditId = "groupedit";

// Goes from Pick, or Name, to Option and then to one of Add, Remove or NewName. One successful
// edit ends the command. Between inputs the group is remembered by its name, not its position, and
// index() looks it up again before each change.
class GroupEditM final : public Interactive {
public:
    std::string name() const override { return "GROUPEDIT"; }

    Prompt prompt(const Session&) const override {
        switch (step_) {
            case Stage::Pick:
                return Prompt("Select group", Accept{.point = true, .select = true, .enter = true}).kw({"Name"});
            case Stage::Name: return Prompt("Enter a group name", Accept{.text = true, .enter = true}).kw({"?"});
            case Stage::Option:
                return Prompt("Enter an option", Accept{.text = true, .enter = true})
                    .kw({"Add objects", "Remove objects", "REName"});
            case Stage::Add:
            // Add and Remove share one selection phase and differ only in the prompt text and in
            // what objects_input() does with the result. removing() is the phase's own state and
            // not Stage::Remove; while it holds, the phase's own text is shown.
            case Stage::Remove: {
                Prompt p = phase_.prompt();
                if (!phase_.removing()) {
                    p.text = step_ == Stage::Add ? "Select objects to add to the group"
                                                 : "Select objects to remove from the group";
                }
                return p;
            }
            // The current name is shown as the default, and Enter in new_name_input() accordingly
            // ends the command with the name unchanged.
            case Stage::NewName:
                return Prompt("Enter a new name for the group", Accept{.text = true, .enter = true})
                    .kw({"?"})
                    .with_default(name_);
        }
        // Each Stage returns above, so only a value outside the enum would get here.
        return {};
    }

    StepResult input(Session& session, const Input& in) override {
        switch (step_) {
            case Stage::Pick: return pick_input(session, in);
            case Stage::Name: return name_input(session, in);
            case Stage::Option:
                if (in.is(Input::Kind::Enter)) return Step::Done;
                if (in.is_keyword("Add objects")) {
                    step_ = Stage::Add;
                } else if (in.is_keyword("Remove objects")) {
                    step_ = Stage::Remove;
                } else if (in.is_keyword("REName")) {
                    step_ = Stage::NewName;
                } else {
                    // The step stays at Option, so the same question follows the message.
                    session.echo(std::string(msg::kInvalidOption));
                }
                return Step::Continue;
            case Stage::Add:
            case Stage::Remove: return objects_input(session, in);
            case Stage::NewName: return new_name_input(session, in);
        }
        return Step::Continue;
    }

    // Nothing is taken from objects selected beforehand: the group is asked for first.
    StepResult begin(Session&) override { return Step::Continue; }

private:
    enum class Stage : std::uint8_t { Pick, Name, Option, Add, Remove, NewName };

    // Copies the name out of the drawing's list, so it stays usable when the list changes or the
    // group is deleted. A position past the end leaves name_ empty instead of reading outside the
    // list.
    StepResult chosen(const Session& session, std::size_t position) {
        const auto& groups = (*session.doc())->groups;
        name_ = position < groups.size() ? groups[position].name : std::string();
        step_ = Stage::Option;
        return Step::Continue;
    }

    // The chosen group, found again by its name.
    std::expected<std::size_t, EngineError> index(const Session& session) const {
        // A position could go stale between inputs: of groups A, B and C, deleting A moves C from
        // 2 to 1, while its name still finds it. If no group has the name any more, the edit is
        // refused here before anything changes.
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        if (auto found = find(**doc, name_)) return *found;
        return std::unexpected(bad(kGroupeditId, msg::no_group_named(name_)));
    }

    StepResult pick_input(Session& session, const Input& in) {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (in.is_keyword("Name")) {
            step_ = Stage::Name;
            return Step::Continue;
        }
        // Other kinds of input are ignored and the pick is asked for again, as it is when picked()
        // finds no group.
        if (!in.is(Input::Kind::Handles)) return Step::Continue;
        auto group = picked(session, in.handle_list());
        if (!group) return std::unexpected(group.error());
        if (*group) return chosen(session, **group);
        return Step::Continue;
    }

    StepResult name_input(Session& session, const Input& in) {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        auto listed = listing_asked(session, in);
        if (!listed) return std::unexpected(listed.error());
        if (*listed || !in.is(Input::Kind::Text)) return Step::Continue;
        auto group = named_group(session, in.str());
        if (!group) return std::unexpected(group.error());
        // Without a group the step stays at Name, so another name can be typed.
        if (*group) return chosen(session, **group);
        return Step::Continue;
    }

    // Takes input until the phase reports an outcome. Nothing ends the command without touching
    // the group, and only Finished reaches the change below.
    StepResult objects_input(Session& session, const Input& in) {
        auto fed = phase_.feed(session, in);
        if (!fed) return std::unexpected(fed.error());
        switch (fed->outcome) {
            case kit::SelectPhase::Outcome::Selecting: return Step::Continue;
            case kit::SelectPhase::Outcome::Nothing: return Step::Done;
            case kit::SelectPhase::Outcome::Finished: break;
        }
        // Cleared before the lookup and the edit, so the selection is empty afterwards even when
        // one of them is refused.
        session.set_selection({});
        // Looked up only now, because the selection may have taken many inputs since the group was
        // chosen.
        auto at = index(session);
        if (!at) return std::unexpected(at.error());
        if (step_ == Stage::Add) {
            auto added = add_members(session, *at, fed->handles);
            if (!added) return std::unexpected(added.error());
            session.echo(msg::added_to(*added, name_));
            return Step::Done;
        }
        auto removed = remove_members(session, *at, fed->handles);
        if (!removed) return std::unexpected(removed.error());
        // Removing the last member deletes the group as well, so the message differs. name_ is the
        // machine's own copy and can still be shown.
        if (removed->deleted) {
            session.echo(msg::deleted(name_));
        } else {
            session.echo(msg::removed_from(removed->count, name_));
        }
        return Step::Done;
    }

    StepResult new_name_input(Session& session, const Input& in) {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        auto listed = listing_asked(session, in);
        if (!listed) return std::unexpected(listed.error());
        if (*listed || !in.is(Input::Kind::Text)) return Step::Continue;
        auto at = index(session);
        if (!at) return std::unexpected(at.error());
        // On false the stage stays at NewName, so a refused name can be followed by another one.
        return renamed(session, *at, name_, in.str()) ? Step::Done : Step::Continue;
    }

    std::string name_;
    kit::SelectPhase phase_;
    Stage step_ = Stage::Pick;
};

// `add` and `remove` are refused in the family's own words of a handle array (fields.cpp).
constexpr kit::Param kGroupeditParams[] = {
    kit::text("name").required().bare_refusal(),
    kit::value("add"),
    kit::value("remove"),
    kit::text("rename"),
};

// Reads and checks the parameters first, then adds, removes and renames in that order. The drawing
// reference serves only the checks; the answer is read through the session again, because the
// changes are made copy on write.
std::expected<kit::Answer, EngineError> run_groupedit(Session& session, const kit::Params& p) {
    auto name = p.text("name");
    if (!name) return std::unexpected(name.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& drawing = **doc;
    const auto at = find(drawing, *name);
    if (!at) return std::unexpected(p.bad(msg::no_group_named(*name)));
    auto add_value = p.opt_value("add");
    if (!add_value) return std::unexpected(add_value.error());
    auto add = handles_in(*add_value, "add");
    if (!add) return std::unexpected(add.error());
    auto remove_value = p.opt_value("remove");
    if (!remove_value) return std::unexpected(remove_value.error());
    auto remove = handles_in(*remove_value, "remove");
    if (!remove) return std::unexpected(remove.error());
    // Only `add` is refused for an object that does not exist. The handles in `remove` go to
    // remove_members() without this check.
    for (Handle h : *add) {
        if (!exists(drawing, h)) return std::unexpected(p.bad(msg::no_object_to_add(h.hex())));
    }
    auto rename_to = p.opt_text("rename");
    if (!rename_to) return std::unexpected(rename_to.error());
    std::string new_name;
    if (*rename_to) {
        // A blank name trims to "" and is refused by valid_name(), not taken as absent. Finding
        // the edited group itself is allowed, so "Walls" can become "walls", though find() treats
        // the two as equal.
        new_name = std::string(brivok_base::unicode::trim(**rename_to));
        const auto other = find(drawing, new_name);
        if (!valid_name(new_name) || (other && *other != *at)) {
            return std::unexpected(p.bad(msg::invalid_new_name(new_name)));
        }
    }
    // Adding has to come first. With the single member 1A, adding 1B and removing 1A leaves a
    // group holding 1B; in the opposite order the group would lose its last member and be deleted
    // before 1B arrived. A handle given in both arrays ends up removed.
    auto added = add_members(session, *at, *add);
    if (!added) return std::unexpected(added.error());
    auto removed = remove_members(session, *at, *remove);
    if (!removed) return std::unexpected(removed.error());
    kit::Answer a = kit::Answer::object();
    // Must return before *at is used again. If the group at position 0 of two was deleted,
    // position 0 is now the other group, and the rename below would hit that one. A requested
    // rename is dropped, and the name is answered as the caller spelled it.
    if (removed->deleted) {
        a.set("name", *name).set("members", 0).set("deleted", true);
        return a;
    }
    if (*rename_to) {
        auto renamed = rename(session, *at, new_name);
        if (!renamed) return std::unexpected(renamed.error());
    }
    // Read after all changes, so the answer carries the new name and the final member count. *at
    // still holds, since none of the steps that lead here removed the group.
    const auto& g = (*session.doc())->groups[*at];
    a.set("name", g.name).set("members", g.members.size());
    return a;
}

// Each call starts a new machine at Stage::Pick with an empty name.
MachineResult groupedit_machine(Session&) { return std::make_unique<GroupEditM>(); }

}  // namespace

// Both faces end in the shared add_members() and remove_members(). The machine makes one kind of
// edit per run, while run_groupedit can combine all three in one call.
const kit::Register groupedit_commands{
    kit::Command("groupedit", "Group Edit", kRowDefaults)
        .params(
            "{name, add?: [handles], remove?: [handles], rename?: new name} \u2192 {name, members}. Removing every "
            "member deletes the group.")
        .schema(kGroupeditParams)
        .machine(&groupedit_machine)
        .run(&run_groupedit),
};

}  // namespace brivok_engine::cmd::groups

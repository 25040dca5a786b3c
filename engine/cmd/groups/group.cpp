// GROUP: a group of the chosen objects, named or unnamed.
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

// A state machine that opens on object selection. Name and Description are side steps that store
// their answer in a member and return to Objects, so they may be given in either order, between
// picks, and again to replace an earlier answer. The drawing is not touched until finish() runs,
// which happens once the selection is complete.
class GroupM final : public Interactive {
public:
    std::string name() const override { return "GROUP"; }

    Prompt prompt(const Session&) const override {
        switch (step_) {
            case Step_::Name:
                return Prompt("Enter a group name", Accept{.text = true, .enter = true}).kw({"?"});
            case Step_::Description: return Prompt("Enter group description", Accept{.text = true, .enter = true}).whole_line();
            case Step_::Objects: break;
        }
        Prompt p = phase_.prompt();
        // The condition must match the one in input(): Name and Description are offered only while
        // they are also accepted. While the phase is removing, both are left out and all input
        // goes to the phase.
        if (!phase_.removing()) p = std::move(p).kw({"Name", "Description"});
        return p;
    }

    StepResult input(Session& session, const Input& in) override {
        switch (step_) {
            case Step_::Name: return name_input(session, in);
            case Step_::Description:
                // The text is trimmed, so "  Outer walls " is stored as "Outer walls". Enter drops
                // a description given earlier, and input of another kind leaves the step as it is,
                // so the question is asked again.
                if (in.is(Input::Kind::Text)) description_ = std::string(brivok_base::unicode::trim(in.str()));
                if (in.is(Input::Kind::Enter)) description_.clear();
                if (in.is(Input::Kind::Text) || in.is(Input::Kind::Enter)) step_ = Step_::Objects;
                return Step::Continue;
            case Step_::Objects: break;
        }
        // These keywords have to be caught before phase_.feed(), which would otherwise receive
        // them as selection input. What has been picked so far stays in phase_ during the detour.
        if (!phase_.removing()) {
            if (in.is_keyword("Name")) {
                step_ = Step_::Name;
                return Step::Continue;
            }
            if (in.is_keyword("Description")) {
                step_ = Step_::Description;
                return Step::Continue;
            }
        }
        auto fed = phase_.feed(session, in);
        if (!fed) return std::unexpected(fed.error());
        // Nothing ends the command without a group, and a name or description already typed goes
        // with it. Only Finished carries on to the creation below.
        switch (fed->outcome) {
            case kit::SelectPhase::Outcome::Selecting: return Step::Continue;
            case kit::SelectPhase::Outcome::Nothing: return Step::Done;
            case kit::SelectPhase::Outcome::Finished: break;
        }
        finish(session, fed->handles);
        // Runs whether or not the group was made, since finish() echoes a refusal instead of
        // returning it.
        session.set_selection({});
        return Step::Done;
    }

    // When the phase is done at once, the group is made with no prompt shown. name_ and
    // description_ are still unset then, so such a group is unnamed and has no description.
    StepResult begin(Session& session) override {
        phase_.begin(session);
        if (!phase_.done()) return Step::Continue;
        finish(session, phase_.handles());
        // The objects chosen beforehand are taken, as those chosen at the prompt are: left
        // selected, they would make one more group at every Enter that repeats GROUP.
        session.set_selection({});
        return Step::Done;
    }

private:
    enum class Step_ : std::uint8_t { Objects, Name, Description };

    StepResult name_input(Session& session, const Input& in) {
        // Enter keeps whatever name_ already holds, unlike Enter at the description, which clears
        // it.
        if (in.is(Input::Kind::Enter)) {
            step_ = Step_::Objects;
            return Step::Continue;
        }
        auto listed = listing_asked(session, in);
        if (!listed) return std::unexpected(listed.error());
        // After a listing the step is still Name, so the question comes again.
        if (*listed || !in.is(Input::Kind::Text)) return Step::Continue;
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        const std::string_view text = brivok_base::unicode::trim(in.str());
        // Both refusals are echoed and leave the step at Name for another try. find() ignores
        // ASCII case, so "walls" is refused when "Walls" exists.
        if (!valid_name(text)) {
            session.echo(msg::echo_invalid_name(text));
        } else if (find(**doc, text)) {
            session.echo(msg::echo_name_taken(text));
        } else {
            name_ = std::string(text);
            step_ = Step_::Objects;
        }
        return Step::Continue;
    }

    // create() returns the name the group got, which for an unnamed one is known only now. A
    // leading "*" marks it as unnamed, because valid_name() refuses such names from the user.
    void finish(Session& session, const std::vector<Handle>& handles) {
        auto made = create(session, name_, description_, handles, true);
        session.echo(made ? msg::created(*made, made->starts_with('*'), handles.size()) : made.error().text());
    }

    std::string description_;
    kit::SelectPhase phase_;
    // Empty until a valid, free name is typed; create() then makes an unnamed group.
    std::optional<std::string> name_;
    Step_ step_ = Step_::Objects;
};

constexpr kit::Param kGroupParams[] = {
    kit::text("name"),
    kit::text("description"),
    kit::handles(),
    kit::boolean("selectable"),
};

// Every parameter is read before create() is called, so a malformed one is refused with the
// drawing unchanged. Each result is an optional inside an expected: the outer layer reports a bad
// value, the inner one an absent parameter.
std::expected<kit::Answer, EngineError> run_group(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    auto name = p.opt_text("name");
    if (!name) return std::unexpected(name.error());
    auto description = p.opt_text("description");
    if (!description) return std::unexpected(description.error());
    auto selectable = p.opt_boolean("selectable");
    if (!selectable) return std::unexpected(selectable.error());
    auto made = create(session, *name ? std::optional<std::string_view>(**name) : std::nullopt,
                       description->value_or(""), *handles, selectable->value_or(true));
    if (!made) return std::unexpected(made.error());
    // Counted from the stored group, not from the request. The drawing is fetched again through
    // the session because create() changes it copy on write, and the exact comparison suffices
    // since *made is the stored name.
    std::size_t members = 0;
    for (const auto& g : (*session.doc())->groups) {
        if (g.name == *made) {
            members = g.members.size();
            break;
        }
    }
    kit::Answer a = kit::Answer::object();
    a.set("name", *made).set("members", members);
    return a;
}

// A new machine for each call, so no name or description carries over from an earlier run.
MachineResult group_machine(Session&) { return std::make_unique<GroupM>(); }

}  // namespace

// The prompts and the parameter call are two ways into the same create(): .machine serves the
// first, .run the second.
const kit::Register group_commands{
    kit::Command("group", "Group", kRowDefaults)
        .menu({"Tools", "Group"})
        .aliases({"g"})
        .params(
            "{name? (default: an unnamed group *A1, *A2\u2026), description?, handles? (default the selection), "
            "selectable?: bool (default true)} \u2192 {name, members}")
        .schema(kGroupParams)
        .machine(&group_machine)
        .run(&run_group),
};

}  // namespace brivok_engine::cmd::groups

// UNGROUP: dissolves groups named or picked; the objects stay.
#include <algorithm>
#include <span>
#include <string>
#include <unordered_set>

#include "doc/drawing.hpp"
#include "doc/tables/group.hpp"
#include "engine/cmd/groups/answers.hpp"
#include "engine/cmd/groups/groups.hpp"
#include "engine/cmd/groups/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::groups {

namespace {

// Dissolves groups by two roads, a prompt dialogue and a single call with parameters, which both
// turn their input into positions in the drawing's group list and pass these to ungroup. The
// dialogue takes a preselection, a pick or a typed name and echoes a line for each group
// dissolved; the call takes names or handles and answers with the names. Positions index the list
// as it stands, so the groups must not change between finding a position and using it.
std::vector<std::size_t> sorted_unique(std::vector<std::size_t> v) {
    std::ranges::sort(v);
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// Every group holding one of the handles, in list order; one pass over the membership.
std::vector<std::size_t> groups_holding(const brivok_doc::Drawing& drawing, const std::vector<Handle>& handles) {
    const std::unordered_set<Handle> wanted(handles.begin(), handles.end());
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < drawing.groups.size(); ++i) {
        // The search stops at a group's first match, so a group holding several of the handles is
        // still added once and the result needs no sorting or deduplication.
        if (std::ranges::any_of(drawing.groups[i].members, [&](Handle h) { return wanted.contains(h); })) {
            out.push_back(i);
        }
    }
    return out;
}

// If ungroup fails, its error goes back before anything is echoed.
StepResult done(Session& session, const std::vector<std::size_t>& positions) {
    auto names = ungroup(session, positions);
    if (!names) return std::unexpected(names.error());
    for (const std::string& n : *names) session.echo(msg::ungrouped(n));
    return Step::Done;
}

class UngroupM final : public Interactive {
public:
    std::string name() const override { return "UNGROUP"; }
    Prompt prompt(const Session&) const override {
        if (naming_) return Prompt("Enter a group name", Accept{.text = true, .enter = true}).kw({"?"});
        return Prompt("Select group", Accept{.point = true, .select = true, .enter = true}).kw({"Name"});
    }
    StepResult input(Session& session, const Input& in) override {
        // Enter ends the command in either state with nothing dissolved.
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (naming_) {
            auto listed = listing_asked(session, in);
            if (!listed) return std::unexpected(listed.error());
            // A request for the list leaves the prompt open, so the user can read the names and
            // then type one.
            if (*listed || !in.is(Input::Kind::Text)) return Step::Continue;
            auto group = named_group(session, in.str());
            if (!group) return std::unexpected(group.error());
            // Without a group to act on, the same prompt is asked again instead of ending the
            // command.
            return *group ? done(session, {**group}) : Step::Continue;
        }
        if (in.is_keyword("Name")) {
            naming_ = true;
            return Step::Continue;
        }
        if (!in.is(Input::Kind::Handles)) return Step::Continue;
        auto group = picked(session, in.handle_list());
        if (!group) return std::unexpected(group.error());
        return *group ? done(session, {**group}) : Step::Continue;
    }
    StepResult begin(Session& session) override {
        const auto selection = session.pickfirst_selection();
        auto doc = session.doc();
        if (selection.empty() || !doc) return Step::Continue;
        const auto positions = groups_holding(**doc, selection);
        if (positions.empty()) return Step::Continue;
        // Cleared only once a group is found: a preselection without one stays as it was while the
        // command goes on to its prompt.
        session.set_selection({});
        return done(session, positions);
    }

private:
    // Set by the Name keyword and not set back, so picked objects dissolve nothing from then on.
    bool naming_ = false;
};

// The names of the groups dissolved, as an array of texts.
struct UngroupedNames {
    // A view that owns nothing: the strings must outlive it.
    std::span<const std::string> names;
};

void serialize(brivok_base::json::Sink& sink, const UngroupedNames& r) {
    sink.begin_array();
    for (const std::string& n : r.names) sink.string(n);
    sink.end_array();
}

// `name` is a text or an array of names: its own reader takes it (fields.cpp).
constexpr kit::Param kUngroupParams[] = {kit::value("name"), kit::handles()};

std::expected<kit::Answer, EngineError> run_ungroup(Session& session, const kit::Params& p) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    std::vector<std::size_t> positions;
    auto name = p.opt_value("name");
    if (!name) return std::unexpected(name.error());
    // Null means no name was given; only then are the handles read, so a name wins over them.
    if (*name != nullptr) {
        auto names = group_names(**name);
        if (!names) return std::unexpected(names.error());
        for (const std::string& n : *names) {
            const auto found = find(**doc, n);
            // Names are all looked up before ungroup runs, so one unknown name refuses the whole
            // call with no group dissolved.
            if (!found) return std::unexpected(p.bad(msg::no_group_named(n)));
            positions.push_back(*found);
        }
        // A name given twice finds the same position twice: 3, 1, 3 becomes 1, 3.
        positions = sorted_unique(std::move(positions));
    } else {
        auto handles = p.handles();
        if (!handles) return std::unexpected(handles.error());
        positions = groups_holding(**doc, *handles);
    }
    if (positions.empty()) return std::unexpected(p.bad(msg::kNotInGroup));
    auto names = ungroup(session, positions);
    if (!names) return std::unexpected(names.error());
    kit::Answer a = kit::Answer::object();
    a.record("ungrouped", UngroupedNames{*names});
    return a;
}

MachineResult ungroup_machine(Session&) { return std::make_unique<UngroupM>(); }

}  // namespace

const kit::Register ungroup_commands{
    kit::Command("ungroup", "Ungroup", kRowDefaults)
        .menu({"Tools", "Ungroup"})
        .params(
            "{name?: \"G1\" | \"G1,G2\" | [names]} | {handles?} (default the selection: every group holding one of "
            "the objects) \u2192 {ungrouped: [names]}")
        .schema(kUngroupParams)
        .machine(&ungroup_machine)
        .run(&run_ungroup),
};

}  // namespace brivok_engine::cmd::groups

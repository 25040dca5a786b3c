// -GROUP: group management from the command line, one option per run: create (the default), list,
// order, add, remove, explode, rename and selectable.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/tables/group.hpp"
#include "engine/cmd/groups/answers.hpp"
#include "engine/cmd/groups/groups.hpp"
#include "engine/cmd/groups/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/cmd/kit/wildcard.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::groups::dash {

namespace {

namespace unicode = brivok_base::unicode;
using brivok_doc::tables::Group;

constexpr std::string_view kId = "-group";

enum class GroupOption : std::uint8_t { Create, Order, Add, Remove, Explode, Rename, Selectable };

EngineError fail(std::string_view message) { return bad(kId, message); }

// The patterns of a listing: pieces between commas, trimmed, blank ones dropped.
std::vector<kit::Wildcard> patterns(std::string_view text) {
    std::vector<kit::Wildcard> out;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view piece = unicode::trim(text.substr(0, comma));
        if (!piece.empty()) out.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

// No pattern at all matches every group.
bool matching(std::span<const kit::Wildcard> pieces, const Group& g) {
    return pieces.empty() || std::ranges::any_of(pieces, [&](const auto& p) { return p.matches(g.name); });
}

// The row names only `option` and `name`; each option's keys follow it in words, unlisted here.
constexpr kit::Param kDashGroupParams[] = {
    kit::text("option"),
    kit::text("name").bare_refusal(),
    kit::text("description").unlisted(),
    kit::handles().unlisted(),
    kit::boolean("selectable").unlisted(),
    kit::integer("from", 0).must_be("a whole number from 0").unlisted(),
    kit::integer("to", 0).must_be("a whole number from 0").unlisted(),
    kit::integer("count", 0).must_be("a whole number from 0").unlisted(),
    kit::text("newName").bare_refusal().unlisted(),
};

std::expected<std::size_t, EngineError> named(const kit::Params& p, const Session& session) {
    auto name = p.opt_text("name");
    if (!name) return std::unexpected(name.error());
    if (!*name) return std::unexpected(fail(msg::kNameRequired));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    if (auto found = find(**doc, **name)) return *found;
    return std::unexpected(fail(msg::no_group_named(**name)));
}

// A position under the key: none when absent.
std::expected<std::optional<std::size_t>, EngineError> position(const kit::Params& p, std::string_view key) {
    auto v = p.opt_integer(key);
    if (!v) return std::unexpected(v.error());
    if (!*v) return std::optional<std::size_t>();
    return std::optional<std::size_t>(static_cast<std::size_t>(**v));
}

std::expected<void, EngineError> reorder(Session& session, std::size_t index, std::size_t from, std::size_t to,
                                         std::size_t count) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const std::size_t n = index < (*doc)->groups.size() ? (*doc)->groups[index].members.size() : 0;
    const bool overflow = from > std::numeric_limits<std::size_t>::max() - count;
    if (overflow || from + count > n || count == 0 || to >= n) {
        return std::unexpected(fail(msg::positions_within(n == 0 ? 0 : n - 1)));
    }
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    auto& members = (*d)->groups[index].members;
    const auto first = members.begin() + static_cast<std::ptrdiff_t>(from);
    std::vector<Handle> run(first, first + static_cast<std::ptrdiff_t>(count));
    members.erase(first, first + static_cast<std::ptrdiff_t>(count));
    const std::size_t at = std::min(to, members.size());
    members.insert(members.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
    return {};
}

// The groups a listing names, every member as it is held.
struct DashListing {
    const brivok_doc::Drawing* drawing;
    std::span<const kit::Wildcard> pieces;
};

void serialize(brivok_base::json::Sink& sink, const DashListing& r) {
    sink.begin_array();
    for (const Group& g : r.drawing->groups) {
        if (!matching(r.pieces, g)) continue;
        sink.begin_object();
        sink.member("description", std::string_view(g.description));
        sink.key("members");
        sink.begin_array();
        for (Handle h : g.members) sink.string(h.hex());
        sink.end_array();
        sink.member("name", std::string_view(g.name));
        sink.member("selectable", g.selectable);
        sink.end_object();
    }
    sink.end_array();
}

// The names of the groups exploded.
struct DashNames {
    std::span<const std::string> names;
};

void serialize(brivok_base::json::Sink& sink, const DashNames& r) {
    sink.begin_array();
    for (const std::string& n : r.names) sink.string(n);
    sink.end_array();
}

std::expected<kit::Answer, EngineError> run_list(const Session& session, const kit::Params& p) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    auto name = p.opt_text("name");
    if (!name) return std::unexpected(name.error());
    const auto pieces = patterns(name->value_or("*"));
    kit::Answer a = kit::Answer::object();
    a.record("groups", DashListing{&**doc, pieces});
    return a;
}

std::expected<kit::Answer, EngineError> run_order(Session& session, const kit::Params& p) {
    auto at = named(p, session);
    if (!at) return std::unexpected(at.error());
    if (!p.has("from")) return std::unexpected(fail(msg::kFromRequired));
    auto from = position(p, "from");
    if (!from) return std::unexpected(from.error());
    auto to = position(p, "to");
    if (!to) return std::unexpected(to.error());
    if (!*to) return std::unexpected(fail(msg::kToRequired));
    auto count = position(p, "count");
    if (!count) return std::unexpected(count.error());
    auto moved = reorder(session, *at, **from, **to, count->value_or(1));
    if (!moved) return std::unexpected(moved.error());
    const Group& g = (*session.doc())->groups[*at];
    kit::Answer a = kit::Answer::object();
    a.set("name", g.name).set("members", std::span<const Handle>(g.members));
    return a;
}

std::optional<GroupOption> option_of(std::string_view text) {
    static constexpr std::pair<std::string_view, GroupOption> kOptions[] = {
        {"create", GroupOption::Create}, {"order", GroupOption::Order},     {"add", GroupOption::Add},
        {"remove", GroupOption::Remove}, {"explode", GroupOption::Explode}, {"rename", GroupOption::Rename},
        {"selectable", GroupOption::Selectable},
    };
    for (const auto& [word, option] : kOptions) {
        if (brivok_base::ascii::iequals(word, text)) return option;
    }
    return std::nullopt;
}

// A whole number read at a position prompt ("2.0" is 2), when it lies in [low, high].
std::optional<std::size_t> whole_in(std::string_view text, std::size_t low, std::size_t high) {
    const auto v = units::parse_distance(unicode::trim(text));
    if (!v || *v != std::floor(*v) || *v < static_cast<double>(low) || *v > static_cast<double>(high)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(*v);
}

class DashGroupM final : public Interactive {
public:
    std::string name() const override { return "-GROUP"; }

    Prompt prompt(const Session& session) const override {
        const Accept typed{.text = true, .enter = true};
        switch (step_) {
            case 0:
                return Prompt("Enter a group option", typed)
                    .kw({"?", "Order", "Add", "Remove", "Explode", "REName", "Selectable", "Create"})
                    .with_default("Create");
            case 1: return Prompt("Enter group name(s) to list", typed).with_default("*");
            case 2:
                return Prompt(option_ == GroupOption::Rename ? "Enter old group name" : "Enter a group name", typed)
                    .kw({"?"});
            case 3: return Prompt("Enter a group description", typed).whole_line();
            case 4: {
                Prompt p = phase_.prompt();
                if (!phase_.removing()) {
                    p.text = option_ == GroupOption::Add      ? "Select objects to add to the group"
                             : option_ == GroupOption::Remove ? "Select objects to remove from the group"
                                                              : "Select objects";
                }
                return p;
            }
            case 5: return Prompt("Enter new group name", typed).kw({"?"});
            case 6: {
                const std::string held = name_.value_or("");
                const bool on = held_selectable(session);
                return Prompt(msg::selectable_question(held, on), typed)
                    .kw({"Yes", "No"})
                    .with_default("Y");
            }
            case 7:
                return Prompt(msg::first_position(last(session)), typed);
            case 8: return Prompt(msg::target_position(last(session)), typed);
            default: return Prompt("Number of objects to move", typed).with_default("1");
        }
    }

    StepResult input(Session& session, const Input& in) override {
        switch (step_) {
            case 0: return option_input(session, in);
            case 1: return list_input(session, in);
            case 2: return name_input(session, in);
            case 3:
                description_ = in.is(Input::Kind::Text) ? std::string(unicode::trim(in.str())) : std::string();
                step_ = 4;
                phase_.begin(session);
                if (phase_.done()) return selected(session, phase_.handles());
                return Step::Continue;
            case 4: {
                auto fed = phase_.feed(session, in);
                if (!fed) return std::unexpected(fed.error());
                switch (fed->outcome) {
                    case kit::SelectPhase::Outcome::Selecting: return Step::Continue;
                    case kit::SelectPhase::Outcome::Nothing: return Step::Done;
                    case kit::SelectPhase::Outcome::Finished: break;
                }
                return selected(session, fed->handles);
            }
            case 5: return new_name_input(session, in);
            case 6: return selectable_input(session, in);
            case 7:
            case 8: return position_input(session, in);
            default: return count_input(session, in);
        }
    }

    StepResult begin(Session&) override { return Step::Continue; }

private:
    const Group* held_group(const Session& session) const {
        auto doc = session.doc();
        if (!doc || !name_) return nullptr;
        const auto at = find(**doc, *name_);
        return at ? &(*doc)->groups[*at] : nullptr;
    }
    bool held_selectable(const Session& session) const {
        const Group* g = held_group(session);
        return g != nullptr && g->selectable;
    }
    std::size_t members(const Session& session) const {
        const Group* g = held_group(session);
        return g != nullptr ? g->members.size() : 0;
    }
    std::size_t last(const Session& session) const {
        const std::size_t n = members(session);
        return n == 0 ? 0 : n - 1;
    }

    std::expected<std::size_t, EngineError> index(const Session& session) const {
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        if (auto at = find(**doc, name_.value_or(""))) return *at;
        return std::unexpected(fail(msg::no_group_named(name_.value_or(""))));
    }

    StepResult option_input(Session& session, const Input& in) {
        if (in.is(Input::Kind::Enter)) {
            option_ = GroupOption::Create;
            step_ = 2;
        } else if (in.is_keyword("?")) {
            step_ = 1;
        } else if (in.is(Input::Kind::Keyword)) {
            option_ = option_of(in.str()).value_or(GroupOption::Create);
            step_ = 2;
        } else if (in.is(Input::Kind::Text)) {
            session.echo(std::string(msg::kInvalidOptionKeyword));
        }
        return Step::Continue;
    }

    StepResult list_input(Session& session, const Input& in) {
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        const auto pieces = patterns(in.is(Input::Kind::Text) ? in.str() : std::string());
        bool any = false;
        for (const Group& g : (*doc)->groups) {
            if (!matching(pieces, g)) continue;
            any = true;
            session.echo(msg::list_line(g.name, g.description, g.members.size(), g.selectable));
        }
        if (!any) session.echo(std::string(msg::kNoMatching));
        return Step::Done;
    }

    StepResult name_input(Session& session, const Input& in) {
        auto listed = listing_asked(session, in);
        if (!listed) return std::unexpected(listed.error());
        if (*listed) return Step::Continue;
        const std::string_view text = in.is(Input::Kind::Text) ? unicode::trim(in.str()) : std::string_view{};
        if (option_ == GroupOption::Create) {
            if (in.is(Input::Kind::Enter) || text == "*") {
                name_.reset();
                step_ = 3;
                return Step::Continue;
            }
            if (!in.is(Input::Kind::Text)) return Step::Continue;
            auto doc = session.doc();
            if (!doc) return std::unexpected(doc.error());
            if (!valid_name(text)) {
                session.echo(msg::echo_invalid_name(text));
            } else if (find(**doc, text)) {
                session.echo(msg::echo_name_taken(text));
            } else {
                name_ = std::string(text);
                step_ = 3;
            }
            return Step::Continue;
        }
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (!in.is(Input::Kind::Text)) return Step::Continue;
        auto at = named_group(session, text);
        if (!at) return std::unexpected(at.error());
        if (!*at) return Step::Continue;
        name_ = (*session.doc())->groups[**at].name;
        return named_step(session);
    }

    // Goes on once the group is chosen.
    StepResult named_step(Session& session) {
        switch (option_) {
            case GroupOption::Order: step_ = 7; return Step::Continue;
            case GroupOption::Add:
            case GroupOption::Remove: step_ = 4; return Step::Continue;
            case GroupOption::Rename: step_ = 5; return Step::Continue;
            case GroupOption::Selectable: step_ = 6; return Step::Continue;
            case GroupOption::Explode: {
                auto at = index(session);
                if (!at) return std::unexpected(at.error());
                auto names = ungroup(session, {*at});
                if (!names) return std::unexpected(names.error());
                for (const std::string& n : *names) session.echo(msg::ungrouped(n));
                return Step::Done;
            }
            case GroupOption::Create: break;
        }
        return Step::Continue;
    }

    StepResult selected(Session& session, const std::vector<Handle>& handles) {
        session.set_selection({});
        if (option_ == GroupOption::Create) {
            auto made = create(session, name_, description_, handles, true);
            session.echo(made ? msg::created_plain(*made, handles.size()) : made.error().text());
            return Step::Done;
        }
        auto at = index(session);
        if (!at) {
            session.echo(at.error().text());
            return Step::Done;
        }
        if (option_ == GroupOption::Add) {
            auto added = add_members(session, *at, handles);
            session.echo(added ? msg::added(*added) : added.error().text());
            return Step::Done;
        }
        auto removed = remove_members(session, *at, handles);
        if (!removed) {
            session.echo(removed.error().text());
        } else if (removed->deleted) {
            session.echo(std::string(msg::kNoneLeft));
        } else {
            session.echo(msg::removed(removed->count));
        }
        return Step::Done;
    }

    StepResult new_name_input(Session& session, const Input& in) {
        auto listed = listing_asked(session, in);
        if (!listed) return std::unexpected(listed.error());
        if (*listed) return Step::Continue;
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (!in.is(Input::Kind::Text)) return Step::Continue;
        auto at = index(session);
        if (!at) return std::unexpected(at.error());
        return renamed(session, *at, name_.value_or(""), in.str()) ? Step::Done : Step::Continue;
    }

    StepResult selectable_input(Session& session, const Input& in) {
        if (in.is_keyword("No")) return Step::Done;
        if (!in.is(Input::Kind::Enter) && !in.is_keyword("Yes")) return Step::Continue;
        auto at = index(session);
        if (!at) return std::unexpected(at.error());
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        auto& g = (*d)->groups[*at];
        g.selectable = !g.selectable;
        return Step::Done;
    }

    StepResult position_input(Session& session, const Input& in) {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (!in.is(Input::Kind::Text)) return Step::Continue;
        const std::size_t n = members(session);
        const auto v = n == 0 ? std::nullopt : whole_in(in.str(), 0, n - 1);
        if (!v) {
            session.echo(msg::whole_between(0, last(session)));
            return Step::Continue;
        }
        (step_ == 7 ? first_ : target_) = *v;
        ++step_;
        return Step::Continue;
    }

    StepResult count_input(Session& session, const Input& in) {
        std::size_t count = 1;
        if (in.is(Input::Kind::Text)) {
            const std::size_t n = members(session);
            const std::size_t room = n > first_ ? n - first_ : 0;
            const auto v = room == 0 ? std::nullopt : whole_in(in.str(), 1, room);
            if (!v) {
                session.echo(msg::whole_between(1, room));
                return Step::Continue;
            }
            count = *v;
        } else if (!in.is(Input::Kind::Enter)) {
            return Step::Continue;
        }
        auto at = index(session);
        auto moved = at ? reorder(session, *at, first_, target_, count)
                        : std::expected<void, EngineError>(std::unexpected(at.error()));
        session.echo(moved ? std::string(msg::kReordered) : moved.error().text());
        return Step::Done;
    }

    std::string description_;
    kit::SelectPhase phase_;
    std::optional<std::string> name_;
    std::size_t first_ = 0;
    std::size_t target_ = 0;
    GroupOption option_ = GroupOption::Create;
    std::uint8_t step_ = 0;
};

}  // namespace

namespace {

std::expected<kit::Answer, EngineError> run_dash_group(Session& session, const kit::Params& p) {
    auto given = p.opt_text("option");
    if (!given) return std::unexpected(given.error());
    const std::string option = *given ? brivok_base::ascii::lower(unicode::trim(**given)) : std::string("create");
    if (option == "?" || option == "list") return run_list(session, p);
    const auto chosen = option_of(option);
    if (!chosen) return std::unexpected(fail(msg::unknown_option(option)));
    kit::Answer a = kit::Answer::object();
    switch (*chosen) {
        case GroupOption::Create: {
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
            a.set("name", *made);
            return a;
        }
        case GroupOption::Order: return run_order(session, p);
        case GroupOption::Add:
        case GroupOption::Remove: {
            auto at = named(p, session);
            if (!at) return std::unexpected(at.error());
            auto handles = p.handles();
            if (!handles) return std::unexpected(handles.error());
            if (*chosen == GroupOption::Add) {
                auto added = add_members(session, *at, *handles);
                if (!added) return std::unexpected(added.error());
                a.set("added", *added);
                return a;
            }
            auto removed = remove_members(session, *at, *handles);
            if (!removed) return std::unexpected(removed.error());
            a.set("removed", removed->count).set("deleted", removed->deleted);
            return a;
        }
        case GroupOption::Explode: {
            auto at = named(p, session);
            if (!at) return std::unexpected(at.error());
            auto names = ungroup(session, {*at});
            if (!names) return std::unexpected(names.error());
            a.record("ungrouped", DashNames{*names});
            return a;
        }
        case GroupOption::Rename: {
            auto at = named(p, session);
            if (!at) return std::unexpected(at.error());
            auto new_name = p.opt_text("newName");
            if (!new_name) return std::unexpected(new_name.error());
            if (!*new_name) return std::unexpected(fail(msg::kNewNameRequired));
            auto renamed = rename(session, *at, **new_name);
            if (!renamed) return std::unexpected(renamed.error());
            a.set("name", std::string(unicode::trim(**new_name)));
            return a;
        }
        case GroupOption::Selectable: {
            auto at = named(p, session);
            if (!at) return std::unexpected(at.error());
            auto selectable = p.opt_boolean("selectable");
            if (!selectable) return std::unexpected(selectable.error());
            auto d = session.doc_mut();
            if (!d) return std::unexpected(d.error());
            auto& g = (*d)->groups[*at];
            g.selectable = selectable->value_or(!g.selectable);
            a.set("selectable", g.selectable);
            return a;
        }
    }
    return a;
}

MachineResult dash_group_machine(Session&) { return std::make_unique<DashGroupM>(); }

}  // namespace

const kit::Register dash_commands{
    kit::Command("-group", "Group Options", kRowDefaults)
        .aliases({"-g"})
        .params(
            "{option?: \"create\" (default) | \"?\" | \"order\" | \"add\" | \"remove\" | \"explode\" | \"rename\" | "
            "\"selectable\", name?, ...}: create {name?, description?, handles?, selectable?}; ? {name?: \"A*,B\" "
            "(default *)} \u2192 {groups}; order {name, from, to, count?: 1} (0-based positions); add/remove {name, "
            "handles? (default the selection)}; explode {name}; rename {name, newName}; selectable {name, "
            "selectable?: bool (default: toggle)}")
        .schema(kDashGroupParams)
        .machine(&dash_group_machine)
        .run(&run_dash_group),
};

}  // namespace brivok_engine::cmd::groups::dash

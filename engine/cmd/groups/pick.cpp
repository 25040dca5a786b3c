// PICKSTYLE and the selection expansion.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/tables/group.hpp"
#include "engine/cmd/groups/groups.hpp"
#include "engine/cmd/groups/msg.hpp"
#include "engine/cmd/groups/pick.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::groups::pick {

namespace {

// Sets the selection style and uses it to widen a pick to whole groups. The typed prompt and the
// parameter call both store their value in the session settings, and expand reads the lowest bit
// there to decide whether groups take part. Text goes through style_text, which lets through only
// 0 to 3. The command record at the end ties the prompt, the parameter call and the schema to one
// command.
constexpr std::uint8_t kGroupBit = 1;
constexpr std::string_view kBadValue = "`value` must be 0, 1, 2 or 3";

class PickstyleM final : public Interactive {
public:
    explicit PickstyleM(std::uint8_t value) : value_(value) {}
    std::string name() const override { return "PICKSTYLE"; }
    Prompt prompt(const Session&) const override {
        return Prompt("Enter new value for PICKSTYLE", Accept{.number = true, .text = true, .enter = true})
            .with_default(std::to_string(value_));
    }
    StepResult input(Session& session, const Input& in) override {
        // Enter leaves the setting as it is, which matches the default the prompt shows. Text that
        // is no valid style keeps the prompt open for another try.
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (!in.is(Input::Kind::Text)) return Step::Continue;
        if (auto v = style_text(in.str())) {
            session.settings().pickstyle = *v;
            return Step::Done;
        }
        session.echo(std::string(msg::kPickstyleRange));
        return Step::Continue;
    }
    StepResult begin(Session&) override { return Step::Continue; }

private:
    std::uint8_t value_;
};

// `value` is a number or its decimal text: its own reader takes it (fields.cpp).
constexpr kit::Param kPickstyleParams[] = {kit::value("value")};

std::expected<kit::Answer, EngineError> run_pickstyle(Session& session, const kit::Params& p) {
    std::uint8_t& style = session.settings().pickstyle;
    // Without a value only the group bit flips and the other bit stays: 2 becomes 3, 3 becomes 2
    // and 1 becomes 0.
    std::uint8_t next = style ^ kGroupBit;
    auto value = p.opt_value("value");
    if (!value) return std::unexpected(value.error());
    if (*value != nullptr) {
        auto v = style_value(**value);
        if (!v) return std::unexpected(p.bad(kBadValue));
        next = *v;
    }
    // Stored only after a given value was accepted, so a refused call leaves the setting alone.
    style = next;
    kit::Answer a = kit::Answer::object();
    a.set("value", next).set("message", msg::selection_state((next & kGroupBit) != 0));
    return a;
}

MachineResult pickstyle_machine(Session& session) {
    return std::make_unique<PickstyleM>(session.settings().pickstyle);
}

}  // namespace

std::optional<std::uint8_t> style_text(std::string_view text) {
    std::string_view t = brivok_base::unicode::trim(text);
    // One plus sign is dropped; a second one, or a space after it, fails the digit test below.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    // Leading zeros add nothing ("003" is 3); any other digit past the first makes the value too large.
    std::uint64_t n = 0;
    for (char c : t) {
        if (!brivok_base::ascii::is_digit(c)) return std::nullopt;
        // Once past 3 the number stops growing, so text of any length cannot overflow it. "12"
        // reaches 12 and is refused after the loop.
        if (n > 3) continue;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (n > 3) return std::nullopt;
    return static_cast<std::uint8_t>(n);
}

std::vector<Handle> expand(const Session& session, std::vector<Handle> handles) {
    if ((session.settings().pickstyle & kGroupBit) == 0 || handles.empty()) return handles;
    if (const CommandSpec* running = session.running_command()) {
        if (running->id == "-group" || running->id == "groupedit") return handles;
    }
    auto doc = session.doc();
    if (!doc) return handles;
    const brivok_doc::Drawing& drawing = **doc;
    const auto& groups = drawing.groups;
    // Leaves early before the map is built when no group could widen the pick.
    if (std::ranges::none_of(groups, [](const auto& g) { return g.selectable; })) return handles;
    const auto* store = drawing.space(session.space());
    if (store == nullptr) return handles;

    // A group is met at the first picked handle among its members; groups met at the same handle
    // come in list order. One pass over the membership against the picked handles.
    std::unordered_map<Handle, std::size_t> first;
    first.reserve(handles.size());
    // try_emplace keeps the earliest position of a handle picked twice.
    for (std::size_t k = 0; k < handles.size(); ++k) first.try_emplace(handles[k], k);
    std::vector<std::pair<std::size_t, std::size_t>> met;  // (picked position, group)
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (!groups[g].selectable) continue;
        // The size of the pick stands for "no member picked", as no real position reaches it.
        std::size_t at = handles.size();
        for (Handle m : groups[g].members) {
            if (const auto it = first.find(m); it != first.end()) at = std::min(at, it->second);
        }
        if (at < handles.size()) met.emplace_back(at, g);
    }
    // Pairs sort by picked position and then by group position, which gives the order described
    // above.
    std::ranges::sort(met);
    std::unordered_set<Handle> added;
    for (const auto& [at, g] : met) {
        for (Handle m : groups[g].members) {
            // Skips the picked objects themselves and members already brought in by an earlier
            // group that overlaps this one.
            if (first.contains(m) || added.contains(m)) continue;
            // The lookup is in the current space only, so a member drawn in another space is
            // passed over like a hidden one.
            const auto e = store->get(m);
            if (e && drawing.is_visible(*e)) {
                added.insert(m);
                handles.push_back(m);
            }
        }
    }
    return handles;
}

const kit::Register pick_commands{
    kit::Command("pickstyle", "Group Selection", kRowDefaults)
        .shortcut("Cmd+Shift+A")
        .params(
            "{value?: 0 none | 1 group selection | 2 associative hatch | 3 both} (no value: group selection on/off) "
            "\u2192 {value, message}")
        .enabled(&always)
        .undo(false)
        .transparent()
        .schema(kPickstyleParams)
        .machine(&pickstyle_machine)
        .run(&run_pickstyle),
};

}  // namespace brivok_engine::cmd::groups::pick

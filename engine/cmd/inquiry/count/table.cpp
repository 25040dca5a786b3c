// COUNTTABLE: the block counts of a scope as a table in the current space.
#include <algorithm>
#include <memory>

#include "doc/entity/entity.hpp"
#include "doc/table_style.hpp"
#include "engine/cmd/inquiry/count/count.hpp"
#include "engine/cmd/inquiry/internal.hpp"
#include "engine/cmd/inquiry/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/tables.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::inquiry::count {

namespace {

// The most data rows the count table takes beside its title and header rows.
constexpr std::size_t kMaxRows = kit::tables::max_data_rows(true, true);

class CountTableM final : public Interactive {
public:
    std::string name() const override { return "COUNTTABLE"; }
    Prompt prompt(const Session&) const override {
        return Prompt("Specify insertion point", Accept{.point = true, .enter = true});
    }
    StepResult input(Session& session, const Input& in) override;
};

}  // namespace

namespace {

// The answer of COUNTTABLE, with its message for the typed face.
struct TableMade {
    kit::Answer answer;
    std::string message;
};

// The table of the block counts of the scope at `at`.
std::expected<TableMade, EngineError> insert_count_table(Session& session, Vec2 at, const Scope& scope, bool nested,
                                                           std::string_view id) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(EngineError::no_document());
    const Tally t = tally(**doc, scope, nested, std::nullopt);
    if (t.blocks.empty()) return std::unexpected(bad(id, msg::no_references(scope.label())));

    // A table takes at most kMaxRows data rows: the names past them are reported, not hidden.
    const std::size_t rows = std::min(t.blocks.size(), kMaxRows);
    std::vector<std::vector<std::string>> cells;
    cells.reserve(rows);
    for (const auto& [name, n] : t.blocks) {
        if (cells.size() == rows) break;
        cells.push_back({name, std::to_string(n)});
    }
    auto table = kit::tables::make_table(kit::tables::style_of(session), at.x, at.y, rows, 2, std::nullopt, std::nullopt,
                                         "Block Count", std::vector<std::string>{"Name", "Count"}, cells);
    auto h = session.add_entity(brivok_doc::entity::EntityKind(std::move(table)));
    if (!h) return std::unexpected(h.error());
    std::string message = msg::table_inserted(rows);
    if (rows < t.blocks.size()) {
        message += msg::table_cut(rows, t.blocks.size());
    }
    // The table holds what the count found: when the nesting was cut, it says so as COUNT does.
    if (t.truncated) message += msg::kPartialCounts;
    TableMade made{kit::Answer::object(), message};
    made.answer.set("handle", *h).set("message", message).set("rows", rows).set("truncated", rows < t.blocks.size());
    return made;
}

constexpr kit::Param kCountTableParams[] = {kit::point("at").required(), kit::value("space"), kit::boolean("nested")};

std::expected<kit::Answer, EngineError> run_counttable(Session& session, const kit::Params& p) {
    auto at = p.point("at");
    if (!at) return std::unexpected(at.error());
    auto scope = Scope::parse(session, p, p.id(), false);
    if (!scope) return std::unexpected(scope.error());
    auto nested = p.opt_boolean("nested");
    if (!nested) return std::unexpected(nested.error());
    auto made = insert_count_table(session, *at, *scope, nested->value_or(true), p.id());
    if (!made) return std::unexpected(made.error());
    return std::move(made->answer);
}

StepResult CountTableM::input(Session& session, const Input& in) {
    if (in.is(Input::Kind::Enter)) return Step::Done;
    if (!in.is(Input::Kind::Point)) return Step::Continue;
    auto scope = Scope::of(session, std::nullopt, std::nullopt, "counttable", false);
    if (!scope) return std::unexpected(scope.error());
    auto r = insert_count_table(session, in.where(), *scope, true, "counttable");
    if (!r) return std::unexpected(r.error());
    kit::echo_lines(session, r->message);
    return Step::Done;
}

MachineResult counttable_machine(Session&) { return std::make_unique<CountTableM>(); }

}  // namespace

const kit::Register counttable_commands{
    kit::Command("counttable", "Count Table", {.enabled = &has_doc, .undo = true})
        .params("{at: [x,y], space?: current (default)|model|all|<layout>, nested?: bool} \u2192 {handle}: a table of "
                "the block counts")
        .schema(kCountTableParams)
        .machine(&counttable_machine)
        .run(&run_counttable),
};

}  // namespace brivok_engine::cmd::inquiry::count

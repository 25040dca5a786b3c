// COUNTTABLE: the block counts of a scope as a table in the current space.
#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "doc/table_style.hpp"
#include "engine/cmd/inquiry/count/count.hpp"
#include "engine/cmd/inquiry/internal.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/tables.hpp"
#include "engine/interactive.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::inquiry::count {

namespace {

// The most data rows a new table takes.
constexpr std::size_t kMaxRows = 2000;

class CountTableM final : public Interactive {
public:
    std::string name() const override { return "COUNTTABLE"; }
    Prompt prompt(const Session&) const override {
        return Prompt("Specify insertion point", Accept{.point = true, .enter = true});
    }
    StepResult input(Session& session, const Input& in) override;
};

}  // namespace

std::expected<Json, EngineError> run_counttable(Session& session, const Json& params) {
    auto at = point_req("counttable", params, "at");
    if (!at) return std::unexpected(at.error());
    auto scope = Scope::parse(session, params, "counttable", false);
    if (!scope) return std::unexpected(scope.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(EngineError::no_document());
    const Tally t = tally(**doc, *scope, nested_param(params), std::nullopt);
    if (t.blocks.empty()) return std::unexpected(bad("counttable", fmt::format("No block references in {}.", scope->label())));

    // A table takes at most kMaxRows data rows: the names past them are reported, not hidden.
    const std::size_t rows = std::min(t.blocks.size(), kMaxRows);
    std::vector<std::vector<std::string>> cells;
    cells.reserve(rows);
    for (const auto& [name, n] : t.blocks) {
        if (cells.size() == rows) break;
        cells.push_back({name, std::to_string(n)});
    }
    auto table = kit::tables::make_table(kit::tables::style_of(session), at->x, at->y, rows, 2, std::nullopt, std::nullopt,
                                    "Block Count", std::vector<std::string>{"Name", "Count"}, cells);
    auto h = session.add_entity(brivok_doc::entity::EntityKind(std::move(table)));
    if (!h) return std::unexpected(h.error());
    std::string message = fmt::format("Table of {} block(s) inserted.", rows);
    if (rows < t.blocks.size()) {
        message += fmt::format("\nOnly the first {} of {} block names fit in a table.", rows, t.blocks.size());
    }
    return Json{{"handle", h->hex()}, {"message", message}, {"rows", rows}, {"truncated", rows < t.blocks.size()}};
}

StepResult CountTableM::input(Session& session, const Input& in) {
    if (in.is(Input::Kind::Enter)) return Step::Done;
    if (!in.is(Input::Kind::Point)) return Step::Continue;
    const Vec2 p = in.where();
    auto r = run_counttable(session, Json{{"at", kit::point(p)}});
    if (!r) return std::unexpected(r.error());
    kit::echo_lines(session, (*r)["message"].get<std::string>());
    return Step::Done;
}

MachineResult table_machine(Session&) { return std::make_unique<CountTableM>(); }

}  // namespace brivok_engine::cmd::inquiry::count

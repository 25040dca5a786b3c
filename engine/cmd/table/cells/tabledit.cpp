// TABLEDIT: the cell under a point, and its text set through `table.set`.
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/table/cells/cells.hpp"
#include "engine/cmd/table/formula/formula.hpp"
#include "engine/cmd/table/msg.hpp"
#include "engine/cmd/table/table.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::tables::cells {

namespace ent = brivok_doc::entity;

namespace {

constexpr kit::Param kTableditParams[] = {
    kit::handles(),
    // The row shows `at` or `row`+`col`: either may be left out.
    kit::point("at").unlisted(),
    kit::integer("row", 0).bare_refusal().unlisted(),
    kit::integer("col", 0).bare_refusal().unlisted(),
    // The row shows it required; a call without it clears the cell.
    kit::text("text").defaulted(),
};

class TableEditM final : public Interactive {
public:
    std::string name() const override { return "TABLEDIT"; }

    Prompt prompt(const Session& session) const override {
        if (!cell_) return Prompt(std::string(msg::kPickCell), Accept{.point = true, .enter = true});
        Prompt p(msg::enter_cell_text(formula::cell_name(static_cast<std::uint32_t>(cell_->row),
                                                         static_cast<std::uint32_t>(cell_->col))),
                 Accept{.text = true, .enter = true});
        p.rest_of_line = true;
        // The default is read afresh: the table may have changed meanwhile.
        if (auto doc = session.doc()) {
            const auto e = (*doc)->entity(cell_->handle);
            const auto* t = e ? e->kind.get_if<ent::EntityKind::Type::Table>() : nullptr;
            if (t != nullptr && cell_->row < t->cells.size() && cell_->col < t->cells[cell_->row].size()) {
                const auto& c = t->cells[cell_->row][cell_->col];
                const std::string& shown = c.formula ? *c.formula : c.text;
                if (!shown.empty()) p.default_answer = shown;
            }
        }
        return p;
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        if (in.is(Input::Kind::Enter)) return cell_ ? Step::Done : Step::Cancel;
        if (!cell_) {
            if (in.is(Input::Kind::Point)) {
                cell_ = cell_under(session, in.where());
                if (!cell_) session.echo(std::string(msg::kNoCellThere));
            }
            return Step::Continue;
        }
        if (in.is(Input::Kind::Text)) {
            auto r = set_text(session, cell_->handle, cell_->row, cell_->col, in.str());
            if (r) return Step::Done;
            // The user may type again for the same cell.
            session.echo(r.error().text());
        }
        return Step::Continue;
    }

private:
    std::optional<CellRef> cell_;
};

}  // namespace

std::optional<CellRef> cell_under(const Session& session, Vec2 p) {
    auto doc = session.doc();
    if (!doc) return std::nullopt;
    const auto* store = (*doc)->space(session.space());
    if (store == nullptr) return std::nullopt;
    for (const auto& e : *store) {
        const auto* t = e->kind.get_if<ent::EntityKind::Type::Table>();
        // A table the user cannot see (its layer off or frozen, or itself hidden) is not picked.
        if (t == nullptr || !(*doc)->is_visible(*e)) continue;
        if (const auto at = t->cell_at_point(p)) return CellRef{e->handle, at->first, at->second};
    }
    return std::nullopt;
}

Prompt table_pick_prompt() {
    return Prompt(std::string(msg::kSelectTable), Accept{.point = true, .select = true, .enter = true});
}

std::optional<Handle> pick_table(Session& session, const Input& in) {
    if (in.is(Input::Kind::Point)) {
        if (const auto cell = cell_under(session, in.where())) return cell->handle;
        session.echo(std::string(msg::kNoTableThere));
    } else if (in.is(Input::Kind::Handles)) {
        if (auto doc = session.doc()) {
            for (Handle h : in.handle_list()) {
                if (table_of(**doc, h) != nullptr) return h;
            }
        }
        session.echo(std::string(msg::kNotATableEcho));
    }
    return std::nullopt;
}

namespace {

std::expected<kit::Answer, EngineError> run_tabledit(Session& session, const kit::Params& p) {
    const auto at = p.opt_point("at");
    if (!at) return std::unexpected(at.error());
    const auto text = p.opt_text("text");
    if (!text) return std::unexpected(text.error());
    if (*at) {
        const auto cell = cell_under(session, **at);
        if (!cell) return std::unexpected(p.bad(msg::kNoCellAtPoint));
        return set_text(session, cell->handle, cell->row, cell->col, text->value_or(""));
    }
    const auto row = p.opt_integer("row");
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::unexpected(p.missing("row"));
    const auto col = p.opt_integer("col");
    if (!col) return std::unexpected(col.error());
    if (!*col) return std::unexpected(p.missing("col"));
    const auto h = target(session, p);
    if (!h) return std::unexpected(h.error());
    return set_text(session, *h, static_cast<std::size_t>(**row), static_cast<std::size_t>(**col),
                    text->value_or(""));
}

MachineResult tabledit_machine(Session&) { return std::make_unique<TableEditM>(); }

}  // namespace

const kit::Register tabledit_commands{
    kit::Command("tabledit", "Edit Table Cell", {.enabled = &has_doc, .undo = true})
        .params("{handle?, at: [x,y] | row+col, text (=\u2026 for a formula)}")
        .machine(&tabledit_machine)
        .schema(kTableditParams)
        .run(&run_tabledit),
};

}  // namespace brivok_engine::cmd::tables::cells

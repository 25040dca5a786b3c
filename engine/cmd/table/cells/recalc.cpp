// Recalculation of a document's tables: REGEN, `table.recalc`, and the tables of one style.
#include <algorithm>
#include <utility>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/kit/table_recalc.hpp"
#include "engine/cmd/kit/tables.hpp"
#include "engine/cmd/table/cells/cells.hpp"
#include "engine/cmd/table/formula/formula.hpp"
#include "engine/cmd/table/table.hpp"
#include "engine/session.hpp"
#include "render/table.hpp"

namespace brivok_engine::cmd::tables::cells {

namespace ent = brivok_doc::entity;

namespace {

bool has_formula(const Table& t) {
    return std::any_of(t.cells.begin(), t.cells.end(), [](const std::vector<ent::TableCell>& row) {
        return std::any_of(row.begin(), row.end(), [](const ent::TableCell& c) { return c.formula.has_value(); });
    });
}

}  // namespace

std::expected<std::size_t, EngineError> recalc(Session& session, std::optional<std::vector<Handle>> handles) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& drawing = **doc;
    if (!handles) {
        handles.emplace();
        auto gather = [&](const brivok_doc::store::EntityStore& store) {
            for (const auto& e : store) {
                const auto* t = e->kind.get_if<ent::EntityKind::Type::Table>();
                if (t != nullptr && has_formula(*t)) handles->push_back(e->handle);
            }
        };
        gather(drawing.model);
        for (const auto& layout : drawing.layouts) gather(layout.entities);
    }
    std::vector<std::pair<Handle, Table>> changed;
    for (Handle h : *handles) {
        const auto e = drawing.entity(h);
        const auto* t = e ? e->kind.get_if<ent::EntityKind::Type::Table>() : nullptr;
        // Tables on locked layers keep their values.
        if (t == nullptr || drawing.on_locked_layer(*e)) continue;
        Table copy = *t;
        if (formula::recalc(copy, brivok_render::table::table_style_of(drawing, copy))) {
            changed.emplace_back(h, std::move(copy));
        }
    }
    // A drawing whose tables are current is not touched, so it stays clean and records nothing.
    if (changed.empty()) return 0;
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    for (auto& [h, t] : changed) {
        auto done = (*d)->modify_entity(h, [&](ent::Entity& e) { e.kind = ent::EntityKind(std::move(t)); });
        if (!done) return std::unexpected(EngineError::from(done.error()));
    }
    return changed.size();
}

void recalc_tables_of(brivok_doc::Drawing& drawing, std::string_view style_name) {
    kit::tables::update_tables_of(drawing, style_name, [](Table& table, const TableStyle& style) {
        const std::vector<double> before = table.rowHeights;
        const bool texts = formula::recalc(table, style);
        // A cell style's new text height or margins may need taller rows.
        kit::tables::fit_rows(table, style);
        return texts || table.rowHeights != before;
    });
}

namespace {

constexpr kit::Param kRecalcParams[] = {kit::handles()};

std::expected<kit::Answer, EngineError> run_table_recalc(Session& session, const kit::Params& p) {
    // The objects given, else every table: the selection is not the default here.
    auto targets = given_handles(p);
    if (!targets) return std::unexpected(std::move(targets.error()));
    auto n = recalc(session, std::move(*targets));
    if (!n) return std::unexpected(n.error());
    kit::Answer a = kit::Answer::object();
    a.set("changed", *n);
    return a;
}

}  // namespace

const kit::Register recalc_commands{
    kit::Command("table.recalc", "Recalculate Table Formulas", {.enabled = &has_doc, .undo = true})
        .params("{handle?} (default: every table) \u2192 {changed}")
        .schema(kRecalcParams)
        .run(&run_table_recalc),
};

}  // namespace brivok_engine::cmd::tables::cells

namespace brivok_engine::cmd::tables {

void install() {
    kit::set_table_recalc([](Session& session) -> std::expected<void, EngineError> {
        if (auto n = cells::recalc(session, std::nullopt); !n) return std::unexpected(n.error());
        return {};
    });
    kit::set_table_formulas([](const brivok_doc::Drawing& drawing, Table& table) {
        formula::recalc(table, brivok_render::table::table_style_of(drawing, table));
    });
}

}  // namespace brivok_engine::cmd::tables

// `table.set`: a text or a formula into one cell of an existing table.
#include <utility>

#include "base/unicode.hpp"
#include "doc/entity/table.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/table/formula/formula.hpp"
#include "engine/cmd/table/msg.hpp"
#include "engine/cmd/table/table.hpp"

namespace brivok_engine::cmd::tables {

namespace {

constexpr std::string_view kTableSetId = "table.set";

constexpr kit::Param kTableSetParams[] = {
    kit::handles(),
    kit::integer("row", 0).required().bare_refusal(),
    kit::integer("col", 0).required().bare_refusal(),
    kit::text("text"),
    kit::text("formula"),
};

// {handle, row, col, text?, formula?}: a text, or a formula (`formula`, or a `text` that starts
// with "=" once trimmed) checked before anything else; a cell inside a merged block gives it to
// the block's anchor. Answers {"handle"}.
std::expected<kit::Answer, EngineError> run_table_set(Session& session, const kit::Params& p) {
    const auto given_text = p.opt_text("text");
    if (!given_text) return std::unexpected(given_text.error());
    const std::string text = given_text->value_or("");
    const auto given_formula = p.opt_text("formula");
    if (!given_formula) return std::unexpected(given_formula.error());
    // The formula wins over the text; a text is a formula when it starts with "=" once trimmed.
    std::optional<std::string> formula;
    if (*given_formula) {
        formula = std::string(brivok_base::unicode::trim(**given_formula));
    } else if (const std::string_view t = brivok_base::unicode::trim(text); t.starts_with('=')) {
        formula = std::string(t);
    }
    if (formula && !formula->starts_with('=')) {
        std::string with_eq = "=";
        with_eq.append(*formula);
        formula = std::move(with_eq);
    }
    // Checked before the table is looked up, so a bad formula is the error whatever the handle.
    if (formula) {
        if (const auto err = formula::check(*formula)) return std::unexpected(p.bad(msg::not_a_formula(*err, *formula)));
    }
    return edit(session, p, [&](Table& t) -> std::optional<std::string> {
        const auto at = cell_at(p, t.colWidths.size(), t.rowHeights.size());
        if (!at) return at.error();
        auto [row, col] = *at;
        for (const Block& b : anchors(t)) {
            if (b.contains(row, col)) {
                row = b.row;
                col = b.col;
                break;
            }
        }
        auto& cell = t.cells[row][col];
        if (formula) {
            cell.formula = *formula;
        } else {
            cell.formula.reset();
            cell.text = text;
        }
        return std::nullopt;
    });
}

}  // namespace

namespace {

// The formula or, without one, the text into the cell of the table, a cell inside a merged block
// giving it to the block's anchor; the refusals name `table.set`.
std::expected<Handle, EngineError> store(Session& session, Handle h, std::size_t row, std::size_t col,
                                         const std::optional<std::string>& formula, const std::string& text) {
    if (formula) {
        if (const auto err = formula::check(*formula)) {
            return std::unexpected(bad(kTableSetId, msg::not_a_formula(*err, *formula)));
        }
    }
    return edit(session, h, kTableSetId, [&](Table& t) -> std::optional<std::string> {
        if (row >= t.rowHeights.size() || col >= t.colWidths.size()) {
            return msg::outside(row, col, t.rowHeights.size(), t.colWidths.size());
        }
        auto [r, c] = std::pair{row, col};
        for (const Block& b : anchors(t)) {
            if (b.contains(r, c)) {
                r = b.row;
                c = b.col;
                break;
            }
        }
        auto& cell = t.cells[r][c];
        if (formula) {
            cell.formula = *formula;
        } else {
            cell.formula.reset();
            cell.text = text;
        }
        return std::nullopt;
    });
}

kit::Answer handle_answer(Handle h) {
    kit::Answer a = kit::Answer::object();
    a.set("handle", h.hex());
    return a;
}

}  // namespace

std::expected<kit::Answer, EngineError> set_formula(Session& session, const kit::Params& p, std::size_t row,
                                                    std::size_t col, const std::string& formula) {
    // A bad formula is the refusal whatever the handle, as with `table.set`.
    if (const auto err = formula::check(formula)) {
        return std::unexpected(bad(kTableSetId, msg::not_a_formula(*err, formula)));
    }
    const auto h = target(session, p);
    if (!h) return std::unexpected(h.error());
    auto done = store(session, *h, row, col, formula, std::string());
    if (!done) return std::unexpected(std::move(done.error()));
    return handle_answer(*done);
}

std::expected<kit::Answer, EngineError> set_text(Session& session, Handle table, std::size_t row, std::size_t col,
                                                 const std::string& text) {
    std::optional<std::string> formula;
    if (const std::string_view t = brivok_base::unicode::trim(text); t.starts_with('=')) formula = std::string(t);
    auto done = store(session, table, row, col, formula, text);
    if (!done) return std::unexpected(std::move(done.error()));
    return handle_answer(*done);
}

const kit::Register set_commands{
    kit::Command("table.set", "Set Table Cell", {.enabled = &has_doc, .undo = true})
        .params("{handle, row, col, text? (text starting with = is a formula), formula?: \"=Sum(A2:A5)\"}")
        .schema(kTableSetParams)
        .run(&run_table_set),
};

}  // namespace brivok_engine::cmd::tables

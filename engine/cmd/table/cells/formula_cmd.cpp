// `table.formula`: a Sum, Average, Count, Min, Max, cell-reference or equation formula built from
// a few parameters and stored as `table.set` stores it.
#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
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

namespace {

constexpr kit::Param kTableFormulaParams[] = {
    kit::handles(),
    kit::integer("row", 0).required().bare_refusal(),
    kit::integer("col", 0).required().bare_refusal(),
    // The row shows it required; a call without it sums.
    kit::text("function").defaulted(),
    kit::text("range"),
    kit::text("cell").described("e.g. \"A1\""),
    kit::text("expression").bare_refusal(),
};

// The rows the table's title and header flags put above its data; 0 when there is no table.
std::size_t first_data_row(const Session& session, const kit::Params& p) {
    const auto h = target(session, p);
    auto doc = session.doc();
    if (!h || !doc) return 0;
    const Table* t = table_of(**doc, *h);
    if (t == nullptr) return 0;
    return (t->title ? 1 : 0) + (t->header ? 1 : 0);
}

std::expected<kit::Answer, EngineError> run_table_formula(Session& session, const kit::Params& p) {
    const auto given_function = p.opt_text("function");
    if (!given_function) return std::unexpected(given_function.error());
    const std::string function =
        brivok_base::ascii::lower(brivok_base::unicode::trim(given_function->value_or("sum")));
    const auto given_row = p.integer("row");
    if (!given_row) return std::unexpected(given_row.error());
    const auto given_col = p.integer("col");
    if (!given_col) return std::unexpected(given_col.error());
    const auto row = static_cast<std::size_t>(*given_row);
    const auto col = static_cast<std::size_t>(*given_col);
    if (!session.has_document()) return std::unexpected(EngineError::no_document());

    std::string text;
    static constexpr std::pair<std::string_view, std::string_view> kAggregates[] = {
        {"sum", "Sum"}, {"min", "Min"}, {"max", "Max"}, {"count", "Count"}, {"average", "Average"}};
    const auto aggregate = std::find_if(std::begin(kAggregates), std::end(kAggregates),
                                        [&](const auto& a) { return a.first == function; });
    if (aggregate != std::end(kAggregates)) {
        const auto given = p.opt_text("range");
        if (!given) return std::unexpected(given.error());
        std::string range;
        if (*given) {
            range = std::string(brivok_base::unicode::trim(**given));
        } else {
            const std::size_t first = first_data_row(session, p);
            if (row <= first) return std::unexpected(p.bad(msg::kRangeRequired));
            const auto c = static_cast<std::uint32_t>(std::min<std::size_t>(col, UINT32_MAX));
            range = fmt::format("{}:{}", formula::cell_name(static_cast<std::uint32_t>(first), c),
                                formula::cell_name(static_cast<std::uint32_t>(std::min<std::size_t>(row - 1, UINT32_MAX - 1)), c));
        }
        text = fmt::format("={}({})", aggregate->second, range);
    } else if (function == "cell") {
        const auto cell = p.opt_text("cell");
        if (!cell) return std::unexpected(cell.error());
        if (!*cell) return std::unexpected(p.missing("cell"));
        if (!formula::parse_cell_name(**cell)) return std::unexpected(p.bad(msg::invalid_cell(**cell)));
        text = fmt::format("={}", brivok_base::unicode::trim(**cell));
    } else if (function == "equation") {
        const auto expression = p.opt_text("expression");
        if (!expression) return std::unexpected(expression.error());
        if (!*expression) return std::unexpected(p.missing("expression"));
        const std::string_view e = brivok_base::unicode::trim(**expression);
        text = e.starts_with('=') ? std::string(e) : fmt::format("={}", e);
    } else {
        return std::unexpected(p.bad(msg::unknown_function(function)));
    }

    auto answer = set_formula(session, p, row, col, text);
    if (!answer) return answer;
    answer->set("formula", text);
    return answer;
}

}  // namespace

const kit::Register formula_commands{
    kit::Command("table.formula", "Insert Table Formula", {.enabled = &has_doc, .undo = true})
        .params(
            "{handle, row, col, function: sum|average|count|min|max|cell|equation, range?: \"A2:B5\" (default: the "
            "cells above), cell?: \"A1\", expression?: \"A1*2\"}")
        .schema(kTableFormulaParams)
        .run(&run_table_formula),
};

}  // namespace brivok_engine::cmd::tables::cells

// `table.cellstyle`: a cell style given to cells of one table, or to whole rows as their row style.
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/table.hpp"
#include "doc/table_style.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/table/cells/cells.hpp"
#include "engine/cmd/table/msg.hpp"
#include "engine/cmd/table/table.hpp"
#include "engine/session.hpp"
#include "render/table.hpp"

namespace brivok_engine::cmd::tables::cells {

namespace {

constexpr kit::Param kTableCellStyleParams[] = {
    kit::handles(),
    // Required: read as optional so that a missing name and one of the wrong type get their own texts.
    kit::text("style").must_be("a cell style name").defaulted(),
    kit::integer("row", 0),
    kit::integer("col", 0),
    kit::integer("rows", 0),
    kit::integer("cols", 0),
};

// The span from `first` of at most the key's count (none or 0: 1) within `total`.
std::expected<std::size_t, std::string> span(const kit::Params& p, std::string_view key, std::size_t first,
                                             std::size_t total) {
    const auto n = p.opt_integer(key);
    if (!n) return std::unexpected(n.error().detail());
    const auto count = static_cast<std::size_t>(n->value_or(1));
    return count == 0 ? 1 : std::min(count, total - first);
}

std::expected<kit::Answer, EngineError> run_table_cellstyle(Session& session, const kit::Params& p) {
    const auto given = p.opt_text("style");
    if (!given) return std::unexpected(given.error());
    if (!*given) return std::unexpected(p.bad(msg::kCellStyleRequired));
    const std::string name(brivok_base::unicode::trim(**given));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const DrawingPtr drawing = *doc;
    return edit(session, p, [&](Table& t) -> std::optional<std::string> {
        const TableStyle style = brivok_render::table::table_style_of(*drawing, t);
        if (!name.empty() && !style.has_cell_style(name)) {
            std::string names;
            for (const auto& n : style.cell_style_names()) names += (names.empty() ? "" : ", ") + n;
            return msg::no_cell_style(style.name, name, names);
        }
        const std::size_t rows = t.rowHeights.size();
        const auto given_row = p.opt_integer("row");
        if (!given_row) return given_row.error().detail();
        const auto row = static_cast<std::size_t>(given_row->value_or(0));
        if (row >= rows) return msg::row_outside(row);
        const auto nrows = span(p, "rows", row, rows);
        if (!nrows) return nrows.error();
        const auto col = p.opt_integer("col");
        if (!col) return col.error().detail();
        if (*col) {
            const auto c0 = static_cast<std::size_t>(**col);
            const std::size_t cols = t.colWidths.size();
            if (c0 >= cols) return msg::column_outside(c0);
            const auto ncols = span(p, "cols", c0, cols);
            if (!ncols) return ncols.error();
            for (std::size_t r = row; r < row + *nrows; ++r) {
                for (std::size_t c = c0; c < c0 + *ncols; ++c) t.cells[r][c].style = name;
            }
            return std::nullopt;
        }
        if (t.rowStyles.size() < row + *nrows) t.rowStyles.resize(row + *nrows);
        for (std::size_t r = row; r < row + *nrows; ++r) {
            t.rowStyles[r] = name;
            for (auto& cell : t.cells[r]) cell.style.clear();
        }
        // The empty name clears row styles: the list never ends in an empty entry.
        while (!t.rowStyles.empty() && t.rowStyles.back().empty()) t.rowStyles.pop_back();
        return std::nullopt;
    });
}

}  // namespace

const kit::Register cellstyle_use_commands{
    kit::Command("table.cellstyle", "Set Table Cell Style", {.enabled = &has_doc, .undo = true})
        .params(
            "{handle, style (cell style name; \"\" = by position), row?, col?, rows?, cols?} (rows without col: "
            "the row style)")
        .schema(kTableCellStyleParams)
        .run(&run_table_cellstyle),
};

}  // namespace brivok_engine::cmd::tables::cells

// `table.insertrow`, `table.insertcol`, `table.deleterow` and `table.deletecol`: reshaping a
// table while its merged blocks, row styles, title flag and formula references follow the change.
#include <algorithm>
#include <cmath>
#include <utility>

#include "doc/entity/table.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/table/formula/formula.hpp"
#include "engine/cmd/table/msg.hpp"
#include "engine/cmd/table/table.hpp"

namespace brivok_engine::cmd::tables {

using brivok_doc::entity::TableCell;

namespace {

constexpr kit::Param kInsertRowParams[] = {kit::handles(), kit::integer("row", 0), kit::number("height").positive()};
constexpr kit::Param kInsertColParams[] = {kit::handles(), kit::integer("col", 0), kit::number("width").positive()};
constexpr kit::Param kDeleteRowParams[] = {kit::handles(), kit::integer("row", 0).required().bare_refusal()};
constexpr kit::Param kDeleteColParams[] = {kit::handles(), kit::integer("col", 0).required().bare_refusal()};

// The insert position (0 or more; beyond the last: appended) and the new size (above zero),
// read before the table is changed; none and the failure's text when either is refused.
struct Insert {
    std::optional<std::size_t> at;
    std::optional<double> size;
};
std::expected<Insert, std::string> insert_of(const kit::Params& p, std::string_view at_key, std::string_view size_key) {
    const auto at = p.opt_integer(at_key);
    if (!at) return std::unexpected(at.error().detail());
    const auto size = p.opt_number(size_key);
    if (!size) return std::unexpected(size.error().detail());
    Insert out{.at = std::nullopt, .size = *size};
    if (*at) out.at = static_cast<std::size_t>(**at);
    return out;
}

// A block losing its anchor's row or column hands what the merged cell holds, its text and its
// formula, to the cell that becomes its new anchor (when that cell exists), so that a total stays
// a total rather than a copy of its last value, and a hidden formula of the new anchor does not
// replace the merged text; the old anchor's style goes with its row or column.
void hand_on_content(Table& t, std::size_t from_row, std::size_t from_col, std::size_t to_row, std::size_t to_col) {
    if (to_row >= t.cells.size() || to_col >= t.cells[to_row].size()) return;
    const TableCell& from = t.cells[from_row][from_col];
    TableCell& to = t.cells[to_row][to_col];
    to.text = from.text;
    to.formula = from.formula;
}

}  // namespace

void shift_formulas(std::vector<std::vector<TableCell>>& cells, formula::Shift kind, std::size_t index) {
    const auto at = static_cast<std::uint32_t>(std::min<std::size_t>(index, UINT32_MAX));
    for (auto& row : cells) {
        for (auto& cell : row) {
            if (cell.formula) cell.formula = formula::shift_refs(*cell.formula, kind, at);
        }
    }
}

namespace {

std::expected<kit::Answer, EngineError> run_table_insertrow(Session& session, const kit::Params& p) {
    return edit(session, p, [&](Table& t) -> std::optional<std::string> {
        const std::size_t rows = t.rowHeights.size();
        if (rows >= kMaxRows) return std::string(msg::kTooManyRows);
        const auto ask = insert_of(p, "row", "height");
        if (!ask) return ask.error();
        const std::size_t i = std::min(ask->at.value_or(rows), rows);
        // The default is the last row's height wherever the new row goes.
        const double h = ask->size.value_or(rows > 0 ? t.rowHeights.back() : t.textHeight * 5 / 3);
        auto blocks = anchors(t);
        for (Block& b : blocks) {
            if (b.row >= i) {
                ++b.row;
            } else if (i < b.row + b.rows) {
                ++b.rows;
            }
        }
        t.rowHeights.insert(t.rowHeights.begin() + static_cast<std::ptrdiff_t>(i), h);
        t.cells.insert(t.cells.begin() + static_cast<std::ptrdiff_t>(i), std::vector<TableCell>(t.colWidths.size()));
        if (i < t.rowStyles.size()) t.rowStyles.insert(t.rowStyles.begin() + static_cast<std::ptrdiff_t>(i), "");
        // A row put above the linked rows moves them down, and their refill follows.
        if (t.dataLink && i <= t.dataLink->startRow) ++t.dataLink->startRow;
        set_anchors(t, blocks);
        shift_formulas(t.cells, formula::Shift::InsertRow, i);
        return std::nullopt;
    });
}

std::expected<kit::Answer, EngineError> run_table_insertcol(Session& session, const kit::Params& p) {
    return edit(session, p, [&](Table& t) -> std::optional<std::string> {
        const std::size_t cols = t.colWidths.size();
        if (cols >= kMaxCols) return std::string(msg::kTooManyCols);
        const auto ask = insert_of(p, "col", "width");
        if (!ask) return ask.error();
        const std::size_t j = std::min(ask->at.value_or(cols), cols);
        const double w = ask->size.value_or(cols > 0 ? t.colWidths.back() : 2.5);
        auto blocks = anchors(t);
        // A title across the table stays across it, a column added at either edge too; a
        // one-column table's title is across it without a merge.
        if (t.title && cols == 1 && !t.cells.empty() && !t.cells[0][0].merged) blocks.insert(blocks.begin(), Block{0, 0, 1, 1});
        bool title_across = false;
        for (Block& b : blocks) {
            if (t.title && b.row == 0 && b.col == 0 && b.cols >= cols) {
                b.cols = cols + 1;
                title_across = true;
            } else if (b.col >= j) {
                ++b.col;
            } else if (j < b.col + b.cols) {
                ++b.cols;
            }
        }
        t.colWidths.insert(t.colWidths.begin() + static_cast<std::ptrdiff_t>(j), w);
        for (auto& row : t.cells) row.insert(row.begin() + static_cast<std::ptrdiff_t>(std::min(j, row.size())), TableCell{});
        // A column added before it: the title goes back to the first cell, which anchors it.
        if (title_across && j == 0) std::swap(t.cells[0][0], t.cells[0][1]);
        set_anchors(t, blocks);
        shift_formulas(t.cells, formula::Shift::InsertCol, j);
        return std::nullopt;
    });
}

std::expected<kit::Answer, EngineError> run_table_deleterow(Session& session, const kit::Params& p) {
    return edit(session, p, [&](Table& t) -> std::optional<std::string> {
        const auto given = p.integer("row");
        if (!given) return given.error().detail();
        const auto k = std::optional<std::size_t>(static_cast<std::size_t>(*given));
        const std::size_t rows = t.rowHeights.size();
        if (rows < 2 || *k >= rows) return std::string(msg::kNoSuchRow);
        std::vector<Block> blocks;
        for (Block b : anchors(t)) {
            if (b.row > *k) {
                --b.row;
            } else if (b.row < *k) {
                if (*k < b.row + b.rows) --b.rows;
            } else if (b.rows == 1) {
                continue;  // wholly in the deleted row
            } else {
                // The row below becomes the anchor and keeps what the merged cell holds.
                hand_on_content(t, b.row, b.col, b.row + 1, b.col);
                --b.rows;
            }
            blocks.push_back(b);
        }
        const auto at = static_cast<std::ptrdiff_t>(*k);
        t.rowHeights.erase(t.rowHeights.begin() + at);
        t.cells.erase(t.cells.begin() + at);
        if (*k < t.rowStyles.size()) t.rowStyles.erase(t.rowStyles.begin() + at);
        if (t.dataLink && *k < t.dataLink->startRow) --t.dataLink->startRow;
        // The title or header row deleted takes its role with it: the row after it is no heading.
        const bool header_row = t.header && *k == (t.title ? 1u : 0u);
        if (*k == 0) t.title = false;
        if (header_row) t.header = false;
        set_anchors(t, blocks);
        shift_formulas(t.cells, formula::Shift::DeleteRow, *k);
        return std::nullopt;
    });
}

std::expected<kit::Answer, EngineError> run_table_deletecol(Session& session, const kit::Params& p) {
    return edit(session, p, [&](Table& t) -> std::optional<std::string> {
        const auto given = p.integer("col");
        if (!given) return given.error().detail();
        const auto k = std::optional<std::size_t>(static_cast<std::size_t>(*given));
        const std::size_t cols = t.colWidths.size();
        if (cols < 2 || *k >= cols) return std::string(msg::kNoSuchCol);
        std::vector<Block> blocks;
        for (Block b : anchors(t)) {
            if (b.col > *k) {
                --b.col;
            } else if (b.col < *k) {
                if (*k < b.col + b.cols) --b.cols;
            } else if (b.cols == 1) {
                continue;
            } else {
                hand_on_content(t, b.row, b.col, b.row, b.col + 1);
                --b.cols;
            }
            blocks.push_back(b);
        }
        t.colWidths.erase(t.colWidths.begin() + static_cast<std::ptrdiff_t>(*k));
        for (auto& row : t.cells) {
            if (row.size() > *k) row.erase(row.begin() + static_cast<std::ptrdiff_t>(*k));
        }
        set_anchors(t, blocks);
        shift_formulas(t.cells, formula::Shift::DeleteCol, *k);
        return std::nullopt;
    });
}

}  // namespace

const kit::Register rows_commands{
    kit::Command("table.insertrow", "Insert Row", {.enabled = &has_doc, .undo = true})
        .params("{handle, row? (insert before; default: append), height?}")
        .schema(kInsertRowParams)
        .run(&run_table_insertrow),
    kit::Command("table.deleterow", "Delete Row", {.enabled = &has_doc, .undo = true})
        .params("{handle, row}")
        .schema(kDeleteRowParams)
        .run(&run_table_deleterow),
    kit::Command("table.insertcol", "Insert Column", {.enabled = &has_doc, .undo = true})
        .params("{handle, col? (insert before; default: append), width?}")
        .schema(kInsertColParams)
        .run(&run_table_insertcol),
    kit::Command("table.deletecol", "Delete Column", {.enabled = &has_doc, .undo = true})
        .params("{handle, col}")
        .schema(kDeleteColParams)
        .run(&run_table_deletecol),
};

}  // namespace brivok_engine::cmd::tables

// `table.insertrow`, `table.insertcol`, `table.deleterow` and `table.deletecol`: reshaping a
// table while its merged blocks, row styles, title flag and formula references follow the change.
#include <algorithm>
#include <cmath>

#include "doc/entity/table.hpp"
#include "doc/json.hpp"
#include "engine/cmd/table/formula/formula.hpp"
#include "engine/cmd/table/msg.hpp"
#include "engine/cmd/table/table.hpp"
#include "engine/params.hpp"

namespace brivok_engine::cmd::tables {

using brivok_doc::entity::TableCell;

namespace {

// The insert position: a non-negative integer up to `count`, anything else appends.
std::size_t insert_at(const Json& params, std::string_view key, std::size_t count) {
    return std::min(usize_param(params, key).value_or(count), count);
}

// A finite number above zero; anything else leaves the default size.
std::optional<double> positive(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    if (v == nullptr || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d) || d <= 0) return std::nullopt;
    return d;
}

// A block losing its anchor's row or column hands the merged text to the cell that becomes its
// new anchor (when that cell exists); the old anchor's style and formula go with it.
void hand_on_text(Table& t, std::size_t from_row, std::size_t from_col, std::size_t to_row, std::size_t to_col) {
    if (to_row >= t.cells.size() || to_col >= t.cells[to_row].size()) return;
    t.cells[to_row][to_col].text = t.cells[from_row][from_col].text;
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

std::expected<Json, EngineError> run_insert_row(Session& session, const Json& params) {
    return edit(session, params, "table.insertrow", [&](Table& t) -> std::optional<std::string> {
        const std::size_t rows = t.rowHeights.size();
        if (rows >= kMaxRows) return std::string(msg::kTooManyRows);
        const std::size_t i = insert_at(params, "row", rows);
        // The default is the last row's height wherever the new row goes.
        const double h = positive(params, "height").value_or(rows > 0 ? t.rowHeights.back() : t.textHeight * 5 / 3);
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
        set_anchors(t, blocks);
        shift_formulas(t.cells, formula::Shift::InsertRow, i);
        return std::nullopt;
    });
}

std::expected<Json, EngineError> run_insert_col(Session& session, const Json& params) {
    return edit(session, params, "table.insertcol", [&](Table& t) -> std::optional<std::string> {
        const std::size_t cols = t.colWidths.size();
        if (cols >= kMaxCols) return std::string(msg::kTooManyCols);
        const std::size_t j = insert_at(params, "col", cols);
        const double w = positive(params, "width").value_or(cols > 0 ? t.colWidths.back() : 2.5);
        auto blocks = anchors(t);
        for (Block& b : blocks) {
            if (b.col >= j) {
                ++b.col;
            } else if (j < b.col + b.cols) {
                ++b.cols;
            }
        }
        t.colWidths.insert(t.colWidths.begin() + static_cast<std::ptrdiff_t>(j), w);
        for (auto& row : t.cells) row.insert(row.begin() + static_cast<std::ptrdiff_t>(std::min(j, row.size())), TableCell{});
        set_anchors(t, blocks);
        shift_formulas(t.cells, formula::Shift::InsertCol, j);
        return std::nullopt;
    });
}

std::expected<Json, EngineError> run_delete_row(Session& session, const Json& params) {
    return edit(session, params, "table.deleterow", [&](Table& t) -> std::optional<std::string> {
        const auto k = usize_param(params, "row");
        if (!k) return std::string(msg::kRowRequired);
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
                // The row below becomes the anchor and keeps the merged text.
                hand_on_text(t, b.row, b.col, b.row + 1, b.col);
                --b.rows;
            }
            blocks.push_back(b);
        }
        const auto at = static_cast<std::ptrdiff_t>(*k);
        t.rowHeights.erase(t.rowHeights.begin() + at);
        t.cells.erase(t.cells.begin() + at);
        if (*k < t.rowStyles.size()) t.rowStyles.erase(t.rowStyles.begin() + at);
        if (*k == 0) t.title = false;
        set_anchors(t, blocks);
        shift_formulas(t.cells, formula::Shift::DeleteRow, *k);
        return std::nullopt;
    });
}

std::expected<Json, EngineError> run_delete_col(Session& session, const Json& params) {
    return edit(session, params, "table.deletecol", [&](Table& t) -> std::optional<std::string> {
        const auto k = usize_param(params, "col");
        if (!k) return std::string(msg::kColRequired);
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
                hand_on_text(t, b.row, b.col, b.row, b.col + 1);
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

}  // namespace brivok_engine::cmd::tables

// `table.merge` and `table.unmerge`: joining a rectangular block of cells into one merged cell
// and taking merged cells apart again.
#include <algorithm>

#include "doc/entity/table.hpp"
#include "doc/json.hpp"
#include "engine/cmd/table/msg.hpp"
#include "engine/cmd/table/table.hpp"
#include "engine/params.hpp"

namespace brivok_engine::cmd::tables {

namespace {

bool overlap(const Block& a, const Block& b) {
    return !(a.row >= b.row + b.rows || b.row >= a.row + a.rows || b.col >= a.col + a.cols ||
             a.col >= b.col + b.cols);
}

}  // namespace

std::expected<Json, EngineError> run_merge(Session& session, const Json& params) {
    return edit(session, params, "table.merge", [&](Table& t) -> std::optional<std::string> {
        const std::size_t rows = t.rowHeights.size();
        const std::size_t cols = t.colWidths.size();
        const auto at = cell_at(params, cols, rows);
        if (!at) return at.error();
        const auto [row, col] = *at;
        const Block block{row, col, std::min(std::max<std::size_t>(usize_param(params, "rows").value_or(1), 1), rows - row),
                          std::min(std::max<std::size_t>(usize_param(params, "cols").value_or(1), 1), cols - col)};
        if (block.rows == 1 && block.cols == 1) return std::string(msg::kMergeTwoCells);
        // Every block sharing a cell with the new one is dissolved, wherever its anchor lies.
        std::vector<Block> kept;
        for (const Block& b : anchors(t)) {
            if (!overlap(b, block)) kept.push_back(b);
        }
        // The covered texts gather into a plain-text anchor. Over a formula anchor they stay where
        // they are: the recalculation would overwrite them in the anchor.
        if (!t.cells[row][col].formula) {
            std::string joined;
            for (std::size_t r = row; r < row + block.rows; ++r) {
                for (std::size_t c = col; c < col + block.cols; ++c) {
                    auto& text = t.cells[r][c].text;
                    if (text.empty()) continue;
                    if (!joined.empty()) joined.push_back(' ');
                    joined.append(text);
                    text.clear();
                }
            }
            t.cells[row][col].text = std::move(joined);
        }
        kept.push_back(block);
        set_anchors(t, kept);
        return std::nullopt;
    });
}

std::expected<Json, EngineError> run_unmerge(Session& session, const Json& params) {
    return edit(session, params, "table.unmerge", [&](Table& t) -> std::optional<std::string> {
        const auto at = cell_at(params, t.colWidths.size(), t.rowHeights.size());
        if (!at) return at.error();
        std::vector<Block> kept;
        for (const Block& b : anchors(t)) {
            if (!b.contains(at->first, at->second)) kept.push_back(b);
        }
        set_anchors(t, kept);
        return std::nullopt;
    });
}

}  // namespace brivok_engine::cmd::tables

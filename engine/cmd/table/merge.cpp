// `table.merge` and `table.unmerge`: joining a rectangular block of cells into one merged cell
// and taking merged cells apart again.
#include <algorithm>

#include "doc/entity/table.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/table/msg.hpp"
#include "engine/cmd/table/table.hpp"

namespace brivok_engine::cmd::tables {

namespace {

constexpr kit::Param kMergeParams[] = {
    kit::handles(),
    kit::integer("row", 0).required().bare_refusal(),
    kit::integer("col", 0).required().bare_refusal(),
    // The row shows the spans as required; callers leave them out for a span of one.
    kit::integer("rows", 0).unlisted(),
    // As `rows`.
    kit::integer("cols", 0).unlisted(),
};
constexpr kit::Param kUnmergeParams[] = {
    kit::handles(),
    kit::integer("row", 0).required().bare_refusal(),
    kit::integer("col", 0).required().bare_refusal(),
};

// A span of 0 or more (0 and none: one cell), held to the cells left from `from` up to `count`.
std::expected<std::size_t, std::string> span_of(const kit::Params& p, std::string_view key, std::size_t from,
                                                std::size_t count) {
    const auto n = p.opt_integer(key);
    if (!n) return std::unexpected(n.error().detail());
    return std::min(std::max<std::size_t>(static_cast<std::size_t>(n->value_or(1)), 1), count - from);
}

bool overlap(const Block& a, const Block& b) {
    return !(a.row >= b.row + b.rows || b.row >= a.row + a.rows || b.col >= a.col + a.cols ||
             a.col >= b.col + b.cols);
}

std::expected<kit::Answer, EngineError> run_table_merge(Session& session, const kit::Params& p) {
    return edit(session, p, [&](Table& t) -> std::optional<std::string> {
        const std::size_t rows = t.rowHeights.size();
        const std::size_t cols = t.colWidths.size();
        const auto at = cell_at(p, cols, rows);
        if (!at) return at.error();
        const auto [row, col] = *at;
        const auto down = span_of(p, "rows", row, rows);
        if (!down) return down.error();
        const auto across = span_of(p, "cols", col, cols);
        if (!across) return across.error();
        const Block block{row, col, *down, *across};
        if (block.rows == 1 && block.cols == 1) return std::string(msg::kMergeTwoCells);
        // Every block sharing a cell with the new one is dissolved, wherever its anchor lies.
        std::vector<Block> kept;
        for (const Block& b : anchors(t)) {
            if (!overlap(b, block)) kept.push_back(b);
        }
        // The covered texts gather into a plain-text anchor. Over a formula anchor they stay where
        // they are: the recalculation would overwrite them in the anchor. A covered formula keeps
        // its value, which copied into the anchor would stay there unchanged as its cells change.
        if (!t.cells[row][col].formula) {
            std::string joined;
            for (std::size_t r = row; r < row + block.rows; ++r) {
                for (std::size_t c = col; c < col + block.cols; ++c) {
                    auto& text = t.cells[r][c].text;
                    if (text.empty() || t.cells[r][c].formula) continue;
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

std::expected<kit::Answer, EngineError> run_table_unmerge(Session& session, const kit::Params& p) {
    return edit(session, p, [&](Table& t) -> std::optional<std::string> {
        const auto at = cell_at(p, t.colWidths.size(), t.rowHeights.size());
        if (!at) return at.error();
        std::vector<Block> kept;
        for (const Block& b : anchors(t)) {
            if (!b.contains(at->first, at->second)) kept.push_back(b);
        }
        set_anchors(t, kept);
        return std::nullopt;
    });
}

}  // namespace

const kit::Register merge_commands{
    kit::Command("table.merge", "Merge Cells", {.enabled = &has_doc, .undo = true})
        .params("{handle, row, col, rows, cols}")
        .schema(kMergeParams)
        .run(&run_table_merge),
    kit::Command("table.unmerge", "Unmerge Cells", {.enabled = &has_doc, .undo = true})
        .params("{handle, row, col}")
        .schema(kUnmergeParams)
        .run(&run_table_unmerge),
};

}  // namespace brivok_engine::cmd::tables

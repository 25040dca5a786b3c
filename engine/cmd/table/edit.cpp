// The edit frame every command that changes an existing table runs its change through, and the
// cell addressing those commands share.
#include <algorithm>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/kit/tables.hpp"
#include "engine/cmd/table/formula/formula.hpp"
#include "engine/cmd/table/msg.hpp"
#include "engine/cmd/table/table.hpp"
#include "engine/session.hpp"
#include "render/table.hpp"

namespace brivok_engine::cmd::tables {

namespace ent = brivok_doc::entity;

const Table* table_of(const brivok_doc::Drawing& d, Handle h) {
    const auto e = d.entity(h);
    return e ? e->kind.get_if<ent::EntityKind::Type::Table>() : nullptr;
}

std::expected<std::optional<std::vector<Handle>>, EngineError> given_handles(const kit::Params& p) {
    if (!p.has("handle") && !p.has("handles")) return std::optional<std::vector<Handle>>();
    auto given = p.handles();
    if (given) return std::optional<std::vector<Handle>>(std::move(*given));
    // The kit words a bad handle as a plain message; the table commands name themselves.
    if (given.error().kind() == EngineError::Kind::Message) return std::unexpected(p.bad(given.error().detail()));
    return std::unexpected(std::move(given.error()));
}

std::expected<Handle, EngineError> target(const Session& session, const kit::Params& p) {
    auto given = given_handles(p);
    if (!given) return std::unexpected(std::move(given.error()));
    if (*given) {
        if (!(*given)->empty()) return (*given)->front();
        return std::unexpected(p.bad(msg::kHandleRequired));
    }
    if (auto d = session.doc()) {
        for (Handle h : session.selection()) {
            if (table_of(**d, h) != nullptr) return h;
        }
    }
    return std::unexpected(p.bad(msg::kHandleRequired));
}

namespace {

// Exactly as many cell rows as row heights, and as many cells in each as column widths.
void normalise(Table& t) {
    t.cells.resize(t.rowHeights.size());
    for (auto& row : t.cells) row.resize(t.colWidths.size());
}

}  // namespace

std::expected<kit::Answer, EngineError> edit(Session& session, const kit::Params& p, Change change) {
    const auto h = target(session, p);
    if (!h) return std::unexpected(h.error());
    auto done = edit(session, *h, p.id(), change);
    if (!done) return std::unexpected(std::move(done.error()));
    kit::Answer a = kit::Answer::object();
    a.set("handle", done->hex());
    return a;
}

std::expected<Handle, EngineError> edit(Session& session, Handle h, std::string_view id, Change change) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const Table* stored = table_of(**doc, h);
    if (stored == nullptr) return std::unexpected(bad(id, msg::kNotATable));
    if (auto ok = kit::refuse_locked(session, h); !ok) return std::unexpected(ok.error());
    // A table beyond the limits (a file can hold one) is refused rather than cut.
    if (stored->rowHeights.size() > kMaxRows || stored->colWidths.size() > kMaxCols) {
        return std::unexpected(bad(id, msg::too_large(stored->rowHeights.size(), stored->colWidths.size())));
    }
    Table t = *stored;
    normalise(t);
    if (auto refused = change(t)) return std::unexpected(bad(id, *refused));
    const auto style = brivok_render::table::table_style_of(**doc, t);
    formula::recalc(t, style);
    kit::tables::fit_rows(t, style);
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    auto done = (*d)->modify_entity(h, [&](ent::Entity& e) { e.kind = ent::EntityKind(std::move(t)); });
    if (!done) return std::unexpected(EngineError::from(done.error()));
    return h;
}

std::expected<std::pair<std::size_t, std::size_t>, std::string> cell_at(const kit::Params& p, std::size_t cols,
                                                                        std::size_t rows) {
    const auto row = p.integer("row");
    if (!row) return std::unexpected(row.error().detail());
    const auto col = p.integer("col");
    if (!col) return std::unexpected(col.error().detail());
    const auto r = static_cast<std::size_t>(*row);
    const auto c = static_cast<std::size_t>(*col);
    if (r < rows && c < cols) return std::pair{r, c};
    return std::unexpected(msg::outside(r, c, rows, cols));
}

std::vector<Block> anchors(const Table& table) {
    std::vector<Block> out;
    for (std::size_t r = 0; r < table.cells.size(); ++r) {
        for (std::size_t c = 0; c < table.cells[r].size(); ++c) {
            if (const auto& m = table.cells[r][c].merged) {
                out.push_back({r, c, std::max<std::size_t>(m->first, 1), std::max<std::size_t>(m->second, 1)});
            }
        }
    }
    return out;
}

void set_anchors(Table& table, const std::vector<Block>& blocks) {
    for (auto& row : table.cells) {
        for (auto& cell : row) cell.merged.reset();
    }
    const std::size_t rows = table.cells.size();
    const std::size_t cols = table.colWidths.size();
    for (const Block& b : blocks) {
        if (b.row >= rows) continue;
        const std::size_t span_r = std::min(b.rows, rows - b.row);
        const std::size_t span_c = b.col >= cols ? 0 : std::min(b.cols, cols - b.col);
        auto& line = table.cells[b.row];
        if (b.col >= line.size()) continue;
        // A block that ends up one cell is dropped.
        if (span_r <= 1 && span_c <= 1) continue;
        line[b.col].merged = std::pair{static_cast<std::uint32_t>(std::min<std::size_t>(span_r, UINT32_MAX)),
                                       static_cast<std::uint32_t>(std::min<std::size_t>(span_c, UINT32_MAX))};
    }
}

}  // namespace brivok_engine::cmd::tables

// IMAGE and ACAD_TABLE records.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/utf8.hpp"
#include "doc/entity/entity.hpp"
#include "doc/gdt.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_write/ext.hpp"
#include "io/dxf_write/internal_kinds.hpp"
#include "render/table.hpp"

namespace brivok_io::dxf_write::kinds {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::EntityKind;
using Type = EntityKind::Type;

namespace {

constexpr std::size_t kMaxGrid = 10'000;  // rows, and columns, of a table written
constexpr std::size_t kPieceChars = 250;

// The text of a cell in pieces of 250 characters: every piece but the last as 2, the last as 1.
void cell_text(W& w, std::string_view text) {
    for (auto piece = brivok_base::utf8::first_chars(text, kPieceChars); piece.size() < text.size();
         piece = brivok_base::utf8::first_chars(text, kPieceChars)) {
        w.s(2, piece);
        text.remove_prefix(piece.size());
    }
    w.s(1, text);
}

void table(W& w, const Entity& e, std::string_view owner, bool paper, const Ctx& ctx) {
    auto planned = ctx.table_blocks.find(e.handle.value());
    if (planned == ctx.table_blocks.end()) return;
    const auto& t = *e.kind.get_if<Type::Table>();
    head(w, e, owner, paper);
    w.s(2, planned->second.first);
    w.p(10, t.insert);
    second_subclass(w, e);
    w.i(280, 0);
    w.s(342, Ctx::named(ctx.table_style_handles, t.style));
    w.s(343, planned->second.second);
    w.p(11, 1.0, 0.0, 0.0);
    w.i(90, 0);
    const std::size_t rows = std::min(t.rowHeights.size(), kMaxGrid);
    const std::size_t cols = std::min(t.colWidths.size(), kMaxGrid);
    w.i(91, static_cast<std::int64_t>(rows));
    w.i(92, static_cast<std::int64_t>(cols));
    for (std::int32_t code : {93, 94, 95, 96}) w.i(code, 0);
    for (std::size_t r = 0; r < rows; ++r) w.f(141, t.rowHeights[r]);
    for (std::size_t c = 0; c < cols; ++c) w.f(142, t.colWidths[c]);
    if (rows > 0 && cols > 0) {
        const std::vector<std::vector<bool>> covered = brivok_render::table::table_covered(t);
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t c = 0; c < cols; ++c) {
                const brivok_doc::entity::TableCell* cell =
                    r < t.cells.size() && c < t.cells[r].size() ? &t.cells[r][c] : nullptr;
                const bool hidden = r < covered.size() && c < covered[r].size() && covered[r][c];
                const bool origin = cell != nullptr && cell->merged && cell->merged->first != 0 &&
                                    cell->merged->second != 0 && (cell->merged->first != 1 || cell->merged->second != 1);
                w.i(171, 1);
                w.i(172, 0);
                w.i(173, hidden || origin ? 1 : 0);
                w.i(174, 0);
                auto span = [&](std::uint32_t n) -> std::int64_t {
                    if (hidden) return 0;
                    return origin ? std::min<std::int64_t>(n, 32767) : 1;
                };
                w.i(175, span(origin ? cell->merged->second : 1));
                w.i(176, span(origin ? cell->merged->first : 1));
                w.i(91, 0);
                w.i(178, 0);
                w.f(145, 0.0);
                if (cell == nullptr || cell->text.empty()) w.s(1, "");
                else cell_text(w, cell->text);
            }
        }
    }
    w.s(gc::kXdataApp, "BRIVOK");
    w.s(gc::kXdataString, "TABLE");
    w.i(gc::kXdataInt16, t.title ? 1 : 0);
    w.i(gc::kXdataInt16, t.header ? 1 : 0);
    w.f(gc::kXdataReal, t.textHeight);
    w.s(gc::kXdataString, t.style);
    for (const std::string& chunk : ext::table_xdata(t)) w.s(gc::kXdataString, chunk);
}

}  // namespace

bool other(W& w, const Drawing&, const Entity& e, std::string_view owner, bool paper, const Ctx& ctx) {
    switch (e.kind.type()) {
    case Type::Image: {
        auto planned = ctx.image_plan.images.find(e.handle.value());
        if (planned == ctx.image_plan.images.end()) return false;
        head(w, e, owner, paper);
        append(w, ext::image_tags(*e.kind.get_if<Type::Image>(), planned->second.first, planned->second.second));
        return true;
    }
    case Type::Table: table(w, e, owner, paper, ctx); return true;
    default: return false;
    }
}

}  // namespace brivok_io::dxf_write::kinds

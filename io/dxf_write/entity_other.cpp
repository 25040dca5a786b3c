// Regions (as polylines), VIEWPORT (with the paper view a layout needs), IMAGE and ACAD_TABLE
// records.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "doc/entity/entity.hpp"
#include "doc/gdt.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_write/ext.hpp"
#include "io/dxf_write/internal_kinds.hpp"
#include "render/paper.hpp"
#include "render/table.hpp"

namespace brivok_io::dxf_write::kinds {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::EntityKind;
using Type = EntityKind::Type;

namespace {

// Writes the kinds that need more than one plain record or data planned beforehand. other picks
// the writer by kind and returns false for a kind it does not handle. The viewport and table
// writers read ctx, which must already hold the paper views, layer handles, table blocks and table
// style handles. BRIVOK xdata closes a record, carrying what its ordinary groups leave out.
constexpr std::size_t kMaxGrid = 10'000;  // rows, and columns, of a table written
constexpr std::size_t kPieceChars = 250;

void region(W& w, const Entity& e, std::string_view owner, bool paper) {
    // One region can give several polylines. The first is written for the region entity itself;
    // each further one gets a fresh handle, since two records may not share one. No pieces means
    // no record.
    std::vector<TagList> pieces = ext::region_polylines(*e.kind.get_if<Type::Region>());
    const brivok_doc::entity::KindDescriptor& polyline = brivok_doc::entity::describe(Type::LwPolyline);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        w.s(gc::kType, polyline.dxf_name);
        if (i == 0) {
            common_x(w, e, owner, paper, polyline.subclasses[0], nullptr);
        } else {
            // A further piece: the region's properties under a new handle (only those are read).
            Entity part{brivok_doc::Handle(w.h_value()), e.common, EntityKind(brivok_doc::entity::Wipeout{})};
            common_x(w, part, owner, paper, polyline.subclasses[0], nullptr);
        }
        append(w, std::move(pieces[i]));
    }
}

// The extra viewport that shows a layout's whole sheet, for a layout without a viewport of id 1.
void paper_view(W& w, const Drawing& d, std::size_t layout, std::string_view owner) {
    // Used when the layout yields no sheet.
    double width = 12.0, height = 9.0;
    if (auto sheet = brivok_render::paper::sheet(d, d.layouts[layout].name)) {
        width = sheet->size.x;
        height = sheet->size.y;
    }
    w.s(gc::kType, brivok_doc::entity::describe(Type::Viewport).dxf_name);
    w.handle(gc::kHandle, w.h_value());
    w.s(gc::kOwner, owner);
    w.s(gc::kSubclass, "AcDbEntity");
    w.i(67, 1);
    w.s(8, "0");
    w.s(gc::kSubclass, "AcDbViewport");
    // Centre and view centre coincide and the view height equals the height, so the sheet shows at
    // 1:1 with its corner at the origin: 12 by 9 gives a centre of (6, 4.5) and a view height of
    // 9.
    w.p(10, width / 2, height / 2, 0.0);
    w.f(40, width);
    w.f(41, height);
    w.i(68, 1);
    w.i(69, 1);
    w.p2(12, width / 2, height / 2);
    w.f(45, height);
    w.i(90, 32768);
    w.s(gc::kXdataApp, "BRIVOK");
    w.s(gc::kXdataString, "PAPERVIEW");
}

void viewport(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper, const Ctx& ctx) {
    const auto& v = *e.kind.get_if<Type::Viewport>();
    // The paper view goes out ahead of the viewport it is planned for. The size test keeps the
    // layout index in range.
    if (auto pv = ctx.paper_views.find(e.handle.value()); pv != ctx.paper_views.end() && pv->second < d.layouts.size())
        paper_view(w, d, pv->second, owner);
    head(w, e, owner, paper);
    w.p(10, v.center);
    w.f(40, v.width);
    w.f(41, v.height);
    std::int64_t status = 0;
    // 0 stands for a viewport that is off, so one that is on with id 0 writes 1. Ids above 32767
    // are capped here, while 69 keeps the id as it is.
    if (v.on) status = v.id == 0 ? 1 : std::min<std::int64_t>(v.id, 32767);
    w.i(68, status);
    w.i(69, v.id);
    w.f(12, v.viewCenter.x);
    w.f(22, v.viewCenter.y);
    w.f(45, v.viewHeight);
    // Layers frozen here are named by their layer records, where every reader looks; a name with
    // no record (nothing to point at) stays in the extended data.
    std::vector<std::string> unlisted;
    std::unordered_set<std::string> written;
    for (const std::string& name : v.frozenLayers) {
        const std::string key = brivok_base::ascii::upper(name);
        if (const auto it = ctx.layer_handles.find(key); it != ctx.layer_handles.end()) {
            // Names that differ only in case share an upper-case key and so a handle; the set lets
            // each handle out once.
            if (written.insert(it->second).second) w.s(331, it->second);
        } else {
            unlisted.push_back(name);
        }
    }
    // The clip must be another entity that the drawing still holds. The same test governs the
    // 65536 bit and the 340 handle, so neither appears without the other.
    const bool clipped = v.clip && *v.clip != e.handle && d.entity(*v.clip) != nullptr;
    // Bits added to a fixed base: a locked viewport that is on and unclipped gives 32768 + 16384 =
    // 49152.
    w.i(90, 32768 + (v.locked ? 16384 : 0) + (clipped ? 65536 : 0) + (v.on ? 0 : 131072));
    if (clipped) w.handle(340, v.clip->value());
    bool xdata = false;
    if (!unlisted.empty()) {
        TagList frozen = ext::frozen_xdata(unlisted);
        // The application name is written only once there is a list to follow it, and once for
        // both lists.
        if (!frozen.empty()) {
            w.s(gc::kXdataApp, "BRIVOK");
            append(w, std::move(frozen));
            xdata = true;
        }
    }
    if (!v.layerColors.empty()) {
        TagList colors = ext::layer_colors_xdata(v.layerColors);
        if (!colors.empty()) {
            if (!xdata) w.s(gc::kXdataApp, "BRIVOK");
            append(w, std::move(colors));
        }
    }
}

// The text of a cell in pieces of 250 characters: every piece but the last as 2, the last as 1.
void cell_text(W& w, std::string_view text) {
    // Pieces are counted in characters but compared in bytes. A text of 600 characters gives 250
    // and 250 as group 2 and 100 as group 1; one of exactly 250 goes out as a single group 1.
    for (auto piece = brivok_base::utf8::first_chars(text, kPieceChars); piece.size() < text.size();
         piece = brivok_base::utf8::first_chars(text, kPieceChars)) {
        w.s(2, piece);
        text.remove_prefix(piece.size());
    }
    w.s(1, text);
}

void table(W& w, const Entity& e, std::string_view owner, bool paper, const Ctx& ctx) {
    // A table without a planned block is left out entirely, before its head is written.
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
    // The capped counts drive 91 and 92, the heights, the widths and the cell loops alike, so the
    // announced grid is the one written.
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
                // Cell rows may be shorter than the grid; a position without a cell still writes
                // its groups, with an empty text.
                const brivok_doc::entity::TableCell* cell =
                    r < t.cells.size() && c < t.cells[r].size() ? &t.cells[r][c] : nullptr;
                const bool hidden = r < covered.size() && c < covered[r].size() && covered[r][c];
                // Only a merge with both counts non-zero and larger than 1 by 1 makes an origin. A
                // merge of (2, 3) writes 3 in 175 and 2 in 176 at its origin, and 0 in both at the
                // cells it covers; an ordinary cell writes 1 and 1.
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

bool other(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper, const Ctx& ctx) {
    switch (e.kind.type()) {
    case Type::Region: region(w, e, owner, paper); return true;
    case Type::Viewport: viewport(w, d, e, owner, paper, ctx); return true;
    case Type::Table: table(w, e, owner, paper, ctx); return true;
    default: return false;
    }
}

}  // namespace brivok_io::dxf_write::kinds

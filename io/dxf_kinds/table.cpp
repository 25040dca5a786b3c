// ACAD_TABLE: its insertion point from the table; the grid (row heights, column widths, one cell
// per group 171) and the table data kept in extended data here. A table is written with the
// block planned for it, none without one; the grid is bounded before any cell storage is
// reserved.
#include <algorithm>
#include <cmath>

#include "base/utf8.hpp"
#include "doc/entity/table.hpp"
#include "dxf/caret.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"
#include "io/dxf_read/ext.hpp"
#include "io/dxf_write/ext.hpp"
#include "render/table.hpp"

namespace brivok_io::dxf_kinds {

namespace {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::Table;

// The same limit read_table sets on each side, so a table written at full size is not cut when
// read.
constexpr std::size_t kMaxGrid = 10'000;  // rows, and columns, of a table written
constexpr std::size_t kPieceChars = 250;

constexpr std::array<Field<Table>, 2> kTableFields = {{
    {.code = 10, .value = Value::Point, .point = &Table::insert},
    {.code = gc::kSubclass, .value = Value::Subclass},
}};

// Returns exactly `count` sizes. A size that is not positive is replaced in its place, so those
// after it keep their row or column; missing ones are filled in. With count 3 and fallback 0.27,
// the values 0.5 and 0 give 0.5, 0.27, 0.27.
std::vector<double> sizes(Tags header, std::int32_t code, std::size_t count, double fallback) {
    std::vector<double> out;
    out.reserve(count);
    for (const brivok_dxf::Tag& t : header) {
        if (t.code != code || out.size() == count) continue;
        const double v = t.f64();
        out.push_back(v > 0.0 ? v : fallback);
    }
    out.resize(count, fallback);
    return out;
}

// Splits the record into a header and a cell area, bounds the grid, reads the cells into one flat
// list, deals them out to rows, and last takes the extended data.
brivok_doc::entity::EntityKind read_table(Tags tags, const brivok_doc::entity::Common&) {
    Table table = read_fields<kTableFields>(tags);
    std::string buf;
    std::size_t s = 0;
    while (s < tags.size() && !(tags[s].code == gc::kSubclass && dxf_read::text_view(tags[s], buf) == "AcDbTable")) ++s;
    // Without the marker the search for the grid starts at the record's first tag.
    if (s == tags.size()) s = 0;
    std::size_t first171 = s;
    while (first171 < tags.size() && tags[first171].code != 171) ++first171;
    // The cells end where the extended data begins. If there is no group 171, the header runs to
    // the end of the record and the cell area is empty.
    std::size_t cells_end = first171;
    while (cells_end < tags.size() && tags[cells_end].code < gc::kXdataString) ++cells_end;
    const Tags header = tags.subspan(s, first171 - s);
    const Tags cell_area = tags.subspan(first171, cells_end - first171);

    // The counts are looked up in the header alone because 91 is also a group of each cell, as
    // write_table shows.
    const dxf_read::T h(header);
    // A missing or negative count becomes 0. With both sides at most 10,000 the product is at most
    // 100,000,000 and cannot overflow.
    std::size_t rows = static_cast<std::size_t>(std::clamp<std::int64_t>(h.i(91).value_or(0), 0, 10000));
    std::size_t cols = static_cast<std::size_t>(std::clamp<std::int64_t>(h.i(92).value_or(0), 0, 10000));
    std::size_t n = rows * cols;
    std::size_t c171 = 0;
    for (std::size_t i = s; i < tags.size(); ++i)
        if (tags[i].code == 171) ++c171;
    // A small grid is accepted on the counts alone, a larger one must have its cells in the file.
    // 100 by 100 with 5 cells is kept and filled with empty ones; 200 by 100 with 5 cells becomes
    // an empty table, as does anything above a million. This must come before the sizes and cells
    // below reserve their storage.
    if (n > 1'000'000 || (n > 10'000 && c171 < n)) rows = cols = n = 0;

    table.rowHeights = sizes(header, 141, rows, 0.27);
    table.colWidths = sizes(header, 142, cols, 2.5);

    std::vector<brivok_doc::entity::TableCell> cells;
    cells.reserve(n);
    std::size_t at = 0;
    // Stops at n cells, so any surplus in the file is ignored.
    while (cells.size() < n && at < cell_area.size()) {
        // at is a group 171 (the cell area starts with one, and the search stops at the next).
        std::size_t end = at + 1;
        while (end < cell_area.size() && cell_area[end].code != 171) ++end;
        brivok_doc::entity::TableCell cell;
        const brivok_dxf::Tag* last1 = nullptr;
        const brivok_dxf::Tag *g173 = nullptr, *g175 = nullptr, *g176 = nullptr;
        for (std::size_t i = at + 1; i < end; ++i) {
            const brivok_dxf::Tag& t = cell_area[i];
            switch (t.code) {
            case 2:
            case 3: cell.text += dxf_read::text_view(t, buf); break;
            case 1: if (!last1) last1 = &t; break;
            case 173: if (!g173) g173 = &t; break;
            case 175: if (!g175) g175 = &t; break;
            case 176: if (!g176) g176 = &t; break;
            default: break;
            }
        }
        // Added after the loop because group 1 holds the end of the text, wherever it stands among
        // the pieces in 2 and 3.
        if (last1) cell.text += dxf_read::text_view(*last1, buf);
        // Decoded after joining: the writer escapes the whole text before cutting it, so an escape
        // may lie across two pieces.
        cell.text = brivok_dxf::caret_decoded(cell.text);
        // A merge is told by its first cell's span: files of releases before 2010 flag only the
        // cells it covers (173 is 0 on the first cell, whose 175 and 176 give the span), later
        // ones every cell of it.
        if (g175 && g176) {
            // 176 counts rows and 175 columns, and the pair is kept rows first: 175 = 3 with 176 =
            // 2 gives {2, 3}.
            const std::int64_t r = g176->i64(), c = g175->i64();
            // Tested before the casts below, which would otherwise cut a large or negative span
            // down to some other number. The 0 written for a covered cell fails here too, so such
            // a cell has no merge.
            const bool in_range = r > 0 && r <= 0xFFFFFFFFLL && c > 0 && c <= 0xFFFFFFFFLL;
            if (in_range && !(r == 1 && c == 1))
                cell.merged = std::pair{static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c)};
        }
        cells.push_back(std::move(cell));
        at = end;
    }
    // Fills in the cells the file lacks, so that the row ranges below stay inside the list.
    cells.resize(n);
    table.cells.resize(rows);
    // Cells are stored row by row: with 3 columns, row 1 takes the cells 3 to 5.
    for (std::size_t r = 0; r < rows; ++r)
        table.cells[r].assign(std::make_move_iterator(cells.begin() + static_cast<std::ptrdiff_t>(r * cols)),
                              std::make_move_iterator(cells.begin() + static_cast<std::ptrdiff_t>((r + 1) * cols)));

    // Title, header, text height and style from the application's table data when present.
    const Tags xd = dxf_read::xdata(tags, "BRIVOK");
    std::size_t k = 0;
    while (k < xd.size() && !(xd[k].code == gc::kXdataString && dxf_read::text_view(xd[k], buf) == "TABLE")) ++k;
    if (k < xd.size()) {
        std::vector<std::int64_t> flags;
        const brivok_dxf::Tag *height = nullptr, *style = nullptr;
        // The values are told apart by type and order: the first two integers are the title and
        // header flags, the first real the text height, the first string after the marker the
        // style. Later strings are passed over here.
        for (std::size_t i = k + 1; i < xd.size(); ++i) {
            const brivok_dxf::Tag& t = xd[i];
            if (t.code == gc::kXdataInt16 && flags.size() < 2) flags.push_back(t.i64());
            else if (t.code == gc::kXdataReal && !height) height = &t;
            else if (t.code == gc::kXdataString && !style) style = &t;
        }
        table.title = !flags.empty() && flags[0] != 0;
        table.header = flags.size() > 1 && flags[1] != 0;
        const double th = height ? height->f64() : 0.0;
        table.textHeight = th > 0.0 ? th : 0.18;
        table.style = style ? dxf_read::text_of(*style) : std::string("Standard");
    } else {
        table.title = false;
        // Without that data, a first cell merged over one row and the full width is taken as a
        // title, {1, 4} in a table of 4 columns. A single column cannot show this, since a span of
        // 1 by 1 is not kept as a merge.
        if (cols >= 2 && rows >= 1) {
            const auto& m = table.cells[0][0].merged;
            table.title = m && m->first == 1 && m->second == cols;
        }
        table.header = false;
        table.textHeight = 0.18;
        table.style = "Standard";
    }
    dxf_read::ext::table_xdata(tags, table);
    return table;
}

// The text of a cell in pieces of 250 characters: every piece but the last as 2, the last as 1.
void cell_text(dxf_write::W& w, std::string_view text) {
    // Cuts by characters and not bytes, so none is split. 600 characters give two pieces of 250 in
    // group 2 and the last 100 in group 1; exactly 250 go into group 1 alone.
    for (auto piece = brivok_base::utf8::first_chars(text, kPieceChars); piece.size() < text.size();
         piece = brivok_base::utf8::first_chars(text, kPieceChars)) {
        w.s(2, piece);
        text.remove_prefix(piece.size());
    }
    w.s(1, text);
}

void write_table(dxf_write::W& w, const brivok_doc::Drawing&, const brivok_doc::entity::Entity& e,
                 std::string_view owner, bool paper, const dxf_write::Ctx& ctx) {
    auto planned = ctx.table_blocks.find(e.handle.value());
    // Returns before the head is written, so a table without a planned block leaves no partial
    // record.
    if (planned == ctx.table_blocks.end()) return;
    const Table& t = *e.kind.get_if<brivok_doc::entity::EntityKind::Type::Table>();
    dxf_write::head(w, e, owner, paper);
    w.s(2, planned->second.first);
    write_fields(w, e, t, kTableFields);
    w.i(280, 0);
    w.s(342, dxf_write::Ctx::named(ctx.table_style_handles, t.style));
    w.s(343, planned->second.second);
    w.p(11, 1.0, 0.0, 0.0);
    w.i(90, 0);
    // Counts, sizes and cells below all use these two bounds; if they differed, a reader would
    // give cells to the wrong rows.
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
                // The cell lists may be shorter than the size lists. A missing cell is still
                // written, empty, to keep rows times columns cells in the record.
                const brivok_doc::entity::TableCell* cell =
                    r < t.cells.size() && c < t.cells[r].size() ? &t.cells[r][c] : nullptr;
                const bool hidden = r < covered.size() && c < covered[r].size() && covered[r][c];
                // A merge starts here if its span is neither zero in a direction nor 1 by 1.
                const bool origin = cell != nullptr && cell->merged && cell->merged->first != 0 &&
                                    cell->merged->second != 0 && (cell->merged->first != 1 || cell->merged->second != 1);
                w.i(171, 1);
                w.i(172, 0);
                w.i(173, hidden || origin ? 1 : 0);
                w.i(174, 0);
                // A covered cell gets 0 in both directions and an unmerged one 1. A span is held
                // to 32767, the largest signed 16-bit number.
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
                else cell_text(w, brivok_dxf::caret_escaped(cell->text));
            }
        }
    }
    // read_table relies on this order: title before header, and the style as the first string
    // after the marker, ahead of the chunks.
    w.s(gc::kXdataApp, "BRIVOK");
    w.s(gc::kXdataString, "TABLE");
    w.i(gc::kXdataInt16, t.title ? 1 : 0);
    w.i(gc::kXdataInt16, t.header ? 1 : 0);
    w.f(gc::kXdataReal, t.textHeight);
    w.s(gc::kXdataString, t.style);
    for (const std::string& chunk : dxf_write::ext::table_xdata(t)) w.s(gc::kXdataString, chunk);
}

}  // namespace

// Registered with write_with because the writer needs the context, which holds the planned blocks
// and the style handles.
extern const KindIo kTableIo{.type = Type::Table, .read = read_table, .write_with = write_table};

}  // namespace brivok_io::dxf_kinds

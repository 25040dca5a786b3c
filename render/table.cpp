/*
 * Turns a table into plain geometry and then draws that geometry. table_geometry() cuts a broken
 * table into one small table per part and lays out each with layout_impl(), which settles merges
 * first: uncovered cells become anchors, anchors claim cells in an owner grid, and borders come
 * from comparing the owners on both sides of a grid line. Fills and texts are taken from the
 * anchors. draw() sends the result to the Builder, fills before lines before texts, so that later
 * pieces lie over earlier ones.
 */
#include "render/table.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/table.hpp"
#include "doc/tables/name.hpp"
#include "fonts/place.hpp"
#include "render/builder.hpp"
#include "render/context.hpp"
#include "render/text_draw.hpp"

namespace brivok_render::table {

namespace be = brivok_doc::entity;
using brivok_color::Color;
using brivok_doc::tables::TableStyle;
using brivok_doc::tables::cellstyle::CellBorder;
using brivok_doc::tables::cellstyle::CellBorders;
using brivok_doc::tables::cellstyle::CellStyle;

namespace {

struct Grid {
    std::size_t rows = 0;
    std::size_t cols = 0;
};

Grid grid_of(const be::Table& t) {
    return {std::min(t.rowHeights.size(), kMaxCount), std::min(t.colWidths.size(), kMaxCount)};
}

// Widened to 64 bits before multiplying. The two caps alone still allow 10,000 x 10,000 =
// 100,000,000 cells, so callers test this before covered_grid() allocates per cell.
bool too_many(Grid g) { return static_cast<std::uint64_t>(g.rows) * g.cols > kMaxCells; }

// The merge span of the cell at (r, c), clipped to the grid; (1, 1) without a merge or a cell.
std::pair<std::size_t, std::size_t> span_of(const be::Table& t, Grid g, std::size_t r, std::size_t c) {
    // A stored span of 0 counts as 1. The position must lie inside the grid, or the subtractions
    // in the return wrap round. In a grid of 10 rows and 9 columns, a merge of (3, 4) at (8, 7) is
    // clipped to (2, 2).
    std::size_t sr = 1;
    std::size_t sc = 1;
    if (r < t.cells.size() && c < t.cells[r].size() && t.cells[r][c].merged) {
        const auto [mr, mc] = *t.cells[r][c].merged;
        sr = std::max<std::size_t>(mr, 1);
        sc = std::max<std::size_t>(mc, 1);
    }
    return {std::min(sr, g.rows - r), std::min(sc, g.cols - c)};
}

// Cells inside another cell's merge, row-major (grid not too large). A cell is covered when a
// merge rectangle other than one it starts holds it. Counting the rectangles over every cell
// with a difference grid costs the same however many merges overlap.
std::vector<std::uint8_t> covered_grid(const be::Table& t, Grid g) {
    // One extra row and column take the closing marks of rectangles that reach the grid's last row
    // or column, so the four updates below need no bounds test.
    const std::size_t w = g.cols + 1;
    std::vector<std::int32_t> count((g.rows + 1) * w, 0);
    std::vector<std::uint8_t> source(g.rows * g.cols, 0);
    for (std::size_t r = 0; r < g.rows && r < t.cells.size(); ++r) {
        // Stored rows may be shorter or longer than the grid is wide; only the common part is
        // read.
        const std::size_t n = std::min(t.cells[r].size(), g.cols);
        for (std::size_t c = 0; c < n; ++c) {
            if (!t.cells[r][c].merged) continue;
            const auto [sr, sc] = span_of(t, g, r, c);
            const std::size_t r1 = r + sr;
            const std::size_t c1 = c + sc;
            // Four corner marks stand for a whole rectangle until they are summed. A 2 x 2 merge
            // at (0, 0) puts +1 at (0, 0) and (2, 2) and -1 at (0, 2) and (2, 0); the sums are
            // then 1 in its four cells and 0 elsewhere.
            count[r * w + c] += 1;
            count[r * w + c1] -= 1;
            count[r1 * w + c] -= 1;
            count[r1 * w + c1] += 1;
            source[r * g.cols + c] = 1;
        }
    }
    std::vector<std::uint8_t> out(g.rows * g.cols, 0);
    for (std::size_t r = 0; r < g.rows; ++r) {
        for (std::size_t c = 0; c < g.cols; ++c) {
            // Summed in place, which relies on the row-major order: the left, upper and diagonal
            // neighbours already hold their final counts. The diagonal is subtracted because both
            // other sums contain it.
            std::int32_t& v = count[r * w + c];
            if (c > 0) v += count[r * w + c - 1];
            if (r > 0) v += count[(r - 1) * w + c];
            if (r > 0 && c > 0) v -= count[(r - 1) * w + c - 1];
            // A cell that starts a merge is counted once by its own rectangle, so it needs a
            // second one to be covered; any other cell needs just one.
            out[r * g.cols + c] = v > (source[r * g.cols + c] ? 1 : 0) ? 1 : 0;
        }
    }
    return out;
}

// An uncovered cell with its clipped span; style indexes the list of scaled styles built next to
// the anchors.
struct Anchor {
    std::uint32_t row, col, rows, cols;
    std::uint32_t style;
};

// Adds one piece of a grid line, lengthening the last line when the piece carries on from its end
// with the same look: (0, 0)-(2, 0) followed by (2, 0)-(5, 0) is stored as (0, 0)-(5, 0). Only the
// last line is compared, so callers must send the pieces of a grid line in order.
void add_line(TableGeom& geom, Vec2 from, Vec2 to, const CellBorder& border) {
    if (!border.visible) return;
    if (!geom.lines.empty()) {
        TableLine& last = geom.lines.back();
        const Vec2 pd = to - from;
        const Vec2 ld = last.to - last.from;
        // Exact equality of the end points works because neighbouring pieces are computed from the
        // same edge offset. The 1.0 in the tolerance keeps it above zero for pieces of no length.
        if (last.to == from && last.color == border.color && last.lineweight == border.lineweight &&
            std::fabs(pd.cross(ld)) <= (pd.len() * ld.len() + 1.0) * 1e-12) {
            last.to = to;
            return;
        }
    }
    geom.lines.push_back({from, to, border.color, border.lineweight});
}

// The border between the owners of two neighbouring cells (-1: none), or none.
const CellBorder* border_between(const std::vector<Anchor>& anchors, const std::vector<CellStyle>& styles,
                                 std::int32_t a, std::int32_t b, CellBorder CellBorders::*first_side,
                                 CellBorder CellBorders::*inside, CellBorder CellBorders::*last_side,
                                 CellBorder& mixed) {
    // Equal owners mean the line runs inside one merged cell, or between two cells without owner,
    // and nothing is drawn. The member pointers let the same rules serve horizontal lines (top,
    // insideH, bottom) and vertical ones (left, insideV, right).
    if (a == b) return nullptr;
    if (a < 0) return &(styles[anchors[b].style].borders.*first_side);
    if (b < 0) return &(styles[anchors[a].style].borders.*last_side);
    const std::uint32_t sa = anchors[a].style;
    const std::uint32_t sb = anchors[b].style;
    // Different cells of one style are parted by its inside border, so this test depends on equal
    // styles sharing one index.
    if (sa == sb) return &(styles[sa].borders.*inside);
    // Between two styles: the second's near border, shown only when both sides show theirs.
    mixed = styles[sb].borders.*first_side;
    mixed.visible = (styles[sa].borders.*last_side).visible && mixed.visible;
    // Points at the caller's scratch border, so the result must be used before the next call
    // overwrites it.
    return &mixed;
}

// Lays out one table in one piece. outline_only is set by table_geometry() when the parts together
// exceed the cell limit, though this part alone might not.
TableGeom layout_impl(const brivok_doc::Drawing& drawing, const be::Table& t, bool outline_only) {
    TableGeom geom;
    const Grid g = grid_of(t);
    if (g.rows == 0 || g.cols == 0) return geom;
    const TableStyle style = table_style_of(drawing, t);
    const std::vector<double> xs = edges(t.colWidths, g.cols);
    const std::vector<double> ys = edges(t.rowHeights, g.rows);
    const double ix = t.insert.x;
    const double iy = t.insert.y;
    auto at = [&](double x, double y) { return Vec2(ix + x, iy - y); };

    if (outline_only || too_many(g)) {
        // ByBlock for both colour and lineweight makes draw() fall back to the entity's own ink
        // and width.
        const CellBorder outline{true, Color::by_block(), brivok_doc::entity::Lineweight::by_block()};
        const double w = xs[g.cols];
        const double h = ys[g.rows];
        const Vec2 corners[5] = {at(0, 0), at(w, 0), at(w, h), at(0, h), at(0, 0)};
        for (int i = 0; i < 4; ++i) geom.lines.push_back({corners[i], corners[i + 1], outline.color, outline.lineweight});
        return geom;
    }

    // Scale from the style's text height to the table's own: 0.36 against 0.18 gives 2, which
    // doubles text heights and margins alike. A zero, negative or non-finite quotient leaves the
    // style's sizes as they are.
    const double k = [&] {
        const double f = t.textHeight / style.textHeight;
        return std::isfinite(f) && f > 0 ? f : 1.0;
    }();

    // Anchors, their cached styles and the owner of every cell (the first anchor holding it).
    const std::vector<std::uint8_t> covered = covered_grid(t, g);
    std::vector<Anchor> anchors;
    std::vector<CellStyle> styles;
    std::unordered_map<std::string, std::uint32_t> style_index;
    // Index into anchors, or -1. A cell inside the grid can keep -1: if (0, 0) merges over (0, 1)
    // and (0, 1) merges over (0, 2), then (0, 1) is covered and starts no anchor, leaving (0, 2)
    // unclaimed. Borders treat such a cell like the outside of the table.
    std::vector<std::int32_t> owner(g.rows * g.cols, -1);
    // Per row, the next cell without an owner at or after a column (g.cols: none): each cell is
    // given its owner once, however the anchors' rectangles overlap.
    std::vector<std::uint32_t> next_free(g.rows * (g.cols + 1));
    for (std::size_t r = 0; r < g.rows; ++r) {
        // A column pointing at itself is free. The extra entry at g.cols is not claimed by any
        // anchor, so a search ends there at the latest.
        for (std::size_t c = 0; c <= g.cols; ++c) next_free[r * (g.cols + 1) + c] = static_cast<std::uint32_t>(c);
    }
    auto find_free = [&](std::size_t r, std::uint32_t c) {
        std::uint32_t* row = &next_free[r * (g.cols + 1)];
        while (row[c] != c) {
            // Shortens the chain while walking it, so long claimed runs are not stepped through
            // cell by cell again.
            row[c] = row[row[c]];
            c = row[c];
        }
        return c;
    };

    // Row-major order decides ties: where rectangles overlap, the anchor met first keeps the cell.
    for (std::size_t r = 0; r < g.rows; ++r) {
        for (std::size_t c = 0; c < g.cols; ++c) {
            if (covered[r * g.cols + c]) continue;
            const auto [sr, sc] = span_of(t, g, r, c);
            // Lower case, so that names differing only in ASCII case share one entry. This matters
            // beyond speed: border_between() takes equal indexes to mean the inside border
            // applies.
            std::string key = brivok_base::ascii::lower(t.cell_style_name(r, c));
            auto [it, added] = style_index.try_emplace(std::move(key), static_cast<std::uint32_t>(styles.size()));
            if (added) {
                CellStyle cs = style.cell_style(t.cell_style_name(r, c));
                // Scaled only when the style is first added; doing it per cell would multiply the
                // sizes again and again.
                cs.textHeight *= k;
                cs.marginH *= k;
                cs.marginV *= k;
                styles.push_back(std::move(cs));
            }
            const auto index = static_cast<std::int32_t>(anchors.size());
            anchors.push_back({static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c),
                               static_cast<std::uint32_t>(sr), static_cast<std::uint32_t>(sc), it->second});
            // At most g.cols, since span_of() clipped the span, so the loop below stops before the
            // end marker.
            const auto end = static_cast<std::uint32_t>(c + sc);
            for (std::size_t rr = r; rr < r + sr; ++rr) {
                for (std::uint32_t cc = find_free(rr, static_cast<std::uint32_t>(c)); cc < end;
                     cc = find_free(rr, cc + 1)) {
                    owner[rr * g.cols + cc] = index;
                    // Links the claimed cell to its right neighbour, so later searches in this row
                    // jump past it.
                    next_free[rr * (g.cols + 1) + cc] = cc + 1;
                }
            }
        }
    }

    for (const Anchor& a : anchors) {
        const CellStyle& cs = styles[a.style];
        if (!cs.fill) continue;
        // Offsets are taken over the whole span: an anchor at column 1 spanning 2 runs from xs[1]
        // to xs[3]. Rows grow downwards, so y1 is the lower edge and the corner list starts with
        // it.
        const double x0 = xs[a.col], x1 = xs[a.col + a.cols], y0 = ys[a.row], y1 = ys[a.row + a.rows];
        geom.fills.push_back({{at(x0, y1), at(x1, y1), at(x1, y0), at(x0, y0)}, *cs.fill});
    }

    CellBorder mixed;
    // There is one more grid line than there are rows; the first has no cell above and the last
    // none below, which shows as -1. Going left to right lets add_line() join the pieces.
    for (std::size_t gl = 0; gl <= g.rows; ++gl) {
        for (std::size_t c = 0; c < g.cols; ++c) {
            const std::int32_t above = gl > 0 ? owner[(gl - 1) * g.cols + c] : -1;
            const std::int32_t below = gl < g.rows ? owner[gl * g.cols + c] : -1;
            const CellBorder* border = border_between(anchors, styles, above, below, &CellBorders::top,
                                                      &CellBorders::insideH, &CellBorders::bottom, mixed);
            if (border) add_line(geom, at(xs[c], ys[gl]), at(xs[c + 1], ys[gl]), *border);
        }
    }
    // The same for vertical lines, each walked from top to bottom so that its pieces follow on.
    for (std::size_t gl = 0; gl <= g.cols; ++gl) {
        for (std::size_t r = 0; r < g.rows; ++r) {
            const std::int32_t left = gl > 0 ? owner[r * g.cols + gl - 1] : -1;
            const std::int32_t right = gl < g.cols ? owner[r * g.cols + gl] : -1;
            const CellBorder* border = border_between(anchors, styles, left, right, &CellBorders::left,
                                                      &CellBorders::insideV, &CellBorders::right, mixed);
            if (border) add_line(geom, at(xs[gl], ys[r]), at(xs[gl], ys[r + 1]), *border);
        }
    }

    for (const Anchor& a : anchors) {
        // An anchor may stand for a grid position with no stored cell: it still gets fill and
        // borders, but has no text.
        if (a.row >= t.cells.size() || a.col >= t.cells[a.row].size()) continue;
        const be::TableCell& cell = t.cells[a.row][a.col];
        if (cell.text.empty()) continue;
        const CellStyle& cs = styles[a.style];
        const double x0 = xs[a.col], x1 = xs[a.col + a.cols], y0 = ys[a.row], y1 = ys[a.row + a.rows];
        const std::uint8_t align = std::clamp<std::uint8_t>(cs.align, 1, 9);
        // Splits alignments 1 to 9 into column and row: 8 gives h = 1 and v = 2, bottom centre.
        const int h = (align - 1) % 3;
        const int v = (align - 1) / 3;
        // Margins push the text in from the edge it is aligned to; centred text ignores them. With
        // edges 0 and 10 and a margin of 0.5, x is 0.5, 5 or 9.5.
        const double x = h == 0 ? x0 + cs.marginH : h == 1 ? (x0 + x1) / 2 : x1 - cs.marginH;
        const double y = v == 0 ? y0 + cs.marginV : v == 1 ? (y0 + y1) / 2 : y1 - cs.marginV;
        geom.texts.push_back({cs.textStyle, cell.text, a.row, a.col, at(x, y), cs.textHeight, cs.textColor, align});
    }
    return geom;
}

// The table of one part of a broken table: its rows, at the part's origin, merges cut where its
// rows stop following each other in the whole table.
be::Table part_table(const be::Table& t, const be::TablePart& part) {
    be::Table p;
    const std::size_t cols = std::min(t.colWidths.size(), kMaxCount);
    p.colWidths.assign(t.colWidths.begin(), t.colWidths.begin() + static_cast<std::ptrdiff_t>(cols));
    p.rowHeights.reserve(part.rows.size());
    p.cells.reserve(part.rows.size());
    p.rowStyles.reserve(part.rows.size());
    for (std::size_t i = 0; i < part.rows.size(); ++i) {
        const std::size_t r = part.rows[i];
        // A part may name a row the table has no height for; it stays in place with height 0, so
        // indexes in the part still match part.rows.
        p.rowHeights.push_back(r < t.rowHeights.size() ? t.rowHeights[r] : 0.0);
        // Looked up by the row number in the whole table, because row 0 of a part need not be row
        // 0 of the table.
        p.rowStyles.emplace_back(t.row_style(r));
        std::vector<be::TableCell>& row = p.cells.emplace_back();
        if (r < t.cells.size()) {
            const auto& src = t.cells[r];
            row.assign(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(std::min(src.size(), cols)));
        }
        row.resize(cols);
        for (be::TableCell& cell : row) {
            if (!cell.merged) continue;
            const std::size_t want = std::max<std::size_t>(cell.merged->first, 1);
            // Counts how many rows of the merge really follow each other here. For part rows 0, 4,
            // 5, 9 and a merge of 3 rows starting at row 4, row 5 follows but 9 is not 6, so the
            // merge is cut to 2 rows.
            std::size_t run = 1;
            while (run < want && i + run < part.rows.size() && part.rows[i + run] == r + run) ++run;
            cell.merged->first = static_cast<std::uint32_t>(run);
            // A merge cut down to a single cell is dropped, leaving an ordinary cell.
            if (cell.merged->first < 2 && cell.merged->second < 2) cell.merged.reset();
        }
    }
    p.style = t.style;
    p.insert = {part.origin.x, part.origin.y, t.insert.z};
    p.textHeight = t.textHeight;
    // The row styles copied above already say what each row is, so the part carries no title or
    // header flags of its own.
    p.title = false;
    p.header = false;
    return p;
}

// Width in millimetres: a lineweight of 25 hundredths gives 0.25. With lineweights switched off
// every line gets 0, explicit ones included.
float line_width(const Builder& b, brivok_doc::entity::Lineweight lw, float entity_width) {
    if (!b.options().lineweights) return 0.0f;
    using Kind = brivok_doc::entity::Lineweight::Kind;
    switch (lw.kind()) {
        case Kind::Mm100: return static_cast<float>(lw.width() / 100.0);
        case Kind::Default: return b.vars().lwdefault_mm;
        default: return entity_width;
    }
}

Ink ink_of(Color c, Ink entity) {
    if (c.kind() == Color::Kind::ByLayer || c.kind() == Color::Kind::ByBlock) return entity;
    return brivok_render::ink(c, c, c);
}

}  // namespace

// The views point into the given text, which must outlive them. There is at least one line even
// for empty text, and a final line break adds an empty one: "a", CR LF, "b", CR gives "a", "b" and
// "".
std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        out.push_back(text.substr(start, i - start));
        // Steps over the line feed of a pair, which would otherwise end a second, empty line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    out.push_back(text.substr(start));
    return out;
}

TableStyle table_style_of(const brivok_doc::Drawing& drawing, const be::Table& t) {
    const TableStyle* s = brivok_doc::tables::find_named(drawing.table_styles, t.style);
    return s ? *s : TableStyle{};
}

std::vector<std::vector<bool>> table_covered(const be::Table& t) {
    const Grid g = grid_of(t);
    std::vector<std::vector<bool>> out(g.rows);
    if (too_many(g)) return out;
    const std::vector<std::uint8_t> covered = covered_grid(t, g);
    for (std::size_t r = 0; r < g.rows; ++r) {
        out[r].resize(g.cols);
        for (std::size_t c = 0; c < g.cols; ++c) out[r][c] = covered[r * g.cols + c] != 0;
    }
    return out;
}

std::vector<double> edges(const std::vector<double>& sizes, std::size_t count) {
    std::vector<double> out(count + 1, 0.0);
    for (std::size_t i = 0; i < count; ++i) {
        // A size that is missing or not finite repeats the previous offset, so one bad entry does
        // not spoil those after it: 2, NaN, 3 gives 0, 2, 2, 5.
        const double s = i < sizes.size() && std::isfinite(sizes[i]) ? sizes[i] : 0.0;
        out[i + 1] = out[i] + s;
    }
    return out;
}

TableGeom layout(const brivok_doc::Drawing& drawing, const be::Table& t) { return layout_impl(drawing, t, false); }

TableGeom table_geometry(const brivok_doc::Drawing& drawing, const be::Table& t) {
    const std::vector<be::TablePart> parts = t.parts();
    if (parts.size() <= 1) return layout(drawing, t);

    // The cell limit holds for the whole table, not part by part: repeated rows count each time.
    const std::uint64_t cols = std::min(t.colWidths.size(), kMaxCount);
    std::uint64_t cells = 0;
    for (const be::TablePart& part : parts) cells += std::min(part.rows.size(), kMaxCount) * cols;
    // Three parts of 4,000 rows by 100 columns make 1,200,000 cells, so each part gives only its
    // outline, although 400,000 cells alone would be laid out in full.
    const bool outline_only = cells > kMaxCells;

    TableGeom out;
    for (const be::TablePart& part : parts) {
        const be::Table p = part_table(t, part);
        TableGeom g = layout_impl(drawing, p, outline_only);
        // layout_impl() numbers rows within the part; this maps them back before the parts are put
        // together.
        for (TableText& text : g.texts) text.row = static_cast<std::uint32_t>(part.rows[text.row]);
        out.fills.insert(out.fills.end(), g.fills.begin(), g.fills.end());
        out.lines.insert(out.lines.end(), g.lines.begin(), g.lines.end());
        out.texts.insert(out.texts.end(), std::make_move_iterator(g.texts.begin()),
                         std::make_move_iterator(g.texts.end()));
    }
    return out;
}

void draw(Builder& b, const Ctx& ctx, const be::Table& t, Ink ink, float width) {
    if (!ctx.drawing) return;
    const TableGeom geom = table_geometry(*ctx.drawing, t);
    if (b.options().fill) {
        for (const TableFill& f : geom.fills) {
            // Two triangles sharing the diagonal from corner 0 to corner 2.
            const Vec2 tris[6] = {f.corners[0], f.corners[1], f.corners[2], f.corners[0], f.corners[2], f.corners[3]};
            b.tris(ctx, ink_of(f.color, ink), tris);
        }
    }
    for (const TableLine& l : geom.lines) {
        const Vec2 pts[2] = {l.from, l.to};
        b.polyline(ctx, ink_of(l.color, ink), line_width(b, l.lineweight, width), pts);
    }
    if (!b.options().text || geom.texts.empty()) return;

    // Text styles and their fonts once per table, not once per cell.
    struct Font {
        brivok_doc::tables::TextStyle style;
        brivok_fonts::TextFont font;
    };
    // Keyed by the style name as written; the entry keeps style and font together for later texts
    // of the same name.
    std::unordered_map<std::string, Font> fonts;
    for (const TableText& text : geom.texts) {
        auto it = fonts.find(text.style);
        if (it == fonts.end()) {
            brivok_doc::tables::TextStyle ts = text_style(*ctx.drawing, text.style);
            brivok_fonts::TextFont font = brivok_fonts::TextFont::resolve(ts.font);
            it = fonts.emplace(text.style, Font{std::move(ts), std::move(font)}).first;
        }
        const std::uint8_t a = std::clamp<std::uint8_t>(text.attach, 1, 9);
        brivok_fonts::TextPlacement p;
        p.height = text.height;
        p.width_factor = it->second.style.widthFactor;
        p.oblique = it->second.style.oblique;
        p.valign = a <= 3 ? brivok_fonts::TextVAlign::Top
                          : a <= 6 ? brivok_fonts::TextVAlign::Middle : brivok_fonts::TextVAlign::Bottom;
        const int h = (a - 1) % 3;
        // Only the centre point 5 takes Middle; 2 and 8, also in the middle column, take Center.
        p.halign = a == 5 ? brivok_fonts::TextHAlign::Middle
                          : h == 0 ? brivok_fonts::TextHAlign::Left
                                   : h == 1 ? brivok_fonts::TextHAlign::Center : brivok_fonts::TextHAlign::Right;
        // Lines of a text stand one below the other at the pitch of multi-line text, the block
        // aligned as one line is: placed as a single line their characters ran together.
        const std::vector<std::string_view> lines = text_lines(text.text);
        // The fallback of 1 only spaces the lines; the placement keeps the stored height.
        const double size = std::isfinite(text.height) && text.height > 0.0 ? text.height : 1.0;
        const double pitch = size * 5.0 / 3.0;
        const double spread = static_cast<double>(lines.size() - 1) * pitch;
        // Height of the first line above the alignment point. Three lines of height 0.3 have pitch
        // 0.5 and spread 1: top alignment puts them at 0, -0.5, -1, middle at 0.5, 0, -0.5, and
        // bottom at 1, 0.5, 0.
        const double first = a <= 3 ? 0.0 : a <= 6 ? spread / 2.0 : spread;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Nothing to place, but the gap remains because positions are counted from i.
            if (lines[i].empty()) continue;
            const Vec2 at{text.pos.x, text.pos.y + first - static_cast<double>(i) * pitch};
            p.align_point = at;
            p.insert = at;
            b.shaped(ctx, ink_of(text.color, ink), width, brivok_fonts::place(it->second.font, lines[i], p));
        }
    }
}

}  // namespace brivok_render::table

// Tables: a table entity laid out into cell fills, grid lines (with the colours and lineweights of
// the cell styles' borders) and placed cell texts, and drawn from that geometry. The DXF writer
// and the table commands use the layout, the covered-cell grid and the style lookup directly.
//
// Table coordinates: column offsets grow to the right of the insertion point and row offsets
// downwards; the point at offsets (x, y) lies at (insert.x + x, insert.y − y).
//
// Work is bounded for any input: at most 10,000 columns and 10,000 rows are laid out, a table of
// more than 1,000,000 cells (all its parts together) gives only its outline, and marking merged
// cells and their owners costs time in proportion to the cells, however the merges overlap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "color/color.hpp"
#include "doc/drawing_fwd.hpp"
#include "doc/entity/lineweight.hpp"
#include "doc/table_style.hpp"
#include "render/display_list.hpp"

namespace brivok_doc::entity {
struct Table;
}

namespace brivok_render {

class Builder;
struct Ctx;

namespace table {

inline constexpr std::size_t kMaxCount = 10'000;        // columns, and rows, laid out
inline constexpr std::uint64_t kMaxCells = 1'000'000;   // more: the outline only

struct TableFill {
    Vec2 corners[4];  // bottom-left, bottom-right, top-right, top-left
    brivok_color::Color color;

    friend bool operator==(const TableFill&, const TableFill&) = default;
};

struct TableLine {
    Vec2 from;
    Vec2 to;
    brivok_color::Color color;
    brivok_doc::entity::Lineweight lineweight;

    friend bool operator==(const TableLine&, const TableLine&) = default;
};

struct TableText {
    std::string style;  // text style name
    std::string text;   // as stored
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    Vec2 pos;           // the alignment point
    double height = 0.0;
    brivok_color::Color color;
    std::uint8_t attach = 1;  // 1 top left ... 9 bottom right

    friend bool operator==(const TableText&, const TableText&) = default;
};

struct TableGeom {
    std::vector<TableFill> fills;  // anchor order
    std::vector<TableLine> lines;  // horizontal pieces first, then vertical; joined where they continue
    std::vector<TableText> texts;  // anchor order
};

// A copy of the drawing's table style of the table's style name (ASCII case ignored, first match),
// else "Standard" with text height 0.18, margin 0.06, title and header on and no cell styles.
brivok_doc::tables::TableStyle table_style_of(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Table& t);

// One list per laid-out row of one flag per laid-out column: true for a cell inside another
// cell's merge. A grid of more than 1,000,000 cells gives its rows as empty lists.
std::vector<std::vector<bool>> table_covered(const brivok_doc::entity::Table& t);

// The lines of a cell text: a line feed, a carriage return and line feed, or a lone carriage
// return ends one (a data link brings such texts from quoted fields).
std::vector<std::string_view> text_lines(std::string_view text);

// The count + 1 running offsets of the first count sizes (a size that is not finite counts 0).
std::vector<double> edges(const std::vector<double>& sizes, std::size_t count);

// The table laid out as one piece, at its insertion point.
TableGeom layout(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Table& t);

// The whole table: every part of a broken table at its own origin, texts numbered by the rows of
// the whole table.
TableGeom table_geometry(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Table& t);

// Appends the table: fills (fill switch on), lines, then texts (text switch on). ByLayer and
// ByBlock colours and lineweights take the entity's ink and width.
void draw(Builder& b, const Ctx& ctx, const brivok_doc::entity::Table& t, Ink ink, float width);

}  // namespace table
}  // namespace brivok_render

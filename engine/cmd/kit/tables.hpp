// New tables as every family that makes one sees them (TABLE, data extraction, block counts):
// the table maker, the style a new table takes and the size limits, and the CSV field of a
// table's text form.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_doc::entity {
struct Table;
}
namespace brivok_doc::tables {
struct TableStyle;
}
namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit::tables {

using brivok_doc::entity::Table;
using brivok_doc::tables::TableStyle;

// A table made or edited has at most this many rows and columns.
inline constexpr std::size_t kMaxRows = 2000;
inline constexpr std::size_t kMaxCols = 200;

// The data rows a new table takes at most beside its title and header rows: the whole table
// stays within kMaxRows, so the table commands can still edit it.
constexpr std::size_t max_data_rows(bool title, bool header) {
    return kMaxRows - (title ? 1 : 0) - (header ? 1 : 0);
}

// A new table at (x, y) in the style: max(1 without title and header else 0, min(rows,
// max_data_rows)) data rows, columns min(cols, 200) (0 gives 1), rows `row_height` high (default 5t/3 + 2m of
// the style's text height t and margin m) and columns `col_width` wide (default 2.5 for
// the default style's text height of 0.18, in proportion to t for other styles). A title
// (also an empty one) makes a first row (1.4 × 5t/3 + 2m high) whose first cell holds it, merged
// across the table; a header makes the next row with the first header texts; data rows take
// the first texts of the given rows. Surplus texts are dropped. Never fails.
Table make_table(const TableStyle& style, double x, double y, std::size_t rows, std::size_t cols,
                 std::optional<double> row_height, std::optional<double> col_width, std::optional<std::string> title,
                 std::optional<std::vector<std::string>> header, const std::vector<std::vector<std::string>>& cells);

// Grows every row that is shorter than the text of a cell in it needs: its lines at the cell
// style's text height, a line pitch of 5/3 of it, and the vertical margins, all scaled as the
// table is drawn (by the table's text height over the style's). A merged cell's shortfall goes to
// its last row. Rows never shrink. New tables and every table edit take it.
void fit_rows(Table& table, const TableStyle& style);
// `update` for every table of the named table style (ASCII case ignored) in model space and the
// layouts, given the style (the default one when the drawing lacks it); only the tables it says
// it changed are written.
void update_tables_of(brivok_doc::Drawing& drawing, std::string_view style,
                      bool (*update)(Table& table, const TableStyle& style));
// fit_rows for every table of the named table style, as a change of that style's text height or
// margin needs; only tables that grow are written.
void fit_tables_of(brivok_doc::Drawing& drawing, std::string_view style);

// The table style a new table takes: CTABLESTYLE when it holds text (else "Standard"), ASCII
// case ignored, else the drawing's first table style; the plain "Standard" style without a
// document or without table styles.
TableStyle style_of(const Session& session);

// A field holding the separator, a CR, an LF or a double quote, in double quotes with inner
// quotes doubled; any other field as it is.
std::string csv_field(std::string_view field, char separator);

// The `cellStyle` object of TABLESTYLE's parameters, when there is one, defined in the named
// table style by CELLSTYLE's rule, which the table family provides as the program starts.
using CellStyleFn = std::expected<void, EngineError> (*)(brivok_doc::Drawing& drawing, std::string_view style,
                                                         const Json& params);
void set_tablestyle_cell_style(CellStyleFn fn);
std::expected<void, EngineError> tablestyle_cell_style(brivok_doc::Drawing& drawing, std::string_view style,
                                                       const Json& params);

}  // namespace brivok_engine::cmd::kit::tables

// The message texts of the table commands: parameter messages (wrapped in `cmd::bad` of the
// command id), echoed lines and prompts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::tables::msg {

// ---- TABLE ----
// "rows must be ≤ {rows} and columns 1..=200"
std::string table_limits(std::size_t rows);
// "Requires an integer between 1 and {max}."
std::string integer_between(std::size_t max);
inline constexpr std::string_view kColumnsPrompt = "Enter number of columns";
inline constexpr std::string_view kRowsPrompt = "Enter number of data rows";
inline constexpr std::string_view kInsertionPrompt = "Specify insertion point";

// ---- the edit frame and cell addressing ----
inline constexpr std::string_view kHandleRequired = "`handle` of a table is required";
inline constexpr std::string_view kNotATable = "object is not a table";
inline constexpr std::string_view kRowRequired = "`row` is required";
inline constexpr std::string_view kColRequired = "`col` is required";
// "cell ({row}, {col}) is outside the {rows}×{cols} table"
std::string outside(std::size_t row, std::size_t col, std::size_t rows, std::size_t cols);
// "the table has {rows} rows and {cols} columns; tables of more than 2000 rows or 200 columns
// can't be edited"
std::string too_large(std::size_t rows, std::size_t cols);

// ---- rows, columns and merged cells ----
inline constexpr std::string_view kTooManyRows = "too many rows";
inline constexpr std::string_view kTooManyCols = "too many columns";
inline constexpr std::string_view kNoSuchRow = "no such row (a table keeps at least one row)";
inline constexpr std::string_view kNoSuchCol = "no such column (a table keeps at least one column)";
inline constexpr std::string_view kMergeTwoCells = "merge at least two cells (`rows` / `cols`)";

// ---- TABLEDIT ----
inline constexpr std::string_view kPickCell = "Pick a table cell";
inline constexpr std::string_view kNoCellThere = "No table cell there.";
inline constexpr std::string_view kNoCellAtPoint = "no table cell at that point";
// "Enter text for cell {name} (=formula)"
std::string enter_cell_text(std::string_view cell);

// ---- TABLEEXPORT ----
inline constexpr std::string_view kSelectTable = "Select a table";
inline constexpr std::string_view kFileNamePrompt = "Enter file name";
inline constexpr std::string_view kNoTableThere = "No table there.";
inline constexpr std::string_view kNotATableEcho = "The object is not a table.";
// "unsupported separator {quoted} (\",\", \";\" or tab)"
std::string unsupported_separator(std::string_view quoted);
// "Table exported to {path}."
std::string exported_to(std::string_view path);

// ---- table.break ----
inline constexpr std::string_view kMaxPartHeightPrompt = "Enter maximum part height or";
inline constexpr std::string_view kPositiveOrOff = "Requires a positive number or Off.";
inline constexpr std::string_view kHeightsNonNegative = "`heights` must be non-negative numbers";
// "invalid {key}: {value as JSON}"
std::string invalid_value(std::string_view key, std::string_view json);
// "invalid direction {word} (right, left, down)"
std::string invalid_direction(std::string_view word);
// "Table in {n} part(s)."
std::string table_in_parts(std::size_t n);

// ---- table.cellstyle ----
inline constexpr std::string_view kCellStyleRequired = "`style` (cell style name) is required";
inline constexpr std::string_view kCellStyleName = "`style` must be a cell style name";
// "table style {style} has no cell style {name} (it has {names})"
std::string no_cell_style(std::string_view style, std::string_view name, std::string_view names);
// "row {row} is outside the table"
std::string row_outside(std::size_t row);
// "column {col} is outside the table"
std::string column_outside(std::size_t col);

// ---- tablestyle.cellstyle ----
inline constexpr std::string_view kNoSuchTableStyle = "no such table style";
inline constexpr std::string_view kCellStyleNameRequired = "`name` of the cell style is required";
inline constexpr std::string_view kTooManyCellStyles = "too many cell styles";
// "no cell style {name}"
std::string no_cell_style_named(std::string_view name);
// The values below are compact JSON: "invalid textColor {}", "invalid fill {}", "invalid align {}
// (TL, TC, TR, ML, MC, MR, BL, BC, BR)", "invalid border color {}", "invalid lineweight {}",
// "invalid precision {} (0..8)".
std::string invalid_text_color(std::string_view json);
std::string invalid_fill(std::string_view json);
std::string invalid_align(std::string_view json);
std::string invalid_border_color(std::string_view json);
std::string invalid_lineweight(std::string_view json);
std::string invalid_precision(std::string_view json);
// "unknown border {key}"
std::string unknown_border(std::string_view key);
// "invalid format {text} (general, decimal, percent, text)"
std::string invalid_format(std::string_view text);
// The typed menu.
// "Enter cell style name of table style {style}"
std::string cell_style_name_prompt(std::string_view style);
inline constexpr std::string_view kEnterOption = "Enter an option";
inline constexpr std::string_view kInvalidOption = "Invalid option keyword.";
inline constexpr std::string_view kRequiresNumber = "Requires a number.";
inline constexpr std::string_view kCellHeightPrompt = "Enter text height";
inline constexpr std::string_view kCellColorPrompt = "Enter text color (name, index or ByBlock)";
inline constexpr std::string_view kCellFillPrompt = "Enter fill color or None";
inline constexpr std::string_view kCellAlignPrompt = "Enter alignment [TL/TC/TR/ML/MC/MR/BL/BC/BR]";
inline constexpr std::string_view kCellMarginPrompt = "Enter cell margin";
inline constexpr std::string_view kCellBordersPrompt = "Show borders? [On/Off]";
inline constexpr std::string_view kCellFormatPrompt = "Enter data format [General/Decimal/Percent/Text]";
inline constexpr std::string_view kCellPrecisionPrompt = "Enter precision (0-8)";
inline constexpr std::string_view kCellTextStylePrompt = "Enter text style name";

// ---- data links ----
inline constexpr std::string_view kPathRequired = "`path` of a CSV file is required";
inline constexpr std::string_view kNoDataLink = "the table has no data link";
inline constexpr std::string_view kOffMachine = "a network share or device path is not read";
// "{n} data link(s) updated."
std::string links_updated(std::size_t n);

// ---- table.set ----
// "{code}: not a formula Brivok can evaluate: {formula}"
std::string not_a_formula(std::string_view code, std::string_view formula);

// ---- table.formula ----
inline constexpr std::string_view kRangeRequired = "`range` is required (no data cells above this one)";
inline constexpr std::string_view kCellRequired = "`cell` (e.g. \"A1\") is required";
inline constexpr std::string_view kExpressionRequired = "`expression` is required";
// "invalid cell {text}"
std::string invalid_cell(std::string_view text);
// "unknown function {name} (sum, average, count, min, max, cell, equation)"
std::string unknown_function(std::string_view name);

}  // namespace brivok_engine::cmd::tables::msg

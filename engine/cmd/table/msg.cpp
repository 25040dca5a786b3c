#include "engine/cmd/table/msg.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

#include "engine/cmd/table/table.hpp"

namespace brivok_engine::cmd::tables::msg {

namespace {
// A name, tag or other value the user gave, as messages show it.
std::string q(std::string_view s) { return brivok_base::quote::text(s); }
}  // namespace

std::string table_limits(std::size_t rows) {
    return fmt::format("rows must be \u2264 {} and columns 1..={}", rows, kMaxCols);
}

std::string integer_between(std::size_t max) { return fmt::format("Requires an integer between 1 and {}.", max); }

std::string outside(std::size_t row, std::size_t col, std::size_t rows, std::size_t cols) {
    return fmt::format("cell ({}, {}) is outside the {}\u00d7{} table", row, col, rows, cols);
}

std::string too_large(std::size_t rows, std::size_t cols) {
    return fmt::format(
        "the table has {} rows and {} columns; tables of more than {} rows or {} columns can't be edited", rows, cols,
        kMaxRows, kMaxCols);
}

std::string enter_cell_text(std::string_view cell) { return fmt::format("Enter text for cell {} (=formula)", q(cell)); }

std::string unsupported_separator(std::string_view quoted) {
    return fmt::format("unsupported separator {} (\",\", \";\" or tab)", q(quoted));
}

std::string exported_to(std::string_view path) {
    return fmt::format("Table exported to {}.", brivok_base::quote::path(path));
}

std::string invalid_value(std::string_view key, std::string_view json) {
    return fmt::format("invalid {}: {}", q(key), q(json));
}

std::string invalid_direction(std::string_view word) {
    return fmt::format("invalid direction {} (right, left, down)", q(word));
}

std::string table_in_parts(std::size_t n) { return fmt::format("Table in {} part(s).", n); }

std::string links_updated(std::size_t n) { return fmt::format("{} data link(s) updated.", n); }

std::string no_cell_style(std::string_view style, std::string_view name, std::string_view names) {
    return fmt::format("table style {} has no cell style {} (it has {})", q(style), q(name), names);
}

std::string no_cell_style_named(std::string_view name) { return fmt::format("no cell style {}", q(name)); }
std::string invalid_text_color(std::string_view json) { return fmt::format("invalid textColor {}", q(json)); }
std::string invalid_fill(std::string_view json) { return fmt::format("invalid fill {}", q(json)); }
std::string invalid_align(std::string_view json) {
    return fmt::format("invalid align {} (TL, TC, TR, ML, MC, MR, BL, BC, BR)", q(json));
}
std::string invalid_border_color(std::string_view json) { return fmt::format("invalid border color {}", q(json)); }
std::string invalid_lineweight(std::string_view json) { return fmt::format("invalid lineweight {}", q(json)); }
std::string invalid_precision(std::string_view json) { return fmt::format("invalid precision {} (0..8)", q(json)); }
std::string unknown_border(std::string_view key) { return fmt::format("unknown border {}", q(key)); }
std::string invalid_format(std::string_view text) {
    return fmt::format("invalid format {} (general, decimal, percent, text)", q(text));
}
std::string cell_style_name_prompt(std::string_view style) {
    return fmt::format("Enter cell style name of table style {}", q(style));
}

std::string row_outside(std::size_t row) { return fmt::format("row {} is outside the table", row); }

std::string column_outside(std::size_t col) { return fmt::format("column {} is outside the table", col); }

std::string not_a_formula(std::string_view code, std::string_view formula) {
    return fmt::format("{}: not a formula Brivok can evaluate: {}", code, q(formula));
}

std::string invalid_cell(std::string_view text) { return fmt::format("invalid cell {}", q(text)); }

std::string unknown_function(std::string_view name) {
    return fmt::format("unknown function {} (sum, average, count, min, max, cell, equation)", q(name));
}

}  // namespace brivok_engine::cmd::tables::msg

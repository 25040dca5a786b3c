#include "engine/cmd/kit/tables.hpp"

#include <algorithm>
#include <utility>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/table_style.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::kit::tables {

namespace ent = brivok_doc::entity;

namespace {

constexpr double kDefaultColWidth = 2.5;

std::vector<ent::TableCell> row_of(std::size_t cols, const std::vector<std::string>* texts) {
    std::vector<ent::TableCell> row(cols);
    if (texts != nullptr) {
        for (std::size_t c = 0; c < std::min(cols, texts->size()); ++c) row[c].text = (*texts)[c];
    }
    return row;
}

}  // namespace

Table make_table(const TableStyle& style, double x, double y, std::size_t rows, std::size_t cols,
                 std::optional<double> row_height, std::optional<double> col_width, std::optional<std::string> title,
                 std::optional<std::vector<std::string>> header, const std::vector<std::vector<std::string>>& cells) {
    const std::size_t at_least = !title && !header ? 1 : 0;
    const std::size_t most = max_data_rows(title.has_value(), header.has_value());
    const std::size_t data_rows = std::max(at_least, std::min(rows, most));
    const std::size_t c = cols == 0 ? 1 : std::min(cols, kMaxCols);
    const double t = style.textHeight;
    const double m = style.margin;
    const double rh = row_height.value_or((5.0 * t) / 3.0 + 2.0 * m);
    const double cw = col_width.value_or(kDefaultColWidth);

    Table table;
    table.style = style.name;
    table.insert = {x, y, 0.0};
    table.textHeight = t;
    table.title = title.has_value();
    table.header = header.has_value();
    table.colWidths.assign(c, cw);
    if (title) {
        auto row = row_of(c, nullptr);
        row[0].text = std::move(*title);
        row[0].merged = std::pair{std::uint32_t{1}, static_cast<std::uint32_t>(c)};
        table.cells.push_back(std::move(row));
        table.rowHeights.push_back(t * 1.4 * 5.0 / 3.0 + 2.0 * m);
    }
    if (header) {
        table.cells.push_back(row_of(c, &*header));
        table.rowHeights.push_back(rh);
    }
    for (std::size_t i = 0; i < data_rows; ++i) {
        table.cells.push_back(row_of(c, i < cells.size() ? &cells[i] : nullptr));
        table.rowHeights.push_back(rh);
    }
    return table;
}

TableStyle style_of(const Session& session) {
    auto doc = session.doc();
    if (!doc || (*doc)->table_styles.empty()) return TableStyle{};
    const auto& styles = (*doc)->table_styles;
    const std::string wanted = (*doc)->header.str("CTABLESTYLE", "Standard");
    for (const TableStyle& s : styles) {
        if (brivok_base::ascii::iequals(s.name, wanted)) return s;
    }
    return styles.front();
}

std::string csv_field(std::string_view field, char separator) {
    if (field.find_first_of(std::string{separator, '\r', '\n', '"'}) == std::string_view::npos) {
        return std::string(field);
    }
    std::string out = "\"";
    for (char c : field) {
        out += c;
        if (c == '"') out += '"';
    }
    out += '"';
    return out;
}

namespace {

// A function-local slot: the table family sets it while the program starts.
CellStyleFn& cell_style_slot() {
    static CellStyleFn fn = nullptr;
    return fn;
}

}  // namespace

void set_tablestyle_cell_style(CellStyleFn fn) { cell_style_slot() = fn; }

std::expected<void, EngineError> tablestyle_cell_style(brivok_doc::Drawing& drawing, std::string_view style,
                                                       const Json& params) {
    if (cell_style_slot() == nullptr) {
        return std::unexpected(EngineError::internal("tablestyle", "cell styles are not available"));
    }
    return cell_style_slot()(drawing, style, params);
}

}  // namespace brivok_engine::cmd::kit::tables

#include "engine/cmd/kit/tables.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/table_style.hpp"
#include "doc/tables/name.hpp"
#include "engine/session.hpp"
#include "render/table.hpp"

namespace brivok_engine::cmd::kit::tables {

namespace ent = brivok_doc::entity;

namespace {

// The default style's column width and text height: a new column keeps that proportion to the
// text of its own style, so a metric table's 2.5 text gets a column as wide for it.
constexpr double kDefaultColWidth = 2.5;

double default_col_width(double text_height) {
    if (!std::isfinite(text_height) || text_height <= 0) return kDefaultColWidth;
    const double w = kDefaultColWidth * (text_height / TableStyle{}.textHeight);
    return std::isfinite(w) ? w : kDefaultColWidth;
}

std::vector<ent::TableCell> row_of(std::size_t cols, const std::vector<std::string>* texts) {
    std::vector<ent::TableCell> row(cols);
    if (texts != nullptr) {
        for (std::size_t c = 0; c < std::min(cols, texts->size()); ++c) row[c].text = (*texts)[c];
    }
    return row;
}

}  // namespace

void fit_rows(Table& table, const TableStyle& style) {
    const std::size_t rows = std::min(table.rowHeights.size(), table.cells.size());
    const std::size_t cols = table.colWidths.size();
    if (rows == 0 || cols == 0) return;
    const double k = [&] {
        const double f = table.textHeight / style.textHeight;
        return std::isfinite(f) && f > 0.0 ? f : 1.0;
    }();
    const auto covered = brivok_render::table::table_covered(table);
    // The height the text and margins of each cell style take, by its name in lower case.
    std::unordered_map<std::string, std::pair<double, double>> sizes;
    for (std::size_t r = 0; r < rows; ++r) {
        const auto& line = table.cells[r];
        for (std::size_t c = 0; c < std::min(cols, line.size()); ++c) {
            const ent::TableCell& cell = line[c];
            if (cell.text.empty() || (r < covered.size() && c < covered[r].size() && covered[r][c])) continue;
            const std::string_view name = table.cell_style_name(r, c);
            auto [it, added] = sizes.try_emplace(brivok_base::ascii::lower(name));
            if (added) {
                const auto cs = style.cell_style(name);
                it->second = {cs.textHeight * k, cs.marginV * k};
            }
            const auto [h, margin] = it->second;
            const double need =
                static_cast<double>(brivok_render::table::text_lines(cell.text).size() - 1) * h * 5.0 / 3.0 + h + 2.0 * margin;
            const std::size_t span = cell.merged ? std::clamp<std::size_t>(cell.merged->first, 1, rows - r) : 1;
            double have = 0.0;
            for (std::size_t i = r; i < r + span; ++i) have += std::isfinite(table.rowHeights[i]) ? table.rowHeights[i] : 0.0;
            if (std::isfinite(need) && need > have + 1e-9) table.rowHeights[r + span - 1] += need - have;
        }
    }
}

void update_tables_of(brivok_doc::Drawing& drawing, std::string_view style_name,
                      bool (*update)(Table& table, const TableStyle& style)) {
    const TableStyle* found = brivok_doc::tables::find_named(std::as_const(drawing.table_styles), style_name);
    const TableStyle style = found != nullptr ? *found : TableStyle{};
    std::vector<std::pair<brivok_doc::Handle, Table>> changed;
    auto gather = [&](const brivok_doc::store::EntityStore& store) {
        for (const auto& e : store) {
            const auto* t = e->kind.get_if<ent::EntityKind::Type::Table>();
            if (t == nullptr || !brivok_base::ascii::iequals(t->style, style_name)) continue;
            Table copy = *t;
            if (update(copy, style)) changed.emplace_back(e->handle, std::move(copy));
        }
    };
    gather(drawing.model);
    for (const auto& layout : drawing.layouts) gather(layout.entities);
    for (auto& [h, t] : changed) {
        (void)drawing.modify_entity(h, [&](ent::Entity& e) { e.kind = ent::EntityKind(std::move(t)); });
    }
}

void fit_tables_of(brivok_doc::Drawing& drawing, std::string_view style_name) {
    update_tables_of(drawing, style_name, [](Table& table, const TableStyle& style) {
        const std::vector<double> before = table.rowHeights;
        fit_rows(table, style);
        return table.rowHeights != before;
    });
}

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
    const double cw = col_width.value_or(default_col_width(t));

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
    fit_rows(table, style);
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

// TABLE: the table maker, the style a new table takes, the JSON face and the machine.
#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "doc/table_style.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/table/msg.hpp"
#include "engine/cmd/table/table.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::tables {

namespace ent = brivok_doc::entity;

namespace {

constexpr std::string_view kTableId = "table";
}  // namespace

std::optional<std::size_t> usize_param(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    if (v == nullptr) return std::nullopt;
    if (v->is_number_unsigned()) return static_cast<std::size_t>(v->get<std::uint64_t>());
    if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::size_t>(v->get<std::int64_t>());
    return std::nullopt;
}

std::expected<Json, EngineError> run_table(Session& session, const Json& params) {
    const auto at = point_req(kTableId, params, "at");
    if (!at) return std::unexpected(at.error());
    std::vector<std::vector<std::string>> cells;
    if (const Json* given = member(params, "cells"); given != nullptr && given->is_array()) {
        for (std::size_t i = 0; i < std::min(given->size(), kMaxRows); ++i) {
            const Json& row = (*given)[i];
            std::vector<std::string> texts;
            if (row.is_array()) {
                for (std::size_t j = 0; j < std::min(row.size(), kMaxCols); ++j) {
                    texts.push_back(row[j].is_string() ? row[j].get<std::string>() : row[j].dump());
                }
            }
            cells.push_back(std::move(texts));
        }
    }
    const std::size_t rows = usize_param(params, "rows").value_or(cells.empty() ? 1 : cells.size());
    std::size_t longest = 1;
    for (const auto& r : cells) longest = std::max(longest, r.size());
    const std::size_t cols = usize_param(params, "cols").value_or(longest);
    if (rows > kMaxRows || cols < 1 || cols > kMaxCols) return std::unexpected(bad(kTableId, msg::table_limits()));
    const auto row_height = size_param(kTableId, params, "rowHeight", false);
    if (!row_height) return std::unexpected(row_height.error());
    const auto col_width = size_param(kTableId, params, "colWidth", false);
    if (!col_width) return std::unexpected(col_width.error());
    std::optional<std::vector<std::string>> header;
    if (const Json* given = member(params, "header"); given != nullptr && given->is_array()) {
        header.emplace();
        for (const Json& h : *given) header->push_back(h.is_string() ? h.get<std::string>() : std::string());
    }
    const TableStyle style = style_of(session);
    Table t = make_table(style, at->x, at->y, rows, cols, *row_height, *col_width, str_param(params, "title"),
                         std::move(header), cells);
    auto h = session.add_entity(ent::EntityKind(std::move(t)));
    if (!h) return std::unexpected(h.error());
    return kit::added(*h);
}

// ---- the machine ----

MachineResult table_machine(Session& session) { return std::make_unique<TableM>(style_of(session)); }

TableM::TableM(TableStyle style) : style_(std::make_unique<TableStyle>(std::move(style))) {}

TableM::~TableM() = default;

Prompt TableM::prompt(const Session&) const {
    if (!cols_) return Prompt(std::string(msg::kColumnsPrompt), Accept{.number = true, .enter = true}).with_default("5");
    if (!rows_) return Prompt(std::string(msg::kRowsPrompt), Accept{.number = true, .enter = true}).with_default("1");
    return Prompt(std::string(msg::kInsertionPrompt), Accept{.point = true, .enter = true});
}

Table TableM::at(Vec2 p) const {
    std::optional<std::string> title;
    if (style_->title) title.emplace();
    std::optional<std::vector<std::string>> header;
    if (style_->header) header.emplace(*cols_);
    return make_table(*style_, p.x, p.y, *rows_, *cols_, std::nullopt, std::nullopt, std::move(title),
                      std::move(header), {});
}

StepResult TableM::input(Session& session, const Input& in) {
    if (!cols_ || !rows_) {
        const std::size_t max = !cols_ ? kMaxCols : kMaxRows;
        std::optional<std::size_t> count;
        if (in.is(Input::Kind::Enter)) {
            count = !cols_ ? 5 : 1;
        } else if (in.is(Input::Kind::Text)) {
            // The range test comes before rounding: 0.5 is refused, 2.5 gives 3.
            if (const auto v = units::parse_distance(in.str()); v && std::isfinite(*v) && *v >= 1.0 &&
                                                               *v <= static_cast<double>(max)) {
                count = static_cast<std::size_t>(std::round(*v));
            }
        }
        if (!count) {
            session.echo(msg::integer_between(max));
            return Step::Continue;
        }
        (!cols_ ? cols_ : rows_) = count;
        return Step::Continue;
    }
    if (in.is(Input::Kind::Point)) {
        auto h = session.add_entity(ent::EntityKind(at(in.where())));
        if (!h) return std::unexpected(h.error());
        return Step::Done;
    }
    if (in.is(Input::Kind::Enter)) return Step::Cancel;
    return Step::Continue;
}

void TableM::preview(const Session&, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    if (cols_ && rows_) out.emplace_back(at(cursor));
}

}  // namespace brivok_engine::cmd::tables

// TABLE: the table maker, the style a new table takes, the JSON face and the machine.
#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
// The cells and header take values of any type, written as their JSON text.
#include "doc/json.hpp"
#include "doc/table_style.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/table/msg.hpp"
#include "engine/cmd/table/table.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::tables {

namespace ent = brivok_doc::entity;

namespace {

constexpr kit::Param kTableParams[] = {
    kit::point("at").required(),
    // The row shows the counts required; without them the cells give them.
    kit::integer("rows", 0).defaulted(),
    kit::integer("cols", 0).defaulted(),
    kit::number("rowHeight").positive().must_be("positive"),
    kit::number("colWidth").positive().must_be("positive"),
    kit::value("cells"),
    kit::text("title"),
    kit::value("header"),
};

}  // namespace

namespace {

std::expected<kit::Answer, EngineError> run_table(Session& session, const kit::Params& p) {
    const auto at = p.point("at");
    if (!at) return std::unexpected(at.error());
    std::vector<std::vector<std::string>> cells;
    const auto given_cells = p.opt_value("cells");
    if (!given_cells) return std::unexpected(given_cells.error());
    if (const Json* given = *given_cells; given != nullptr && given->is_array()) {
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
    const auto given_rows = p.opt_integer("rows");
    if (!given_rows) return std::unexpected(given_rows.error());
    const auto rows = given_rows->has_value() ? static_cast<std::size_t>(**given_rows) : (cells.empty() ? 1 : cells.size());
    std::size_t longest = 1;
    for (const auto& r : cells) longest = std::max(longest, r.size());
    const auto given_cols = p.opt_integer("cols");
    if (!given_cols) return std::unexpected(given_cols.error());
    const auto cols = given_cols->has_value() ? static_cast<std::size_t>(**given_cols) : longest;
    // The title and header rows count against the table's row limit.
    const auto given_header = p.opt_value("header");
    const auto title = p.opt_text("title");
    const bool headed = given_header && *given_header != nullptr && (*given_header)->is_array();
    const std::size_t most = max_data_rows(title && title->has_value(), headed);
    if (rows > most || cols < 1 || cols > kMaxCols) return std::unexpected(p.bad(msg::table_limits(most)));
    const auto row_height = p.opt_number("rowHeight");
    if (!row_height) return std::unexpected(row_height.error());
    const auto col_width = p.opt_number("colWidth");
    if (!col_width) return std::unexpected(col_width.error());
    std::optional<std::vector<std::string>> header;
    if (!given_header) return std::unexpected(given_header.error());
    if (const Json* given = *given_header; given != nullptr && given->is_array()) {
        header.emplace();
        for (const Json& h : *given) header->push_back(h.is_string() ? h.get<std::string>() : std::string());
    }
    if (!title) return std::unexpected(title.error());
    const TableStyle style = style_of(session);
    Table t = make_table(style, at->x, at->y, rows, cols, *row_height, *col_width, *title, std::move(header), cells);
    auto h = session.add_entity(ent::EntityKind(std::move(t)));
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}

}  // namespace

// ---- the machine ----

namespace {

MachineResult table_machine(Session& session) { return std::make_unique<TableM>(style_of(session)); }

}  // namespace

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
        const std::size_t max = !cols_ ? kMaxCols : max_data_rows(style_->title, style_->header);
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

const kit::Register make_commands{
    kit::Command("table", "Table...", {.enabled = &has_doc, .undo = true})
        .menu({"Draw", "Table..."})
        .aliases({"tb"})
        .params(
            "{at: [x,y], rows (data rows), cols, rowHeight?, colWidth?, cells?: [[text]], title?: text, header?: "
            "[text]}")
        .machine(&table_machine)
        .schema(kTableParams)
        .run(&run_table),
};

}  // namespace brivok_engine::cmd::tables

// TABLESTYLE: create or change a table style, optionally with one of its cell styles, make it
// current, and list the table styles.
#include "base/json_sink.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "doc/table_style.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/kit/tables.hpp"
#include "engine/cmd/props/msg.hpp"
#include "engine/cmd/props/styles.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::props {

namespace {

using brivok_doc::tables::TableStyle;

// Sizes beyond those a cell style keeps would make tables no drawing can hold.
constexpr double kMaxSize = 1e9;

// Every table style in table order.
struct TableStylesRecord {
    const brivok_doc::Drawing* drawing;
};

void serialize(brivok_base::json::Sink& sink, const TableStylesRecord& r) {
    sink.begin_array();
    for (const TableStyle& s : r.drawing->table_styles) serialize(sink, s);
    sink.end_array();
}

// {current, styles}
kit::Answer table_styles_answer(const brivok_doc::Drawing& drawing) {
    kit::Answer a = kit::Answer::object();
    a.set("current", drawing.header.str("CTABLESTYLE", "Standard"));
    a.record("styles", TableStylesRecord{&drawing});
    return a;
}

// `cellStyle` is handed whole to the cell-style rule of the table family. Without a name (or
// with a blank one) the command only lists.
constexpr kit::Param kTableStyleParams[] = {
    kit::text("name").defaulted(),
    kit::number("textHeight").positive().must_be(msg::kTableTextHeightRule),
    kit::number("margin").zero_or_positive().must_be(msg::kTableMarginRule),
    kit::boolean("title"),
    kit::boolean("header"),
    kit::boolean("current"),
    kit::value("cellStyle")};

std::expected<kit::Answer, EngineError> run_tablestyle(Session& session, const kit::Params& p) {
    const auto given = p.opt_text("name");
    if (!given) return std::unexpected(given.error());
    const std::string name = *given ? std::string(brivok_base::unicode::trim(**given)) : std::string();
    if (name.empty()) {
        // Only the listing: the drawing is not taken for change.
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        return table_styles_answer(**doc);
    }
    // A name the drawing files could not keep is refused before anything changes.
    if (!valid_symbol_name(name)) return std::unexpected(p.bad(msg::kBadStyleName));
    const auto height = p.opt_number("textHeight");
    if (!height) return std::unexpected(height.error());
    if (*height && **height > kMaxSize) return std::unexpected(p.refuse("textHeight"));
    const auto margin = p.opt_number("margin");
    if (!margin) return std::unexpected(margin.error());
    if (*margin && **margin > kMaxSize) return std::unexpected(p.refuse("margin"));
    const auto title = p.opt_boolean("title");
    if (!title) return std::unexpected(title.error());
    const auto header = p.opt_boolean("header");
    if (!header) return std::unexpected(header.error());
    const auto current = p.opt_boolean("current");
    if (!current) return std::unexpected(current.error());
    const auto cell = p.opt_value("cellStyle");
    if (!cell) return std::unexpected(cell.error());

    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& drawing = **d;
    TableStyle* style = brivok_doc::tables::find_or_add_named(drawing.table_styles, name);
    if (*height) style->textHeight = **height;
    if (*margin) style->margin = **margin;
    style->title = title->value_or(style->title);
    style->header = header->value_or(style->header);
    // A refused cell style fails the command, which puts the drawing back: no style is added.
    if (*cell != nullptr) {
        if (auto r = kit::tables::tablestyle_cell_style(drawing, name, Json{{"cellStyle", **cell}}); !r) {
            return std::unexpected(r.error());
        }
    }
    // Its tables' rows take the new text height and margins.
    if (*height || *margin) kit::tables::fit_tables_of(drawing, name);
    if (current->value_or(true)) drawing.header.set_str("CTABLESTYLE", name);
    return table_styles_answer(drawing);
}

}  // namespace

const kit::Register table_style_commands{
    kit::Command("tablestyle", "Table Style...", {.enabled = &has_doc, .undo = true})
        .menu({"Format", "Table Style..."})
        .aliases({"ts"})
        .params(
            "{name, textHeight?, margin?, title?, header?, current?, cellStyle?: {name, …} (see "
            "tablestyle.cellstyle)} → styles")
        .machine(nullptr)
        .schema(kTableStyleParams)
        .run(&run_tablestyle),
};

}  // namespace brivok_engine::cmd::props

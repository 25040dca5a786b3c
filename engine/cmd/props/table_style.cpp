// TABLESTYLE: create or change a table style, optionally with one of its cell styles, make it
// current, and list the table styles.
#include <limits>

#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "doc/table_style.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/props/msg.hpp"
#include "engine/cmd/props/styles.hpp"
#include "engine/cmd/kit/tables.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::props {

namespace {

using brivok_doc::tables::TableStyle;

constexpr std::string_view kTableStyleId = "tablestyle";
constexpr double kMaxSize = 1e9;

// {current, styles: [every table style in table order]}
Json table_styles_json(const brivok_doc::Drawing& drawing) {
    Json styles = Json::array();
    for (const TableStyle& s : drawing.table_styles) styles.push_back(brivok_doc::json::to_value(s));
    return Json{{"current", drawing.header.str("CTABLESTYLE", "Standard")}, {"styles", std::move(styles)}};
}

}  // namespace

std::expected<Json, EngineError> run_tablestyle(Session& session, const Json& params) {
    const auto given = str_param(params, "name");
    const std::string name = given ? std::string(brivok_base::unicode::trim(*given)) : std::string();
    if (name.empty()) {
        // Only the listing: the drawing is not taken for change.
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        return table_styles_json(**doc);
    }
    // A name the drawing files could not keep is refused before anything changes.
    if (!valid_symbol_name(name)) return std::unexpected(bad(kTableStyleId, msg::kBadStyleName));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& drawing = **d;
    TableStyle* style = brivok_doc::tables::find_or_add_named(drawing.table_styles, name);
    // Sizes beyond those a cell style keeps would make tables no drawing can hold: ignored too.
    // A value that is no finite number reads as NaN and fails both tests.
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    if (const double h = f64_or(params, "textHeight", kNone); h > 0.0 && h <= kMaxSize) style->textHeight = h;
    if (const double m = f64_or(params, "margin", kNone); m >= 0.0 && m <= kMaxSize) style->margin = m;
    style->title = bool_or(params, "title", style->title);
    style->header = bool_or(params, "header", style->header);
    // A refused cell style fails the command, which puts the drawing back: no style is added.
    if (auto r = kit::tables::tablestyle_cell_style(drawing, name, params); !r) {
        return std::unexpected(r.error());
    }
    if (bool_or(params, "current", true)) drawing.header.set_str("CTABLESTYLE", name);
    return table_styles_json(drawing);
}

}  // namespace brivok_engine::cmd::props

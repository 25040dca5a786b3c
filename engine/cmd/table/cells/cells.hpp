// The cell module of the table commands: recalculation of a document's tables (REGEN and
// `table.recalc`), of every table of a table style, and the formula insertion command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"
#include "engine/json_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {
class Session;
}
namespace brivok_doc::entity {
struct Table;
class Lineweight;
}
namespace brivok_color {
class Color;
}

namespace brivok_engine::cmd::tables::cells {

// Recalculates the given tables (handles looked up in model space, then the layouts; others
// skipped), or without a list every table that holds a formula, model space first and then each
// layout in store order. Only tables whose texts change are written back, so a drawing whose
// tables are current stays the same value. The number of tables written.
std::expected<std::size_t, EngineError> recalc(Session& session, std::optional<std::vector<Handle>> handles);

// Recalculates every table of the named table style (ASCII case ignored) in place, with that
// style (the default style when the drawing has none of the name).
void recalc_tables_of(brivok_doc::Drawing& drawing, std::string_view style_name);


// ---- cell styles ----

// The colour a JSON value names: a colour object, a text Color::parse reads, or an index 1..255.
std::optional<brivok_color::Color> color_value(const Json& v);
// A lineweight: millimetres 0..2.11 (a number, or a text with an optional "mm") snapped to the
// nearest standard weight, the thinner on a tie; or the text ByLayer, ByBlock or Default.
std::optional<brivok_doc::entity::Lineweight> lineweight_value(const Json& v);
// An alignment code 1..9: the integer itself, or a code (TL .. BR) or words (top left, center ..)
// of which only the letters count.
std::optional<std::uint8_t> align_value(const Json& v);

// {style?, name, delete?, textStyle?, textHeight?, textColor?, fill?, align?, margin?, marginH?,
// marginV?, borders?, format?, precision?, merge?}: defines, changes or deletes a cell style of a
// table style (default the current one), all or nothing, then recalculates the tables of that
// style. Gives the name of the table style as stored.
std::expected<std::string, EngineError> define_cell_style(brivok_doc::Drawing& drawing, const Json& params);
// The `cellStyle` object of the params, when there is one, defined in the named table style
// (which the caller has stored); its answer dropped.
std::expected<void, EngineError> tablestyle_cell_style(brivok_doc::Drawing& drawing, std::string_view style,
                                                       const Json& params);
// The typed form: a cell style name, then a menu of its settings, each applied at once.
MachineResult cellstyle_machine(Session& session);


// ---- picking and editing a cell ----

// A cell of a table entity: its handle and 0-based row and column.
struct CellRef {
    Handle handle;
    std::size_t row = 0;
    std::size_t col = 0;
};

// The cell under the point in the session's space: the first table on show, in draw order, that has one.
std::optional<CellRef> cell_under(const Session& session, brivok_geom::Vec2 p);

// The first step of the machines that act on a whole table: the prompt "Select a table", and
// the table a point (through cell_under) or a selection (its first table) chooses; a miss is
// echoed, other input chooses nothing.
Prompt table_pick_prompt();
std::optional<Handle> pick_table(Session& session, const Input& in);


// ---- export ----

// The table's cells, one line ending in CR LF per row (at most 2000 rows and 200 columns): the
// texts as stored (a formula cell's last value), empty for cells a merged block covers, fields
// quoted where they hold the separator, a quote or a line break.
std::string table_csv(const brivok_doc::entity::Table& table, char separator);
// The drawing's file with the extension "csv", else "table.csv".
std::string default_path(const Session& session);

}  // namespace brivok_engine::cmd::tables::cells

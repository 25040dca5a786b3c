// The table module: TABLE and the table maker other commands build their tables with, the edit
// frame every command that changes an existing table runs its change through, cell addressing,
// and cell text. Its submodules are `formula` (the cell formula language and recalculation,
// formula/formula.hpp) and `cells` (recalculation of a document's tables and the formula
// commands, cells/cells.hpp).
//
// Rows and columns are 0-based over every row of a table, title and header rows included; cell
// names in formulas are column letters and 1-based row numbers (A1 is row 0, column 0). A merged
// block is stored on its top-left cell only, as (row span, column span).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/function_ref.hpp"
#include "engine/cmd/kit/tables.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/command.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_doc::entity {
struct Table;
struct TableCell;
}
namespace brivok_doc::tables {
struct TableStyle;
}

namespace brivok_engine {
class Session;
}
namespace brivok_engine::cmd::kit {
class Answer;
class Params;
}
namespace brivok_engine::cmd::tables::formula {
enum class Shift : std::uint8_t;
}

// The module's namespace is `tables`: `cmd::table` names the process command table.
namespace brivok_engine::cmd::tables {

using brivok_doc::entity::Table;
using brivok_doc::tables::TableStyle;

// The size limits, the table maker and the style a new table takes are the kit's
// (engine/cmd/kit/tables.hpp), shared with the families that make tables.
using kit::tables::kMaxCols;
using kit::tables::kMaxRows;
using kit::tables::make_table;
using kit::tables::max_data_rows;
using kit::tables::style_of;


// TABLE typed: columns, data rows, insertion point; title and header rows as the style has them.
class TableM final : public Interactive {
public:
    explicit TableM(TableStyle style);
    ~TableM() override;

    std::string name() const override { return "TABLE"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    void preview(const Session& session, Vec2 cursor, std::vector<brivok_doc::entity::EntityKind>& out) const override;

private:
    Table at(Vec2 p) const;

    std::optional<std::size_t> cols_;
    std::optional<std::size_t> rows_;
    std::unique_ptr<TableStyle> style_;
};

// ---- the edit frame ----

// The table entity of the handle (model space, then the layouts), else null.
const Table* table_of(const brivok_doc::Drawing& drawing, Handle h);

// A change to a table: nothing on success, else the message the command fails with.
using Change = brivok_base::FunctionRef<std::optional<std::string>(Table&)>;

// Runs a change on the table of the handle: copied and normalised to exactly as many cell rows as
// row heights and cells per row as column widths, changed, recalculated in its own table style and
// written back in one copy-on-write step. A table of more than 2000 rows or 200 columns is refused
// rather than cut. Every failure leaves the drawing untouched; refusals name the command `id`.
// Answers the handle.
std::expected<Handle, EngineError> edit(Session& session, Handle table, std::string_view id, Change change);

// The table a typed command is about, its schema declaring `kit::handles()`: the first object
// given (`handle`, or `handles`) when given, else the first table of the selection; its refusals
// name the command of the reader. A handle given but unusable never falls back on the selection.
std::expected<Handle, EngineError> target(const Session& session, const kit::Params& p);
// The objects given under `handle` or `handles` (none when neither is), a bad one refused in the
// command's name.
std::expected<std::optional<std::vector<Handle>>, EngineError> given_handles(const kit::Params& p);
// The edit frame on that table; answers {"handle"}.
std::expected<kit::Answer, EngineError> edit(Session& session, const kit::Params& p, Change change);

// `row` and `col` inside a table of `rows` × `cols`, else the message: declared as required
// integers of 0 or more with a bare refusal.
std::expected<std::pair<std::size_t, std::size_t>, std::string> cell_at(const kit::Params& p, std::size_t cols,
                                                                        std::size_t rows);

// A merged block: its anchor and its spans.
struct Block {
    std::size_t row = 0;
    std::size_t col = 0;
    std::size_t rows = 1;
    std::size_t cols = 1;
    bool contains(std::size_t r, std::size_t c) const { return row <= r && r < row + rows && col <= c && c < col + cols; }
    friend bool operator==(const Block&, const Block&) = default;
};

// The merged blocks in row-major order of their anchors (a span of 0 counts 1).
std::vector<Block> anchors(const Table& table);
// Replaces every merge by the blocks: each cut at the table's edge, a block that ends up one
// cell dropped, a later block on the same anchor replacing an earlier one.
void set_anchors(Table& table, const std::vector<Block>& blocks);

// ---- cell text ----

// A formula another command built (table.formula) stored in the cell of the table `p` names, as
// `table.set` stores it: its refusals of the formula and the cell name `table.set`.
std::expected<kit::Answer, EngineError> set_formula(Session& session, const kit::Params& p, std::size_t row,
                                                    std::size_t col, const std::string& formula);
// A typed text into the cell of the table as `table.set` stores it (a formula when it starts with
// "=" once trimmed), for TABLEDIT; its refusals name `table.set`.
std::expected<kit::Answer, EngineError> set_text(Session& session, Handle table, std::size_t row, std::size_t col,
                                                 const std::string& text);

// ---- rows and columns ----

// Each formula of the cells with its references moved after a row or column was inserted at or
// deleted from the index (texts are left to the recalculation).
void shift_formulas(std::vector<std::vector<brivok_doc::entity::TableCell>>& cells, formula::Shift kind,
                    std::size_t index);

// ---- the module ----

// Fills the registration points the module serves (REGEN's table recalculation).
void install();

}  // namespace brivok_engine::cmd::tables

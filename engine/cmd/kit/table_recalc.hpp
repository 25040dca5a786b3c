// The slots through which REGEN recalculates the formula cells of every table of the active
// drawing, and a command that gives a table another table style refreshes that table's formula
// texts: the table commands fill them at start-up, so that their callers need no table code.
#pragma once

#include <expected>

#include "engine/error.hpp"

namespace brivok_doc {
class Drawing;
}
namespace brivok_doc::entity {
struct Table;
}
namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

using RecalcFn = std::expected<void, EngineError> (*)(Session& session);
// The first installation wins.
void set_table_recalc(RecalcFn fn);
// The installed function; none before installation (an empty slot recalculates nothing).
RecalcFn table_recalc();

// Recalculates the formula cells of one table, in the formats of its table style in the drawing.
using TableFormulasFn = void (*)(const brivok_doc::Drawing& drawing, brivok_doc::entity::Table& table);
// The first installation wins.
void set_table_formulas(TableFormulasFn fn);
// The installed function; none before installation.
TableFormulasFn table_formulas();

}  // namespace brivok_engine::cmd::kit

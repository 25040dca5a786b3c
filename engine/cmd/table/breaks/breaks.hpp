// The break module of the table commands: splitting a table into parts (`table.break`,
// TABLEBREAK) and data links, tables filled from separated-value files (`datalink`,
// `datalinkupdate`).
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "engine/doc_fwd.hpp"

#include "engine/command.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine {
class Session;
}
namespace brivok_doc::entity {
struct Table;
}

namespace brivok_engine::cmd::tables::breaks {

// ---- data links ----

// Writes the records into the table from row `start` (at most its row count) down: the grid
// grows or shrinks to the records (at most 2000 rows, 200 columns), filled cells lose their
// formulas, merges of the rows above stay (cut to the table), a title above spans the new width.
void fill(brivok_doc::entity::Table& table, std::size_t start, const std::vector<std::vector<std::string>>& records);
// Reads the table's linked file again (a regular file of at most 8 MiB; a leading byte-order mark
// dropped) and refills the table; its row and column counts afterwards.
std::expected<std::pair<std::size_t, std::size_t>, EngineError> update(Session& session, Handle table);

}  // namespace brivok_engine::cmd::tables::breaks

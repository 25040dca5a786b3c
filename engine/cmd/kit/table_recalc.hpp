// The slot through which REGEN recalculates the formula cells of every table of the active
// drawing: the table commands fill it at start-up, so that regenerating needs no table code.
#pragma once

#include <expected>

#include "engine/error.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

using RecalcFn = std::expected<void, EngineError> (*)(Session& session);
// The first installation wins.
void set_table_recalc(RecalcFn fn);
// The installed function; none before installation (an empty slot recalculates nothing).
RecalcFn table_recalc();

}  // namespace brivok_engine::cmd::kit

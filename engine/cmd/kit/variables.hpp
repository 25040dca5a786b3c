// System variables set from typed values, for the commands that set them: the variable table
// (engine/sysvar.hpp) takes its values as JSON, which a command's source does without.
#pragma once

#include <expected>
#include <string_view>

#include "engine/error.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

// sysvars::set with [x, y].
std::expected<void, EngineError> set_variable(Session& session, std::string_view name, brivok_geom::Vec2 value);

}  // namespace brivok_engine::cmd::kit

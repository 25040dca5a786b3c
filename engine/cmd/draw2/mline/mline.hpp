// The multiline commands: MLINE, MLSTYLE and MLEDIT. Their rows follow the further drawing
// commands' own rows in the catalogue (draw2::specs appends them).
#pragma once

#include <string_view>
#include <vector>

#include "engine/command.hpp"
#include "engine/error.hpp"

namespace brivok_engine::cmd::draw2::mline {

// The 3 rows in table order: mline, mlstyle (no machine), mledit. Rows whose commands have not
// landed are refused with "not built yet".
std::vector<CommandSpec> specs();

// A plain-message refusal: `EngineError::message` with the text.
EngineError other(std::string_view text);

}  // namespace brivok_engine::cmd::draw2::mline

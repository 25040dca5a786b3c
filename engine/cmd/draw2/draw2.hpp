// The further drawing commands (registration position 9): the arc and circle variants, arc
// continuation, the ellipse variants, DIVIDE and MEASURE, revision clouds, wipeouts, 3D
// polylines, helices, control-vertex splines, centre marks and centre lines, followed by the
// multiline commands (engine/cmd/draw2/mline/mline.hpp).
#pragma once

#include <string_view>
#include <vector>

#include "engine/command.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::draw2 {

// The 28 rows of this module in table order (arc.sce ... centerline), then the 3 multiline
// rows. Rows whose commands have not landed are refused with "not built yet".
std::vector<CommandSpec> specs();

// The answer of a command that made one entity: {"handle": "1A2"}.
Json added(Handle handle);
// A plain-message refusal of an input or a parameter: `EngineError::message` with the text.
EngineError other(std::string_view text);

}  // namespace brivok_engine::cmd::draw2

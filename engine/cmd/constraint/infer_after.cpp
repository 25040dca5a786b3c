// Inference after a drawing command: constraints that tie the objects the command placed to
// their neighbours, when the drawing's inference setting is on.
#include "doc/drawing.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::constraints {

void infer_after(Session&, const hooks::DrawingPtr&) {}

}  // namespace brivok_engine::cmd::constraints

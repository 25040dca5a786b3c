/*
 * Turns the draw commands' locked-layer text into an EngineError for callers here.
 */
#include "engine/cmd/spline_opts/spline_opts.hpp"

#include "engine/cmd/draw/msg.hpp"

namespace brivok_engine::cmd::spline_opts {

EngineError other() { return EngineError::message(std::string(draw::msg::kLockedLayer)); }

}  // namespace brivok_engine::cmd::spline_opts

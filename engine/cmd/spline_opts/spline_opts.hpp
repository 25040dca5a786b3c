// The spline options and the conversion of polylines to splines. Only the refusal they share
// with the other object-picking commands is here so far.
#pragma once

#include "engine/error.hpp"

namespace brivok_engine::cmd::spline_opts {

// "The object is on a locked layer." as a plain message.
EngineError other();

}  // namespace brivok_engine::cmd::spline_opts

// What the drawing commands' files share beyond their own headers: the row fields of every
// drawing command.
#pragma once

#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::draw {

// Every drawing command needs a drawing and is one undo step.
inline constexpr kit::Defaults kRowDefaults{.enabled = &has_doc, .undo = true};

// DONUT's diameters in a drawing that has no DONUTID or DONUTOD yet.
inline constexpr double kDonutInside = 0.5;
inline constexpr double kDonutOutside = 1.0;

}  // namespace brivok_engine::cmd::draw

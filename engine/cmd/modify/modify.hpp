// What the modify family's command files share beyond their own code: the row fields every
// modify and object-edit command has.
#pragma once

#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::modify {

// The row fields every modify and object-edit command shares.
inline constexpr kit::Defaults kRowDefaults{.enabled = &has_doc, .undo = true};

}  // namespace brivok_engine::cmd::modify

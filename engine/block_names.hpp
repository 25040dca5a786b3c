// The blocks an object names as blocks: a reference's block, a multileader's block content and
// the arrowheads a dimension's overrides name; and, for what the object draws, a dimension's own
// picture block as well. One walk serves the renames, purging, the block rules and the audit.
#pragma once

#include <string>

#include "base/function_ref.hpp"

namespace brivok_doc::entity {
struct Entity;
}

namespace brivok_engine {

// Each block name the object holds, to read or to change in place.
void each_block_name(const brivok_doc::entity::Entity& e, brivok_base::FunctionRef<void(const std::string&)> visit);
void each_block_name(brivok_doc::entity::Entity& e, brivok_base::FunctionRef<void(std::string&)> visit);
// Every block the object draws: those names and a dimension's picture block. An object that
// draws the block it lies in makes that block draw itself without end.
void each_drawn_block(const brivok_doc::entity::Entity& e, brivok_base::FunctionRef<void(const std::string&)> visit);

}  // namespace brivok_engine

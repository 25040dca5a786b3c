// The rule every named table record a user types shares (layers, blocks, groups, layer states):
// at most 255 bytes, not blank, and none of the characters that separate names or act as
// wildcards in a name list. Families add their own rules on top.
#pragma once

#include <string_view>

namespace brivok_engine::cmd::kit {

bool plain_name(std::string_view name);

}  // namespace brivok_engine::cmd::kit

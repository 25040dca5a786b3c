// What the exchange commands share: EXPORT and IMPORT go through the installed file hooks,
// PREVIEW through the renderer, PUBLISH through the `plot` command, and three commands only
// refuse. The merge of another drawing that IMPORT performs is the kit's (kit/merge.hpp).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "engine/error.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::exchange {

// The sheet part of a published file's name: every character that is not a letter or digit and
// not a space, "-", "." or "_" becomes "_".
std::string file_part(std::string_view sheet);

// The file name of a path by the platform's rules (trailing separators ignored); empty when it
// has none (a root, or a final "..").
std::string file_name(std::string_view path);

}  // namespace brivok_engine::cmd::exchange

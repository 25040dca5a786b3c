// A registered command listed a second time, in another module's menu, with a parameter text of
// its own (MASSPROP under the utility commands): the table's lookup by id finds the first row,
// so the second only shows in the catalogue.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/command.hpp"

namespace brivok_engine::cmd::kit {

// The registered row of `id` with `params` as its text and no typed face; none (and a refusal
// noted, as `kit::rows` notes it) when no file registered the id.
std::vector<CommandSpec> row_again(std::string_view id, std::string_view params);

// 1 when a second row of `id` was listed, else 0 (the check of one row per registered id counts
// it out).
std::size_t rows_again(std::string_view id);

}  // namespace brivok_engine::cmd::kit

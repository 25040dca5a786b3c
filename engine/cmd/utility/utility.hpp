// The utility commands: the calculator's commands (CAL and its pick command, cal.cpp), FIND
// (find.cpp), and the measuring commands (radius.measure and angle.measure in measure.cpp, and
// one entry for distance, radius, angle and area in measuregeom.cpp). None but FIND's
// replacement changes the drawing. This header holds what their files share.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "engine/cmd/kit/command.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::utility {

// The row fields the utility commands share.
inline constexpr kit::Defaults kRowDefaults{.enabled = &has_doc};

// The text with every accepted occurrence of `find` replaced, and their count. Case is compared
// in lower-case form unless `match_case`; with `whole_word` an occurrence must not touch a letter
// or digit on either side. Occurrences never overlap ("aa" is twice in "aaaa"); an empty `find`
// matches nothing.
std::pair<std::string, std::size_t> replace_in(std::string_view text, std::string_view find,
                                               std::string_view replacement, bool match_case, bool whole_word);

}  // namespace brivok_engine::cmd::utility

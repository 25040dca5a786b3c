// A list of names or name patterns given as one comma-separated text or as an array of texts
// (VIEW's and -VPORTS's `names`): declared as `kit::value(key)`, read here, since no shape of
// `Params` takes both forms.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/kit/params.hpp"

namespace brivok_engine::cmd::kit {

// None when absent; the pieces of a text split at commas, or the texts of an array (its other
// elements skipped), each trimmed, blank ones dropped, at most `max`; a value of another kind
// gives no names.
Params::Read<std::optional<std::vector<std::string>>> opt_name_list(const Params& p, std::string_view key,
                                                                    std::size_t max);

}  // namespace brivok_engine::cmd::kit

// Parameters that hold a list of texts (OSNAP's modes) or of numbers (RECTANG's chamfer
// distances): declared as `kit::value(key)`, read here, since no shape of `Params` is such an
// array.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/kit/params.hpp"

namespace brivok_engine::cmd::kit {

// None when absent; an array of strings as they are; anything else is the entry's refusal.
Params::Read<std::optional<std::vector<std::string>>> opt_text_list(const Params& p, std::string_view key);
// None when absent; a string as it is, or a JSON integer of 0 or more as its decimal text (a
// setting given by name or by number, SPLINE's knots); anything else is the entry's refusal.
Params::Read<std::optional<std::string>> opt_text_or_whole(const Params& p, std::string_view key);
// None when absent; an array of finite numbers; anything else is the entry's refusal.
Params::Read<std::optional<std::vector<double>>> opt_number_list(const Params& p, std::string_view key);

}  // namespace brivok_engine::cmd::kit

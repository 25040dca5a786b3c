// One object handle under a key of its own ("h1", "h2", "path"), for the commands that take
// objects by name rather than through "handles". The schema declares the key `kit::value(key)`.
#pragma once

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/cmd/kit/params.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"

namespace brivok_engine::cmd::kit {

// The handle under the key: a hexadecimal text or a whole number of 0 or more. None when the key
// is missing or null; a present value that is no handle is refused with `refusal` (a parameter
// message of the command), the text its absence gets where the key is needed. The key is read as
// its entry declares it, `kit::value(key)` or `kit::value(key).required()`.
std::expected<std::optional<Handle>, EngineError> opt_handle_at(const Params& p, std::string_view key,
                                                                std::string_view refusal);

// An array of object handles under the key, each once (as `Params::handles` reads them), refused
// in the key's own words: "`edges` must be an array of object handles, got ...", "`edges`: ... is
// not an object handle". None when the key is missing or null.
std::expected<std::optional<std::vector<Handle>>, EngineError> opt_handle_list_at(const Params& p,
                                                                                  std::string_view key);

}  // namespace brivok_engine::cmd::kit

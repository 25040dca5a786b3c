// JSON readers of handles: an unsigned decimal integer (0 to 2^64 - 1, no sign, fraction or
// exponent), and lists of them. The writers are in doc/handle.hpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "doc/handle.hpp"
#include "doc/json_reader.hpp"

namespace brivok_doc::json {

Read<Handle> read_handle(Reader& r);
Read<std::vector<Handle>> read_handles(Reader& r);
Read<Handle> read_handle_text(std::string_view text);
Read<std::vector<Handle>> read_handles_text(std::string_view text);

}  // namespace brivok_doc::json

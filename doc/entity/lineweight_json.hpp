// JSON reader of lineweights: "byLayer", "byBlock", "default", or an object with exactly one of
// those tags (its value null) or "mm100" with a width from 0 to 65535. The writer is in
// doc/entity/lineweight.hpp.
#pragma once

#include <string_view>

#include "doc/entity/lineweight.hpp"
#include "doc/json_reader.hpp"

namespace brivok_doc::json {

Read<entity::Lineweight> read_lineweight(Reader& r);
Read<entity::Lineweight> read_lineweight_text(std::string_view text);

}  // namespace brivok_doc::json

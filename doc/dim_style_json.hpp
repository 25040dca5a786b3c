// Reading a dimension style from its JSON form (the writer is in doc/dim_style.hpp).
//
// An object: keys in any order, unknown keys skipped, a missing key takes the value of the
// default style ("Standard"). An array: the field values in declaration order, missing
// trailing values defaulted, more than 69 refused. Each value must fit its field exactly: a
// byte only an integer 0 to 255, a lineweight only an integer -32768 to 32767, a boolean only
// true or false, a text only a string, a colour only the colour form, a double any number.
// Anything else fails the whole read ("... expected struct DimStyle" for a value that is
// neither object nor array).
#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "doc/dim_style.hpp"
#include "doc/json_reader.hpp"

namespace brivok_doc::tables {

json::Read<DimStyle> read_dim_style(json::Reader& r);
json::Read<DimStyle> read_dim_style(const nlohmann::json& value);
json::Read<DimStyle> read_dim_style_text(std::string_view text);

}  // namespace brivok_doc::tables

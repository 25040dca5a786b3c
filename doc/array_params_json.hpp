// JSON readers of associative array parameters (the writers are in doc/array_params.hpp).
//
// Objects take their members in any order and skip unknown ones; required members: "source" and
// "kind" of the record; "type", "cols", "rows", "colSpacing", "rowSpacing" of a rectangular kind;
// "type", "center", "items", "fill", "rotate" of a polar kind; "i", "j", "block" of a replaced
// item. The others default (levels 1, rows 1, everything else 0). Each record also reads from an
// array of its values in member order (a kind's type word first), values with defaults at the end
// left off. Reading checks types and presence only; ArrayParams::is_valid judges the values.
#pragma once

#include <string_view>

#include "doc/array_params.hpp"
#include "doc/json_reader.hpp"

namespace brivok_doc {

json::Read<ArrayParams> read_array_params(json::Reader& r);
json::Read<ArrayParams> read_array_params_text(std::string_view text);
json::Read<ArrayKind> read_array_kind(json::Reader& r);
json::Read<ReplacedItem> read_replaced_item(json::Reader& r);

}  // namespace brivok_doc

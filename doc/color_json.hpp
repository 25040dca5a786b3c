// JSON readers of colours; the writers are in color/color.hpp.
//
// A colour is an object with "kind" ("byLayer", "byBlock", "index", "true") and, for "index" and
// "true", "value" (0 to 255, or [r, g, b]); the members may come in either order, others are
// skipped, and "kind" may also be {"<kind>": null}. It may also be the array [kind, value], the
// value null for the two logical kinds. JSON text and a JSON value read by the same rules.
#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "color/color.hpp"
#include "doc/json_reader.hpp"

namespace brivok_doc::json {

Read<brivok_color::Color> read_color(Reader& r);
Read<brivok_color::Color> read_color(const nlohmann::json& value);
Read<brivok_color::Color> read_color_text(std::string_view text);
// [r, g, b], each an integer from 0 to 255.
Read<brivok_color::Rgb> read_rgb(Reader& r);

}  // namespace brivok_doc::json

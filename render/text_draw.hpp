// What drawing text of any kind shares: the text style a text names.
#pragma once

#include <string_view>

#include "doc/drawing_fwd.hpp"
#include "doc/tables/text_style.hpp"

namespace brivok_render {

// A copy of the drawing's first text style of that name (ASCII case ignored, the whole name), or
// the default style ("Standard" on the stroke font, no fixed height) when there is none.
brivok_doc::tables::TextStyle text_style(const brivok_doc::Drawing& drawing, std::string_view name);

}  // namespace brivok_render

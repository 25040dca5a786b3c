#include "render/text_draw.hpp"

#include "doc/drawing.hpp"

namespace brivok_render {

brivok_doc::tables::TextStyle text_style(const brivok_doc::Drawing& drawing, std::string_view name) {
    const brivok_doc::tables::TextStyle* s = drawing.text_style(name);
    return s ? *s : brivok_doc::tables::TextStyle{};
}

}  // namespace brivok_render

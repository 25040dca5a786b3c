// Text entities: single-line text placed from its record and text style, multiline text laid out
// from its record and drawn piece by piece in the colours its contents give. Block references,
// tables, dimensions and the composite switch draw their texts through these.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "doc/drawing_fwd.hpp"
#include "doc/tables/text_style.hpp"
#include "render/display_list.hpp"

namespace brivok_doc::entity {
struct Text;
struct MText;
}  // namespace brivok_doc::entity
namespace brivok_fonts {
struct Shaped;
struct MTextLayout;
struct MTextColor;
struct MTextLine;
}  // namespace brivok_fonts

namespace brivok_render {

class Builder;
struct Ctx;

// A copy of the drawing's first text style of that name (ASCII case ignored, the whole name), or
// the default style ("Standard" on the stroke font, no fixed height) when there is none.
brivok_doc::tables::TextStyle text_style(const brivok_doc::Drawing& drawing, std::string_view name);

// The single-line text placed as the record says, showing `text` (the record's value, or another
// string such as an attribute definition's tag). The style gives the font and the backwards and
// upside-down flags; the record gives everything else, its own width factor and oblique included.
brivok_fonts::Shaped place_text_entity(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Text& rec,
                                       std::string_view text);

// The multiline text laid out as the record says, with the style's font, width factor and oblique.
brivok_fonts::MTextLayout layout_mtext_entity(const brivok_doc::Drawing& drawing,
                                              const brivok_doc::entity::MText& rec);
// The lines of that layout, each as a single-line text would show it.
std::vector<brivok_fonts::MTextLine> mtext_entity_lines(const brivok_doc::Drawing& drawing,
                                                        const brivok_doc::entity::MText& rec);

// The ink of a piece of multiline text coloured `color`: none, or an ACI number above 256, keeps
// the entity's ink; 1 to 255 is the palette colour (the contrast colour for 7); 256 (ByLayer) is
// the colour of the entity's effective layer (ACI 7 when it has none) and 0 (ByBlock) the
// context's block colour, as an entity of those colours would be drawn; RGB is itself.
Ink mtext_piece_ink(const Ctx& ctx, const std::optional<brivok_fonts::MTextColor>& color, Ink ink,
                    std::string_view layer);

// Lays the text out and appends every piece with the context and width. `ink` is the entity's,
// `layer` the entity's own layer name (inline ByLayer colours resolve through it). Nothing is
// drawn in a context without a drawing.
void mtext(Builder& b, const Ctx& ctx, const brivok_doc::entity::MText& rec, Ink ink, float width,
           std::string_view layer);

}  // namespace brivok_render

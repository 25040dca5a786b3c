// The style a dimension is drawn with, for the commands that place or edit dimensions and those
// that move a dimension's text by its grip.
#pragma once

#include <string_view>

#include "engine/doc_fwd.hpp"

namespace brivok_doc {
struct Space;
}
namespace brivok_doc::entity {
struct Dimension;
struct Entity;
}
namespace brivok_doc::tables {
struct DimStyle;
}

namespace brivok_engine::cmd::kit {

// The drawing's style of the dimension's name (the default style when there is none) with the
// dimension's own overrides applied.
brivok_doc::tables::DimStyle effective_style(const brivok_doc::Drawing& drawing,
                                            const brivok_doc::entity::Dimension& dimension);

// The scale at which an object of the named dimension style that a command adds to the space
// draws its paper sizes: as for a dimension of that style without overrides (below).
double placing_scale(const brivok_doc::Drawing& drawing, std::string_view style, const brivok_doc::Space& space);
// The scale at which a dimension that a command adds to the space now draws its paper sizes
// (spacing, text, arrows): in model space the current annotation scale's factor when its style is
// annotative, as such a dimension takes that scale; in a layout 1 for such a style; else the
// style's own scale or DIMSCALE.
double placing_scale(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Dimension& dimension,
                     const brivok_doc::Space& space);
// The scale a dimension in the drawing is drawn at: an annotative one at the factor its annotation
// scales give it here, any other at its style's scale or DIMSCALE. 1 for an entity that is no
// dimension.
double drawn_scale(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& entity);
// The dimension line of a dimension whose text was moved by hand follows the text, its offset
// taken at the scale the stored entity is drawn at (drawn_scale).
void follow_moved_text(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& stored,
                       brivok_doc::entity::Dimension& dimension);

}  // namespace brivok_engine::cmd::kit

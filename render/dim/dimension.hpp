// Dimension entities of a drawing: their geometry with the drawing's style, scale and text font
// (dimension_in, which object snaps, explode, the dimension editing commands and the DXF writer
// call), and their drawing into a display list with the pens, linetypes and lineweights their
// style gives the dimension line, the extension lines and the text (dimension).
#pragma once

#include "doc/drawing_fwd.hpp"
#include "doc/entity_fwd.hpp"
#include "render/dim/geometry.hpp"

namespace brivok_doc::tables {
struct Linetype;
}

namespace brivok_render {

class Builder;
struct Ctx;

// The style a dimension is drawn with: the drawing's dimension style of its name (ASCII case
// ignored, first match), else the default style, with the dimension's overrides applied.
brivok_doc::tables::DimStyle effective_dim_style(const brivok_doc::Drawing& drawing,
                                                 const brivok_doc::entity::Dimension& dimension);

// The text settings of a dimension style: its text style's font, fixed height, width factor and
// oblique angle.
DimTextSettings dim_text(const brivok_doc::Drawing& drawing, const brivok_doc::tables::DimStyle& style);

// The geometry of a dimension of the drawing, with its effective style, the header's DIMSCALE
// (1 when missing or not a finite number) and its style's text settings.
DimGeometry dimension_in(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Dimension& dimension);
// A dimension entity as its space draws it: an annotative one as its copy at the annotation scale
// it is drawn at (its first scale where none is shown now), which draws from its geometry and not
// its block; any other entity as it is.
brivok_doc::entity::Entity drawn_dimension(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& entity);
// The geometry of a dimension entity as it is drawn (drawn_dimension): pickers, snaps and the
// commands that place marks on it meet the sizes shown, not those of DIMSCALE. Empty for an entity
// that is no dimension.
DimGeometry dimension_in(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& entity);

// Draws a dimension entity (its common properties and record) in the context's drawing. The
// entity's resolved lineweight in millimetres (0 when lineweights are off), linetype (null:
// continuous) and linetype scale are what ByBlock style settings take. Never fails.
void dimension(Builder& b, const Ctx& ctx, const brivok_doc::entity::Common& common,
               const brivok_doc::entity::Dimension& dimension, float lineweight,
               const brivok_doc::tables::Linetype* linetype, double ltscale);

}  // namespace brivok_render

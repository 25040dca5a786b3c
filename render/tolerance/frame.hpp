// Tolerance frames (feature control frames) in a drawing: the frame laid out with the text size
// and font of its dimension style (tolerance_in, which the explode command also calls), its
// primitives as point lists, and its drawing with the style's frame and text colours.
#pragma once

#include <vector>

#include "doc/drawing_fwd.hpp"
#include "doc/entity_fwd.hpp"
#include "doc/gdt_frame.hpp"
#include "geom/vec.hpp"

namespace brivok_render {

class Builder;
struct Ctx;

namespace tolerance {

// The laid-out frame of a tolerance record: its dimension style (ASCII case ignored, else the
// default style) gives the text height, gap and font; text widths are measured in that font.
brivok_doc::gdt::GdtLayout tolerance_in(const brivok_doc::Drawing& drawing, const brivok_doc::gdt::Tolerance& record);

// The points of one layout primitive: a polyline's points, a circle or arc tessellated within
// the chord tolerance t, a triangle's three points.
std::vector<brivok_geom::Vec2> gdt_points(const brivok_doc::gdt::GdtPrim& prim, double t);

// Draws the frame of a tolerance entity (its common properties and record): boxes in the
// style's dimension-line colour, symbols and texts (when texts are drawn) in its text colour,
// every stroke with the width w, curves within the chord tolerance t. No linetype applies.
void draw(Builder& b, const Ctx& ctx, const brivok_doc::entity::Common& common,
          const brivok_doc::gdt::Tolerance& record, float w, double t);

}  // namespace tolerance
}  // namespace brivok_render

// Multilines: the geometry the entity computes (element pieces, caps and joints, fill rings)
// drawn with a pen per style element (its colour and linetype, else the multiline's), the fill
// under everything, and caps and joints in the multiline's own pen.
#pragma once

#include <span>

#include "doc/entity_fwd.hpp"
#include "render/display_list.hpp"

namespace brivok_doc::entity::mline {
struct MLine;
}
namespace brivok_doc::tables {
struct Linetype;
}

namespace brivok_render {

class Builder;
struct Ctx;

namespace mline {

// Appends the multiline: fill, element lines, then caps and joints. `ink` and `width` are the
// entity's resolved ones (width already 0 with lineweights off), `tol` the chord tolerance in
// entity units.
void draw(Builder& b, const Ctx& ctx, const brivok_doc::entity::Entity& e, const brivok_doc::entity::mline::MLine& rec,
          Ink ink, float width, double tol);

// Strokes one point list: one polyline without a linetype, else the linetype's runs (a run of
// one point as a point). Linetype texts are not drawn on multilines.
void stroke(Builder& b, const Ctx& ctx, Ink ink, float width, const brivok_doc::tables::Linetype* linetype,
            double ltscale, double min_pattern, std::span<const Vec2> points);

}  // namespace mline
}  // namespace brivok_render

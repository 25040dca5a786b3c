// The kind writers behind `dxf_write::entity`, one source per family. Each is called after the
// record type and head are written, except where it says otherwise.
#pragma once

#include "doc/drawing.hpp"
#include "doc/entity/descriptor.hpp"
#include "doc/entity/entity.hpp"
#include "io/dxf_write/entity.hpp"

namespace brivok_io::dxf_write::kinds {

using brivok_doc::Drawing;
using brivok_doc::entity::Entity;

// Polylines (entity_curves.cpp; lines, points, circles, arcs, ellipses, rays, construction
// lines, splines and helices: io/dxf_kinds/). Write their own record type and head.
bool curve(W& w, const Entity& e, std::string_view owner, bool paper);
// Block references (entity_text.cpp; texts, multiline texts, attribute definitions and the
// attributes of references: io/dxf_kinds/). Write their own record type and head.
bool text(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper);
// Dimensions and multileaders (entity_dims.cpp). False when the kind's
// module gives no record (nothing is written then).
bool annotation(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper, const Ctx& ctx);
// Hatches (entity_hatch.cpp).
bool hatch(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper);
// Regions, viewports and tables
// (entity_other.cpp). False when nothing is written.
bool other(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper, const Ctx& ctx);

// 52, the oblique angle of extension lines in degrees measured from `base` (radians) and brought
// into [0, 360); nothing when there is no finite oblique angle.
void oblique_52(W& w, const std::optional<double>& oblique, double base);

}  // namespace brivok_io::dxf_write::kinds

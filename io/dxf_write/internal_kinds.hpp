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
// Texts, multiline texts and attribute definitions (entity_text.cpp; block references:
// io/dxf_kinds/). Write their own record type and head.
bool text(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper);
// Multilines (entity_dims.cpp; dimensions and multileaders: io/dxf_kinds/). False when the kind's
// module gives no record (nothing is written then).
bool annotation(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper, const Ctx& ctx);
// Hatches (entity_hatch.cpp).
bool hatch(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper);
// Regions, viewports, images and tables
// (entity_other.cpp). False when nothing is written.
bool other(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper, const Ctx& ctx);

}  // namespace brivok_io::dxf_write::kinds

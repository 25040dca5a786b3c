// The kind writers behind `dxf_write::entity`, one source per family. Each is called after the
// record type and head are written, except where it says otherwise.
#pragma once

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "io/dxf_write/entity.hpp"

namespace brivok_io::dxf_write::kinds {

using brivok_doc::Drawing;
using brivok_doc::entity::Entity;

// Lines and curves (entity_curves.cpp). Write their own record type and head.
bool curve(W& w, const Entity& e, std::string_view owner, bool paper);
// Texts, multiline texts, attribute definitions and block references (entity_text.cpp). Write
// their own record type and head.
bool text(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper);

}  // namespace brivok_io::dxf_write::kinds

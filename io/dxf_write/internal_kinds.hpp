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

// Images (entity_other.cpp; every other kind: io/dxf_kinds/). False when nothing is written.
bool other(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper, const Ctx& ctx);

}  // namespace brivok_io::dxf_write::kinds

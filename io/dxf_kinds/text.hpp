// The single-line text records that belong to another kind: the ATTRIB records after a block
// reference, read and written by the text family's file (text.cpp) with the groups and
// alignment rules of TEXT and ATTDEF.
#pragma once

#include <string_view>

#include "doc/drawing_fwd.hpp"
#include "doc/entity/entity.hpp"
#include "io/dxf_read/groups.hpp"
#include "io/dxf_write/writer.hpp"

namespace brivok_io::dxf_kinds {

// An ATTRIB record (the groups after its group 0) of a block reference: its text, tag and
// visibility, and the properties it sets apart from the reference's; its layer is kept as its
// own until `settle_attrib_layers` has seen the definitions.
brivok_doc::entity::Attrib read_attrib(dxf_read::Tags tags);

// Once the blocks and entities are read: an attribute keeps a layer of its own only where it is
// not the one the writer gives it without one (its definition's, or its reference's for layer 0),
// so that one on its reference's layer, apart from its definition's, keeps it.
void settle_attrib_layers(brivok_doc::Drawing& d);

// The ATTRIB record of an attribute of the block reference `insert`, owned by it: the properties
// its definition in the block gives are written out where they are not ByLayer.
void write_attrib(dxf_write::W& w, const brivok_doc::Drawing& d, const brivok_doc::entity::Entity& insert,
                  const brivok_doc::entity::Attrib& a);

// The contents of a multiline text in pieces of 250 characters: every piece but the last as
// group 3, the last as 1 (MTEXT, and the text object a multi-line attribute embeds).
void write_mtext_contents(dxf_write::W& w, std::string_view s);

}  // namespace brivok_io::dxf_kinds

// The DXF entity name of a kind, which the inquiry listings and the selection filters both match
// and show.
#pragma once

#include <string_view>

namespace brivok_doc::entity {
class EntityKind;
}

namespace brivok_engine::cmd::kit {

// The DXF entity name of a kind ("LWPOLYLINE", "ACAD_TABLE", "3DFACE"); for an unmodelled
// entity, the type name its record keeps (possibly empty).
std::string_view dxf_name(const brivok_doc::entity::EntityKind& kind);

}  // namespace brivok_engine::cmd::kit

// The property record of one object, which quick select filters on, the property commands show
// and the drawing summary lists, and the JSON form of a transparency.
#pragma once

#include "engine/doc_fwd.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_doc::entity {
struct Entity;
class Transparency;
}  // namespace brivok_doc::entity

namespace brivok_engine::cmd::kit {

// {handle, type, layer, color, linetype, lineweight, ltscale, transparency, visible, geometry,
// bounds?}, with annotative and annotativeScales for the kinds that can be annotative, and the
// measured values of lines (length, angle in degrees), circles (diameter, circumference, area),
// arcs (arcLength, totalAngle) and lightweight polylines (length, area when closed).
Json entity_props(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& entity);

// A set percentage as its number, else "ByLayer" or "ByBlock".
Json transparency_value(const brivok_doc::entity::Transparency& t);

}  // namespace brivok_engine::cmd::kit

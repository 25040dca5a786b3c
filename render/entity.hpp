// Entity decomposition: one entity of any of the thirty kinds turned into display-list
// primitives through the builder, with its resolved pen, linetype, fill and header settings.
#pragma once

#include "doc/entity_fwd.hpp"

namespace brivok_render {

class Builder;
struct Ctx;

// The per-entity entry: skips hidden objects, chooses the entity's named plot style, draws it,
// and in plot mode records the layer index of every primitive it added.
void entity(Builder& b, const Ctx& ctx, const brivok_doc::entity::Entity& e);

// Appends the primitives of one entity; never fails (a kind that cannot be drawn draws nothing).
void entity_parts(Builder& b, const Ctx& ctx, const brivok_doc::entity::Entity& e);

}  // namespace brivok_render

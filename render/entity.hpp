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

// The factor an annotative entity is drawn at where this one is drawn: through a viewport the
// viewport's scale, in a layout 1, in model space the current annotation scale's; 1 inside a
// block, where annotative entities are drawn as stored.
double anno_view_factor(const Builder& b, const Ctx& ctx, const brivok_doc::entity::Entity& e);

// Appends the primitives of one entity; never fails (a kind that cannot be drawn draws nothing).
void entity_parts(Builder& b, const Ctx& ctx, const brivok_doc::entity::Entity& e);

}  // namespace brivok_render

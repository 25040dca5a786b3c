// The composite and annotation kinds of the entity switch: texts, attribute definitions, block
// references, dimensions, multilines, leaders, multileaders, hatches, tables and tolerance
// frames. Each is handed on to its own drawing code, one case per kind.
#pragma once

#include "doc/entity_fwd.hpp"

namespace brivok_render {

class Builder;
struct Ctx;
namespace internal {
struct Drawn;
}

// Whether the kind is drawn by composite().
bool is_composite(const brivok_doc::entity::EntityKind& kind);

// Draws a composite or annotation entity whose properties are resolved.
void composite(Builder& b, const Ctx& ctx, const brivok_doc::entity::Entity& e, const internal::Drawn& d);

}  // namespace brivok_render

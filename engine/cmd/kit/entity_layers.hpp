// The layer names an entity carries: its own, and those its attributes set for themselves (a
// block reference's attributes, an attribute definition's overrides). Whatever asks which layers
// objects lie on, or moves objects off a layer, goes through these, so that an attribute read from
// a file on a layer of its own is never left naming a layer that is gone.
#pragma once

#include <string>
#include <string_view>

#include "doc/drawing_fwd.hpp"
#include "doc/entity/entity.hpp"

namespace brivok_engine::cmd::kit::layers {

// Called once the entity has left the layer `was` for its present one. A dimension drawn from its
// block has that block's pieces made on its own layer; pieces left on the old layer would go on
// showing, hiding and drawing with it (turned off, frozen or deleted, it takes the dimension's
// picture along), so such a block is dropped and the picture made again on the new layer.
void moved_from(const brivok_doc::Drawing& drawing, brivok_doc::entity::Entity& e, std::string_view was);

// Calls f(name) for the entity's own layer, then for each layer an attribute sets for itself.
template <class F>
void for_each_layer(const brivok_doc::entity::Entity& e, F&& f) {
    using Type = brivok_doc::entity::EntityKind::Type;
    f(std::string_view(e.common.layer));
    if (const auto* ins = e.kind.get_if<Type::Insert>()) {
        for (const auto& a : ins->attribs) {
            if (a.props.layer) f(std::string_view(*a.props.layer));
        }
    } else if (const auto* def = e.kind.get_if<Type::AttDef>(); def != nullptr && def->props.layer) {
        f(std::string_view(*def->props.layer));
    }
}

// Whether some layer name the entity carries answers `pick`.
template <class P>
bool any_layer(const brivok_doc::entity::Entity& e, P&& pick) {
    bool found = false;
    for_each_layer(e, [&](std::string_view name) { found = found || pick(name); });
    return found;
}

// Calls f(name) with each attribute's own layer (as a text it may change), not the entity's.
template <class F>
void for_each_attrib_layer(brivok_doc::entity::Entity& e, F&& f) {
    using Type = brivok_doc::entity::EntityKind::Type;
    if (auto* ins = e.kind.get_if<Type::Insert>()) {
        for (auto& a : ins->attribs) {
            if (a.props.layer) f(*a.props.layer);
        }
    } else if (auto* def = e.kind.get_if<Type::AttDef>(); def != nullptr && def->props.layer) {
        f(*def->props.layer);
    }
}

}  // namespace brivok_engine::cmd::kit::layers

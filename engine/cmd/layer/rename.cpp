// A layer's rename and everything that follows it.
#include <algorithm>

#include "base/ascii.hpp"
#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/entity_layers.hpp"
#include "engine/cmd/layer/layer.hpp"

namespace brivok_engine::cmd::layer {

namespace ascii = brivok_base::ascii;
using brivok_doc::entity::Entity;
using brivok_doc::entity::EntityKind;
using brivok_doc::store::EntityStore;

namespace {

bool carries_layer(const Entity& e, std::string_view name) {
    return kit::layers::any_layer(e, [&](std::string_view n) { return ascii::iequals(n, name); });
}

bool holds_layer(const EntityStore& store, std::string_view name) {
    for (const auto& e : store) {
        if (carries_layer(*e, name)) return true;
    }
    return false;
}

bool names_layer(const brivok_doc::entity::Viewport& vp, std::string_view name) {
    for (const auto& f : vp.frozenLayers) {
        if (ascii::iequals(f, name)) return true;
    }
    for (const auto& [layer, colour] : vp.layerColors) {
        if (ascii::iequals(layer, name)) return true;
    }
    return false;
}

void rename_in_viewports(EntityStore& store, std::string_view old_name, std::string_view new_name) {
    std::vector<Handle> hits;
    for (const auto& e : store) {
        const auto* vp = e->kind.get_if<EntityKind::Type::Viewport>();
        if (vp != nullptr && names_layer(*vp, old_name)) hits.push_back(e->handle);
    }
    for (Handle h : hits) {
        store.modify(h, [&](Entity& e) {
            auto* vp = e.kind.get_if<EntityKind::Type::Viewport>();
            // A viewport may name a layer that does not exist yet. When the renamed layer takes
            // that name, its own entry wins, so each list still names a layer once.
            const auto stale = [&](std::string_view n) {
                return ascii::iequals(n, new_name) && !ascii::iequals(n, old_name);
            };
            if (std::ranges::any_of(vp->frozenLayers, [&](const std::string& f) { return ascii::iequals(f, old_name); })) {
                std::erase_if(vp->frozenLayers, stale);
            }
            if (std::ranges::any_of(vp->layerColors, [&](const auto& pair) { return ascii::iequals(pair.first, old_name); })) {
                std::erase_if(vp->layerColors, [&](const auto& pair) { return stale(pair.first); });
            }
            for (auto& f : vp->frozenLayers) {
                if (ascii::iequals(f, old_name)) f = new_name;
            }
            for (auto& [layer, colour] : vp->layerColors) {
                if (ascii::iequals(layer, old_name)) layer = new_name;
            }
        });
    }
}

}  // namespace

void repoint(EntityStore& store, std::string_view old_name, std::string_view new_name) {
    std::vector<Handle> hits;
    for (const auto& e : store) {
        if (carries_layer(*e, old_name)) hits.push_back(e->handle);
    }
    const auto follow = [&](std::string& layer) {
        if (ascii::iequals(layer, old_name)) layer = new_name;
    };
    for (Handle h : hits) {
        store.modify(h, [&](Entity& e) {
            follow(e.common.layer);
            kit::layers::for_each_attrib_layer(e, follow);
        });
    }
}

void rename_references(brivok_doc::Drawing& drawing, std::string_view old_name, std::string_view new_name) {
    // The old name may be the table row's own text, which the caller may already have replaced:
    // work on a copy.
    const std::string old_copy(old_name);
    drawing.rename_kept(brivok_doc::Drawing::Named::Layer, old_copy, new_name);
    repoint(drawing.model, old_copy, new_name);
    for (auto& layout : drawing.layouts) {
        repoint(layout.entities, old_copy, new_name);
        rename_in_viewports(layout.entities, old_copy, new_name);
    }
    for (auto& [name, block] : drawing.blocks) {
        if (holds_layer(block->entities, old_copy)) repoint(brivok_doc::cow::make_mut(block)->entities, old_copy, new_name);
    }
    kit::layers::rename_kept_rows(drawing, old_copy, new_name);
    if (ascii::iequals(current_layer(drawing), old_copy)) drawing.header.set_str("CLAYER", new_name);
}

}  // namespace brivok_engine::cmd::layer

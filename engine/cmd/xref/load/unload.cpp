// Unloading, detaching and counting the references of an xref.
#include <algorithm>

#include "base/ascii.hpp"
#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/insert.hpp"
#include "engine/cmd/kit/layer_rules.hpp"
#include "engine/cmd/xref/xref.hpp"

namespace brivok_engine::cmd::xref {

namespace ascii = brivok_base::ascii;
using brivok_doc::Drawing;
using brivok_doc::store::EntityStore;
using Type = brivok_doc::entity::EntityKind::Type;

bool is_xref(const brivok_doc::tables::Block& block) {
    return block.xrefPath.has_value() && block.name.find('|') == std::string::npos;
}

namespace {

void references_in(const EntityStore& store, std::string_view name, std::vector<Handle>& out) {
    for (const auto& e : store) {
        const auto* ins = e->kind.get_if<Type::Insert>();
        if (ins != nullptr && ascii::iequals(ins->block, name)) out.push_back(e->handle);
    }
}

template <class Row>
void drop_prefixed(std::vector<Row>& table, std::string_view prefix) {
    std::erase_if(table, [&](const Row& r) { return load::has_prefix(r.name, prefix); });
}

bool holds_prefixed_layer(const EntityStore& store, std::string_view prefix) {
    return std::any_of(store.begin(), store.end(),
                       [&](const auto& e) { return load::has_prefix(e->common.layer, prefix); });
}

void move_off_layers(EntityStore& store, std::string_view prefix) {
    std::vector<Handle> hits;
    for (const auto& e : store) {
        if (load::has_prefix(e->common.layer, prefix)) hits.push_back(e->handle);
    }
    // assign(1, '0'): assigning the literal draws a false overlap warning from the compiler here.
    for (Handle h : hits) store.modify(h, [](brivok_doc::entity::Entity& e) { e.common.layer.assign(1, '0'); });
}

}  // namespace

std::size_t reference_count(const Drawing& drawing, std::string_view name) {
    std::vector<Handle> found;
    references_in(drawing.model, name, found);
    for (const auto& layout : drawing.layouts) references_in(layout.entities, name, found);
    for (const auto& [key, block] : drawing.blocks) {
        if (key.find('|') == std::string::npos) references_in(block->entities, name, found);
    }
    return found.size();
}

namespace load {

void unload(Drawing& drawing, std::string_view name) {
    clear(drawing, name);
    if (auto it = drawing.blocks.find(name); it != drawing.blocks.end()) {
        brivok_doc::cow::make_mut(it->second)->xrefStatus = Unloaded;
    }
}

std::size_t detach(Drawing& drawing, std::string_view name) {
    const std::string stored(name);
    clear(drawing, stored);
    if (auto it = drawing.blocks.find(stored); it != drawing.blocks.end()) drawing.blocks.erase(it);
    const std::string prefix = dependent(stored, "");
    // Nothing may keep naming a layer that goes: the objects on one move to layer 0, and so
    // does CLAYER.
    move_off_layers(drawing.model, prefix);
    for (auto& layout : drawing.layouts) move_off_layers(layout.entities, prefix);
    for (auto& [key, block] : drawing.blocks) {
        if (holds_prefixed_layer(block->entities, prefix)) move_off_layers(brivok_doc::cow::make_mut(block)->entities, prefix);
    }
    if (has_prefix(kit::layers::current_layer(drawing), prefix)) drawing.header.set_str("CLAYER", "0");
    drop_prefixed(drawing.layers, prefix);
    drop_prefixed(drawing.linetypes, prefix);
    drop_prefixed(drawing.text_styles, prefix);
    drop_prefixed(drawing.dim_styles, prefix);
    drop_prefixed(drawing.mleader_styles, prefix);
    drop_prefixed(drawing.table_styles, prefix);

    std::vector<Handle> spaces;
    references_in(drawing.model, stored, spaces);
    for (const auto& layout : drawing.layouts) references_in(layout.entities, stored, spaces);
    for (Handle h : spaces) (void)drawing.remove_entity(h);
    std::size_t removed = spaces.size();
    for (auto& [key, block] : drawing.blocks) {
        std::vector<Handle> inside;
        references_in(block->entities, stored, inside);
        if (inside.empty()) continue;
        auto* b = brivok_doc::cow::make_mut(block);
        for (Handle h : inside) (void)b->entities.remove(h);
        removed += inside.size();
    }
    return removed;
}

}  // namespace load

}  // namespace brivok_engine::cmd::xref

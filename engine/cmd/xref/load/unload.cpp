// Unloading, detaching and counting the references of an xref.
#include <algorithm>

#include "base/ascii.hpp"
#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/insert.hpp"
#include "doc/entity/viewport.hpp"
#include "doc/dim_style.hpp"
#include "doc/table_style.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/name_refs.hpp"
#include "engine/cmd/xref/xref.hpp"

namespace brivok_engine::cmd::xref {

namespace ascii = brivok_base::ascii;
using brivok_doc::Drawing;
using brivok_doc::store::EntityStore;
using Type = brivok_doc::entity::EntityKind::Type;

// The second test leaves out blocks that came in with another xref: a block "SITE|DOOR" belongs to
// "SITE" and is not handled as an xref of its own, even if it has a path.
bool is_xref(const brivok_doc::tables::Block& block) {
    return block.xrefPath.has_value() && !brivok_doc::tables::xref_dependent(block.name);
}

namespace {

// Appends to the vector without clearing it, so one vector can gather the hits of several stores.
// Names compare without regard to ASCII case.
void references_in(const EntityStore& store, std::string_view name, std::vector<Handle>& out) {
    for (const auto& e : store) {
        const auto* ins = e->kind.get_if<Type::Insert>();
        if (ins != nullptr && ascii::iequals(ins->block, name)) out.push_back(e->handle);
    }
}

template <class Row>
void drop_prefixed(std::vector<Row>& table, std::string_view prefix) {
    // The prefix carries its closing bar: "SITE|" drops "site|WALLS" but keeps "SITE2|WALLS" and a
    // plain "SITE".
    std::erase_if(table, [&](const Row& r) { return load::has_prefix(r.name, prefix); });
}

using kit::rename::Ref;

// What a reference to a dependent symbol that goes falls back to.
constexpr std::pair<Ref, std::string_view> kFallbacks[] = {{Ref::Linetype, "ByLayer"},      {Ref::TextStyle, "Standard"},
                                                         {Ref::DimStyle, "Standard"},      {Ref::MLeaderStyle, "Standard"},
                                                         {Ref::TableStyle, "Standard"}};

// Tells whether move_off_dependents would have anything to change in this object. Block references
// are not tested, because kFallbacks has no row for them: detach deletes such inserts instead of
// redirecting them.
bool names_prefixed(const brivok_doc::entity::Entity& e, std::string_view prefix) {
    if (load::has_prefix(e.common.layer, prefix)) return true;
    if (const auto* vp = e.kind.get_if<Type::Viewport>()) {
        if (std::ranges::any_of(vp->frozenLayers, [&](const std::string& n) { return load::has_prefix(n, prefix); }) ||
            std::ranges::any_of(vp->layerColors, [&](const auto& c) { return load::has_prefix(c.first, prefix); })) {
            return true;
        }
    }
    for (const auto& [ref, fallback] : kFallbacks) {
        bool hit = false;
        // The callback runs for each name of this kind, so an earlier hit has to survive a later
        // name that does not match.
        kit::rename::each_name(e, ref, [&](const std::string& n) { hit = hit || load::has_prefix(n, prefix); });
        if (hit) return true;
    }
    return false;
}

// Lets detach look at a block before asking for a writable copy, so blocks without such names stay
// shared with other states of the drawing.
bool holds_prefixed(const EntityStore& store, std::string_view prefix) {
    return std::any_of(store.begin(), store.end(), [&](const auto& e) { return names_prefixed(*e, prefix); });
}

// Objects that name a layer or style of the xref that goes move to layer 0 and to the standard
// style or ByLayer, and viewports forget those layers: nothing may keep naming a symbol the
// drawing no longer has.
void move_off_dependents(EntityStore& store, std::string_view prefix) {
    // Handles are collected first and the objects changed afterwards, so the store is not modified
    // while it is being walked.
    std::vector<Handle> hits;
    for (const auto& e : store) {
        if (names_prefixed(*e, prefix)) hits.push_back(e->handle);
    }
    for (Handle h : hits) {
        store.modify(h, [&](brivok_doc::entity::Entity& e) {
            // assign(1, '0'): assigning the literal draws a false overlap warning from the compiler here.
            if (load::has_prefix(e.common.layer, prefix)) e.common.layer.assign(1, '0');
            // A viewport's settings for those layers go with the layers.
            if (auto* vp = e.kind.get_if<Type::Viewport>()) {
                // Only the entries of this xref go; frozen layers and colours set for other layers
                // stay as they are.
                std::erase_if(vp->frozenLayers, [&](const std::string& n) { return load::has_prefix(n, prefix); });
                std::erase_if(vp->layerColors, [&](const auto& c) { return load::has_prefix(c.first, prefix); });
            }
            for (const auto& [ref, fallback] : kFallbacks) {
                kit::rename::rename_each(e, ref, [&](std::string_view n) -> std::optional<std::string> {
                    // An empty result leaves the name alone, which matters for an object that
                    // mixes dependent and host styles: only the dependent one falls back.
                    if (!load::has_prefix(n, prefix)) return std::nullopt;
                    return std::string(fallback);
                });
            }
        });
    }
}

// The same for the host's own table rows and current values.
void move_rows_off_dependents(Drawing& drawing, std::string_view prefix) {
    auto fall_back = [&](std::string& name, std::string_view fallback) {
        if (load::has_prefix(name, prefix)) name = std::string(fallback);
    };
    // A layer's own linetype falls back to Continuous, not to ByLayer as an object's does, since a
    // layer has no further layer to take it from.
    for (auto& l : drawing.layers) fall_back(l.linetype, "Continuous");
    for (auto& s : drawing.dim_styles) fall_back(s.textStyle, "Standard");
    for (auto& s : drawing.mleader_styles) fall_back(s.textStyle, "Standard");
    for (auto& s : drawing.table_styles) {
        for (auto& c : s.cellStyles) fall_back(c.textStyle, "Standard");
    }
    for (auto& l : drawing.linetypes) {
        for (auto& e : l.elements) {
            // The style of a linetype element is optional; an element without one names no text
            // style and is passed over.
            if (e.style) fall_back(*e.style, "Standard");
        }
    }
    constexpr std::pair<std::string_view, std::string_view> kCurrent[] = {{"CLAYER", "0"},
                                                                          {"CELTYPE", "ByLayer"},
                                                                          {"TEXTSTYLE", "Standard"},
                                                                          {"DIMSTYLE", "Standard"},
                                                                          {"CMLEADERSTYLE", "Standard"},
                                                                          {"CTABLESTYLE", "Standard"}};
    // A variable that is absent or holds no text is skipped, so no header entry is created here.
    // With "SITE|" going, a CLAYER of "SITE|WALLS" becomes "0", while "WALLS" stays current.
    for (const auto& [var, fallback] : kCurrent) {
        const auto* value = drawing.header.get(var);
        const std::string* text = value != nullptr ? value->if_text() : nullptr;
        if (text != nullptr && load::has_prefix(*text, prefix)) drawing.header.set_str(var, fallback);
    }
}

// References to the xref itself, or to one of its dependent blocks (which go with it).
void references_or_dependents(const EntityStore& store, std::string_view name, std::string_view prefix,
                              std::vector<Handle>& out) {
    for (const auto& e : store) {
        const auto* ins = e->kind.get_if<Type::Insert>();
        // For the xref "SITE" this takes inserts of "SITE" and of "SITE|DOOR", but not those of
        // "SITE2".
        if (ins != nullptr && (ascii::iequals(ins->block, name) || load::has_prefix(ins->block, prefix))) {
            out.push_back(e->handle);
        }
    }
}

}  // namespace

// Counts insert objects in the model, the layouts and the host's own blocks. Two inserts in the
// model and one inside a block "DETAIL" give 3, however often "DETAIL" itself is inserted.
std::size_t reference_count(const Drawing& drawing, std::string_view name) {
    std::vector<Handle> found;
    references_in(drawing.model, name, found);
    for (const auto& layout : drawing.layouts) references_in(layout.entities, name, found);
    for (const auto& [key, block] : drawing.blocks) {
        // Content copied in from other xrefs is not the host's own, so an insert inside a
        // dependent block does not count as a reference.
        if (!brivok_doc::tables::xref_dependent(key)) references_in(block->entities, name, found);
    }
    return found.size();
}

namespace load {

// Empties the xref but keeps its block, path and inserts, so a later load can fill it again. The
// dependent layers and styles stay too, and import skips rows that already exist, so changes made
// to them survive a reload.
void unload(Drawing& drawing, std::string_view name) {
    clear(drawing, name);
    if (auto it = drawing.blocks.find(name); it != drawing.blocks.end()) {
        brivok_doc::cow::make_mut(it->second)->xrefStatus = Unloaded;
    }
}

// Removes the xref with everything that depends on it and returns how many inserts were deleted.
// The order matters: blocks go first, then the remaining objects and rows are moved to fallbacks,
// then the dependent rows are dropped, and the inserts are deleted last.
std::size_t detach(Drawing& drawing, std::string_view name) {
    // An own copy of the name, because the caller's view may point into the block that is erased
    // below while the name is still needed afterwards.
    const std::string stored(name);
    clear(drawing, stored);
    if (auto it = drawing.blocks.find(stored); it != drawing.blocks.end()) drawing.blocks.erase(it);
    const std::string prefix = dependent(stored, "");
    // Must come before the tables are trimmed, or objects would for a time name layers and styles
    // that no longer exist.
    move_off_dependents(drawing.model, prefix);
    for (auto& layout : drawing.layouts) move_off_dependents(layout.entities, prefix);
    for (auto& [key, block] : drawing.blocks) {
        if (holds_prefixed(block->entities, prefix)) move_off_dependents(brivok_doc::cow::make_mut(block)->entities, prefix);
    }
    // Settles the rows that remain, such as a host dimension style using "SITE|NOTES" as its text
    // style, along with the current values in the header.
    move_rows_off_dependents(drawing, prefix);
    drop_prefixed(drawing.layers, prefix);
    drop_prefixed(drawing.linetypes, prefix);
    drop_prefixed(drawing.text_styles, prefix);
    drop_prefixed(drawing.dim_styles, prefix);
    drop_prefixed(drawing.mleader_styles, prefix);
    drop_prefixed(drawing.table_styles, prefix);

    // Inserts in the model and all layouts are gathered before the first removal, since removing
    // entities changes the stores being walked.
    std::vector<Handle> spaces;
    references_or_dependents(drawing.model, stored, prefix, spaces);
    for (const auto& layout : drawing.layouts) references_or_dependents(layout.entities, stored, prefix, spaces);
    for (Handle h : spaces) (void)drawing.remove_entity(h);
    std::size_t removed = spaces.size();
    // Host blocks may contain inserts of the xref as well. Their entities are removed from the
    // block's own store, and the block is made writable only when there is something to remove.
    for (auto& [key, block] : drawing.blocks) {
        std::vector<Handle> inside;
        references_or_dependents(block->entities, stored, prefix, inside);
        if (inside.empty()) continue;
        auto* b = brivok_doc::cow::make_mut(block);
        for (Handle h : inside) (void)b->entities.remove(h);
        // Adds to the count from the spaces: two inserts in the model and one inside a block
        // return 3.
        removed += inside.size();
    }
    return removed;
}

}  // namespace load

}  // namespace brivok_engine::cmd::xref

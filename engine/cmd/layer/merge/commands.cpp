// LAYMRG and LAYDEL: layers merged into another with their objects moved, or deleted with every
// object on them. Every refusal comes before the drawing is taken for writing.
#include <algorithm>
#include <unordered_set>

#include "base/ascii.hpp"
#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/layer/merge/merge.hpp"
#include "engine/cmd/layer/msg.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/entity_layers.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layer::merge {

namespace ascii = brivok_base::ascii;
using brivok_doc::store::EntityStore;

namespace {

// Dimensions drawn from one of these blocks are drawn from their own geometry again: pieces of
// their pictures were erased, and what was left would show them cut short or not at all.
void redraw_dimensions(brivok_doc::Drawing& drawing, const std::unordered_set<std::string>& emptied) {
    using Type = brivok_doc::entity::EntityKind::Type;
    if (emptied.empty()) return;
    const auto redraw = [&](EntityStore& store) {
        std::vector<Handle> hits;
        for (const auto& e : store) {
            const auto* dim = e->kind.get_if<Type::Dimension>();
            if (dim != nullptr && dim->block && emptied.contains(*dim->block)) hits.push_back(e->handle);
        }
        for (Handle h : hits) {
            store.modify(h, [&](brivok_doc::entity::Entity& e) { kit::redrawn(drawing, e, *e.kind.get_if<Type::Dimension>()); });
        }
        return !hits.empty();
    };
    redraw(drawing.model);
    for (auto& layout : drawing.layouts) redraw(layout.entities);
    for (auto& [name, block] : drawing.blocks) {
        const bool holds = std::ranges::any_of(block->entities, [&](const auto& e) {
            const auto* dim = e->kind.template get_if<Type::Dimension>();
            return dim != nullptr && dim->block && emptied.contains(*dim->block);
        });
        if (holds) redraw(brivok_doc::cow::make_mut(block)->entities);
    }
}

// Moves (a target given) or erases the objects on the set's layers in model space, the layouts
// and the block definitions that are not external references; a block is copied only when it
// holds such an object. An attribute on a layer of its own is such an object too: it moves with
// the others, or leaves its block reference. Erasing from a block also redraws the dimensions
// whose pictures it holds. The number of objects.
std::uint64_t walk(brivok_doc::Drawing& drawing, const NameSet& set, const std::string* target) {
    using Type = brivok_doc::entity::EntityKind::Type;
    std::uint64_t count = 0;
    const auto listed = [&](std::string_view name) { return in_set(set, name); };
    const auto hits_in = [&](const EntityStore& store) {
        std::vector<Handle> hits;
        for (const auto& e : store) {
            if (kit::layers::any_layer(*e, listed)) hits.push_back(e->handle);
        }
        return hits;
    };
    // The pieces of a picture block belong to its dimension or table, which is counted itself.
    bool counting = true;
    const auto process = [&](EntityStore& store, const std::vector<Handle>& hits) {
        const std::uint64_t before = count;
        for (Handle h : hits) {
            const bool own = listed(store.get(h)->common.layer);
            if (target != nullptr) {
                store.modify(h, [&](brivok_doc::entity::Entity& e) {
                    if (own) {
                        e.common.layer = *target;
                        ++count;
                    }
                    kit::layers::for_each_attrib_layer(e, [&](std::string& layer) {
                        if (!listed(layer)) return;
                        layer = *target;
                        ++count;
                    });
                });
            } else if (own) {
                store.remove(h);
                ++count;
            } else {
                store.modify(h, [&](brivok_doc::entity::Entity& e) {
                    if (auto* ins = e.kind.get_if<Type::Insert>()) {
                        count += std::erase_if(ins->attribs,
                                               [&](const auto& a) { return a.props.layer && listed(*a.props.layer); });
                    } else if (auto* def = e.kind.get_if<Type::AttDef>()) {
                        def->props.layer.reset();  // the definition itself stays on its own layer
                    }
                });
            }
        }
        if (!counting) count = before;
    };
    process(drawing.model, hits_in(drawing.model));
    for (auto& layout : drawing.layouts) process(layout.entities, hits_in(layout.entities));
    std::unordered_set<std::string> emptied;
    for (auto& [name, block] : drawing.blocks) {
        if (block->xrefPath) continue;
        const auto hits = hits_in(block->entities);
        if (hits.empty()) continue;
        counting = !kit::layers::is_picture(drawing, *block);
        process(brivok_doc::cow::make_mut(block)->entities, hits);
        if (target == nullptr) emptied.insert(name);
    }
    redraw_dimensions(drawing, emptied);
    return count;
}

// Every refusal of `to` and of a missing `from` is "`{key}` is required"; `from` is a name or an
// array of names.
constexpr kit::Param kLaymrgParams[] = {
    kit::value("from").required().bare_refusal(),
    kit::text("to").required().bare_refusal(),
};

// `names` is shown as required, but callers give `name` (a name or an array of names) in its
// place; both are read and joined.
constexpr kit::Param kLaydelParams[] = {
    kit::value("names").unlisted(),
    kit::value("name").unlisted(),
};

std::expected<kit::Answer, EngineError> run_laymrg(Session& session, const kit::Params& p) {
    const std::string_view id = p.id();
    const auto to = p.text("to");
    if (!to) return std::unexpected(to.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& shared = **doc;
    const auto* target_layer = find_given(shared, *to);
    if (target_layer == nullptr) return std::unexpected(bad(id, msg::no_layer(ascii::trim(*to))));
    const std::string target = target_layer->name;
    if (brivok_doc::tables::xref_dependent(target)) return std::unexpected(bad(id, msg::merge_into_xref(target)));
    const auto from = p.given_value("from");
    if (!from) return std::unexpected(from.error());
    auto sources = resolve_sources(shared, id, names_of(*from), false);
    if (!sources) return std::unexpected(sources.error());
    for (const auto& s : *sources) {
        if (ascii::iequals(s, target)) return std::unexpected(bad(id, msg::merge_into_itself(target)));
    }
    const NameSet set = lower_set(*sources);
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& drawing = **d;
    const std::uint64_t moved = walk(drawing, set, &target);
    forget_in_viewports(drawing, set);
    for (const auto& s : *sources) drawing.rename_kept_layer_refs(s, target);
    remove_layers(drawing, set);
    std::string message = msg::merged(quoted(*sources), target, plural(moved));
    if (in_set(set, current_layer(drawing))) {
        set_current_thawed(drawing, target);
        message += msg::merged_current(target);
    }
    kit::Answer a = kit::Answer::object();
    a.set("into", target).set("merged", *sources).set("moved", moved).set("message", message);
    return a;
}

std::expected<kit::Answer, EngineError> run_laydel(Session& session, const kit::Params& p) {
    const std::string_view id = p.id();
    const auto names_given = p.opt_value("names");
    if (!names_given) return std::unexpected(names_given.error());
    const auto name_given = p.opt_value("name");
    if (!name_given) return std::unexpected(name_given.error());
    std::vector<std::string> names = names_of(*names_given);
    for (auto& n : names_of(*name_given)) names.push_back(std::move(n));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    auto sources = resolve_sources(**doc, id, names, true);
    if (!sources) return std::unexpected(sources.error());
    const NameSet set = lower_set(*sources);
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& drawing = **d;
    const std::uint64_t erased = walk(drawing, set, nullptr);
    forget_in_viewports(drawing, set);
    remove_layers(drawing, set);
    session.set_selection({});
    kit::Answer a = kit::Answer::object();
    a.set("deleted", *sources).set("erased", erased).set("message", msg::deleted(quoted(*sources), plural(erased)));
    return a;
}

}  // namespace

const kit::Register commands_commands{
    kit::Command("laymrg", "Layer Merge", kRowDefaults)
        .menu({"Format", "Layer Tools", "Layer Merge"})
        .params("{from: [names], to} (the from layers' objects move to `to`, then the from layers are deleted)")
        .schema(kLaymrgParams)
        .machine(&laymrg_machine)
        .run(&run_laymrg),
    kit::Command("laydel", "Layer Delete", kRowDefaults)
        .menu({"Format", "Layer Tools", "Layer Delete"})
        .params("{names: [...]} (deletes the layers and every object on them)")
        .schema(kLaydelParams)
        .machine(&laydel_machine)
        .run(&run_laydel),
};

}  // namespace brivok_engine::cmd::layer::merge

// The driver, the shared walks, and stages 1 to 6: the tables and header values the rest of the
// drawing relies on, then the entity records themselves. Stages 7 to 12 are in references.cpp.
#include "engine/audit/repair.hpp"

#include <limits>

#include "base/ascii.hpp"
#include "doc/cow.hpp"
#include "doc/current_record.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/name.hpp"
#include "engine/audit/stages.hpp"
#include "engine/finite.hpp"

namespace brivok_engine::audit {

namespace {

using brivok_doc::Drawing;
using brivok_doc::entity::Entity;
using brivok_doc::entity::EntityKind;
using brivok_doc::tables::find_named;
namespace tables = brivok_doc::tables;

constexpr std::string_view kTables = "tables";
constexpr std::string_view kHeader = "header";

// ---- stage 1 ----

void required_entries(Drawing& d, std::vector<Issue>& out) {
    auto missing = [&](std::string_view word, std::string_view name) {
        out.push_back(issue(Kind::MissingTableEntry, kTables, std::nullopt,
                            "the " + std::string(word) + " " + in_quotes(name) + " is missing",
                            "recreated with default properties"));
    };
    if (find_named(d.layers, "0") == nullptr) {
        missing("layer", "0");
        d.layers.insert(d.layers.begin(), tables::Layer());
    }
    for (std::string_view name : {"ByBlock", "ByLayer"}) {
        if (find_named(d.linetypes, name) == nullptr) {
            missing("linetype", name);
            d.linetypes.push_back(tables::Linetype{std::string(name), "", {}});
        }
    }
    if (find_named(d.linetypes, "Continuous") == nullptr) {
        missing("linetype", "Continuous");
        d.linetypes.push_back(tables::Linetype::continuous());
    }
    if (find_named(d.text_styles, "Standard") == nullptr) {
        missing("text style", "Standard");
        d.text_styles.insert(d.text_styles.begin(), tables::TextStyle());
    }
    if (find_named(d.dim_styles, "Standard") == nullptr) {
        missing("dimension style", "Standard");
        d.dim_styles.insert(d.dim_styles.begin(), tables::DimStyle());
    }
    if (find_named(d.mleader_styles, "Standard") == nullptr) {
        missing("multileader style", "Standard");
        d.mleader_styles.insert(d.mleader_styles.begin(), tables::MLeaderStyle());
    }
    if (find_named(d.table_styles, "Standard") == nullptr) {
        missing("table style", "Standard");
        d.table_styles.insert(d.table_styles.begin(), tables::TableStyle());
    }
}

// ---- stages 2 and 3 ----

void layer_linetypes(Drawing& d, std::vector<Issue>& out) {
    for (auto& layer : d.layers) {
        if (find_named(d.linetypes, layer.linetype) != nullptr) continue;
        out.push_back(issue(Kind::MissingLinetype, kTables, std::nullopt,
                            "layer " + in_quotes(layer.name) + " uses linetype " + in_quotes(layer.linetype) +
                                ", which doesn't exist",
                            "set to Continuous"));
        layer.linetype = "Continuous";
    }
}

template <class Styles>
void style_text_styles(Drawing& d, Styles& styles, std::string_view word, std::vector<Issue>& out) {
    for (auto& style : styles) {
        if (find_named(d.text_styles, style.textStyle) != nullptr) continue;
        out.push_back(issue(Kind::MissingTextStyle, kTables, std::nullopt,
                            std::string(word) + " " + in_quotes(style.name) + " uses text style " +
                                in_quotes(style.textStyle) + ", which doesn't exist",
                            "set to Standard"));
        style.textStyle = "Standard";
    }
}

// ---- stage 4 ----

void current_values(Drawing& d, std::vector<Issue>& out) {
    for (const brivok_doc::CurrentRecord& row : brivok_doc::current_records()) {
        const auto* value = d.header.get(row.var);
        if (value == nullptr) continue;
        const std::string* text = value->if_text();
        if (text != nullptr && row.stored(d, *text)) continue;
        const std::string shown = text != nullptr ? in_quotes(*text) : std::string("a value that is not a name");
        out.push_back(issue(Kind::MissingCurrent, kHeader, std::nullopt,
                            "the current " + std::string(row.word) + " (" + std::string(row.var) + ") is " + shown +
                                ", which doesn't exist",
                            "set to " + std::string(row.fallback)));
        d.header.set_str(row.var, row.fallback);
    }
}

// ---- stage 5 ----

void next_handle(Drawing& d, std::vector<Issue>& out) {
    bool any = false;
    std::uint64_t largest = 0;
    each_entity(d, [&](const Entity& e) {
        any = true;
        largest = std::max(largest, e.handle.value());
    });
    // An exhausted counter gives out nothing more, so it can't give out a handle in use.
    if (!any || d.next_handle.exhausted() || largest < d.next_handle.next()) return;
    out.push_back(issue(Kind::Handseed, kHeader, std::nullopt,
                        "the next handle (" + brivok_doc::Handle(d.next_handle.next()).hex() +
                            ") is not above the largest one in use (" + brivok_doc::Handle(largest).hex() + ")",
                        "moved past it"));
    if (largest == std::numeric_limits<std::uint64_t>::max()) {
        // Every handle is spent: the counter refuses from now on rather than repeat the largest.
        d.next_handle = brivok_doc::HandleCounter(largest);
        (void)d.next_handle.take();
    } else {
        d.next_handle = brivok_doc::HandleCounter(largest + 1);
    }
}

// ---- stage 6 ----

std::optional<std::string_view> geometry_problem(const EntityKind& kind) {
    using T = EntityKind::Type;
    if (const auto* l = kind.get_if<T::Line>()) {
        if (l->a == l->b) return "has zero length";
    } else if (const auto* c = kind.get_if<T::Circle>()) {
        if (!(c->radius > 0)) return "has no radius";
    } else if (const auto* a = kind.get_if<T::Arc>()) {
        if (!(a->radius > 0)) return "has no radius";
    } else if (const auto* e = kind.get_if<T::Ellipse>()) {
        if (!(e->major.len() > 0) || !(e->ratio > 0)) return "has no size";
    }
    return std::nullopt;
}

void entity_records(Drawing& d, std::vector<Issue>& out) {
    std::unordered_set<Handle> seen;
    for (const Loc& loc : locations(d)) {
        const std::string label = loc.label(d.layouts);
        std::vector<Action> actions;
        const auto* store = store_of(d, loc);
        if (store == nullptr) continue;
        for (const auto& e : *store) {
            std::optional<std::string_view> problem;
            if (!finite::numbers_finite(*e)) {
                problem = "has infinite or undefined numbers";
            } else {
                problem = geometry_problem(e->kind);
            }
            if (problem) {
                const std::string name(e->kind.type_name());
                out.push_back(issue(Kind::InvalidGeometry, label, e->handle, name + " " + std::string(*problem),
                                    "removed"));
                actions.push_back(Action{Action::Remove{e->handle}});
                continue;
            }
            std::string_view handle_problem;
            if (e->handle.value() == 0) {
                handle_problem = "has no handle";
            } else if (!seen.insert(e->handle).second) {
                handle_problem = "has the same handle as another object";
            } else {
                continue;
            }
            const std::string name(e->kind.type_name());
            out.push_back(issue(Kind::DuplicateHandle, label, e->handle, name + " " + std::string(handle_problem),
                                "given a new handle"));
            actions.push_back(Action{Action::Rehandle{e->handle}});
        }
        apply(d, loc, std::move(actions));
    }
}

}  // namespace

const brivok_doc::store::EntityStore* store_of(const Drawing& d, const Loc& loc) {
    if (std::holds_alternative<Loc::Model>(loc.where)) return &d.model;
    if (const auto* l = std::get_if<Loc::Layout>(&loc.where)) {
        return l->index < d.layouts.size() ? &d.layouts[l->index].entities : nullptr;
    }
    auto it = d.blocks.find(std::get<Loc::Block>(loc.where).name);
    return it == d.blocks.end() ? nullptr : &it->second->entities;
}

namespace {

// An xref's block and the blocks it brought ("NAME|..."): what they hold comes from its file and
// the next load replaces it, so a mend there would come back with every reload.
bool holds_xref_content(const Drawing& d, const std::string& name, const tables::Block& block) {
    if (block.xrefPath) return true;
    const std::size_t bar = name.find('|');
    if (bar == std::string::npos || bar == 0) return false;
    const auto owner = d.block(std::string_view(name).substr(0, bar));
    return owner != nullptr && owner->xrefPath.has_value();
}

}  // namespace

std::vector<Loc> locations(const Drawing& d) {
    std::vector<Loc> out;
    out.reserve(1 + d.layouts.size() + d.blocks.size());
    out.push_back(Loc::model());
    for (std::size_t i = 0; i < d.layouts.size(); ++i) out.push_back(Loc::layout(i));
    for (const auto& [name, block] : d.blocks) {
        if (!holds_xref_content(d, name, *block)) out.push_back(Loc::block(name));
    }
    return out;
}

void each_entity(const Drawing& d, brivok_base::FunctionRef<void(const Entity&)> visit) {
    for (const auto& e : d.model) visit(*e);
    for (const auto& layout : d.layouts) {
        for (const auto& e : layout.entities) visit(*e);
    }
    for (const auto& [name, block] : d.blocks) {
        for (const auto& e : block->entities) visit(*e);
    }
}

std::unordered_set<Handle> all_handles(const Drawing& d) {
    std::unordered_set<Handle> out;
    each_entity(d, [&](const Entity& e) { out.insert(e.handle); });
    return out;
}

void apply(Drawing& d, const Loc& loc, std::vector<Action> actions) {
    if (actions.empty()) return;
    std::vector<std::optional<Handle>> fresh;
    for (const Action& a : actions) {
        if (std::holds_alternative<Action::Rehandle>(a.what)) {
            auto h = d.next_handle.take();
            fresh.push_back(h ? std::optional<Handle>(*h) : std::nullopt);
        }
    }
    brivok_doc::store::EntityStore* store = nullptr;
    if (std::holds_alternative<Loc::Model>(loc.where)) {
        store = &d.model;
    } else if (const auto* l = std::get_if<Loc::Layout>(&loc.where)) {
        if (l->index >= d.layouts.size()) return;
        store = &d.layouts[l->index].entities;
    } else {
        auto it = d.blocks.find(std::get<Loc::Block>(loc.where).name);
        if (it == d.blocks.end()) return;
        store = &brivok_doc::cow::make_mut(it->second)->entities;
    }
    std::size_t next_fresh = 0;
    for (Action& a : actions) {
        if (auto* r = std::get_if<Action::Remove>(&a.what)) {
            (void)store->remove(r->handle);
        } else if (auto* p = std::get_if<Action::Replace>(&a.what)) {
            Entity copy = *p->entity;
            (void)store->replace(std::move(copy));
        } else {
            const Handle old = std::get<Action::Rehandle>(a.what).handle;
            const std::optional<Handle> h = fresh[next_fresh++];
            // Without a fresh handle (the counter is spent) the entity stays as it is: taking it
            // out would lose it.
            if (!h || !store->contains(old)) continue;
            auto removed = store->remove(old);
            Entity moved{*h, removed->common, removed->kind};
            (void)store->push(std::move(moved));
        }
    }
}

std::vector<Issue> repair(Drawing& d) {
    std::vector<Issue> out;
    required_entries(d, out);
    layer_linetypes(d, out);
    style_text_styles(d, d.dim_styles, "dimension style", out);
    style_text_styles(d, d.mleader_styles, "multileader style", out);
    current_values(d, out);
    next_handle(d, out);
    entity_records(d, out);
    missing_blocks(d, out);
    missing_layers(d, out);
    entity_references(d, out);
    block_cycles(d, out);
    groups_and_constraints(d, out);
    return out;
}

Report fix(Drawing& d) { return Report{repair(d), true}; }

}  // namespace brivok_engine::audit

// The rules every removal of layers by name follows.
#include <algorithm>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/layer/merge/merge.hpp"
#include "engine/cmd/layer/msg.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"

namespace brivok_engine::cmd::layer::merge {

namespace ascii = brivok_base::ascii;
using brivok_doc::entity::Entity;
using brivok_doc::entity::EntityKind;
using brivok_doc::entity::Viewport;

namespace {

constexpr std::size_t kMaxNames = 10'000;

bool mentions(const Viewport& vp, const NameSet& set) {
    return std::ranges::any_of(vp.frozenLayers, [&](const std::string& n) { return in_set(set, n); }) ||
           std::ranges::any_of(vp.layerColors, [&](const auto& pair) { return in_set(set, pair.first); });
}

}  // namespace

NameSet lower_set(const std::vector<std::string>& names) {
    NameSet set;
    for (const auto& n : names) set.insert(ascii::lower(n));
    return set;
}

bool in_set(const NameSet& set, std::string_view name) {
    if (set.empty()) return false;
    return set.contains(ascii::lower(name));
}

void remove_layers(brivok_doc::Drawing& drawing, const NameSet& set) {
    std::erase_if(drawing.layers, [&](const auto& l) { return in_set(set, l.name); });
}

bool named_in_viewports(const brivok_doc::Drawing& drawing, const NameSet& set) {
    for (const auto& layout : drawing.layouts) {
        for (const auto& e : layout.entities) {
            const auto* vp = e->kind.get_if<EntityKind::Type::Viewport>();
            if (vp != nullptr && mentions(*vp, set)) return true;
        }
    }
    return false;
}

void forget_in_viewports(brivok_doc::Drawing& drawing, const NameSet& set) {
    for (auto& layout : drawing.layouts) {
        std::vector<Handle> hits;
        for (const auto& e : layout.entities) {
            const auto* vp = e->kind.get_if<EntityKind::Type::Viewport>();
            if (vp != nullptr && mentions(*vp, set)) hits.push_back(e->handle);
        }
        for (Handle h : hits) {
            layout.entities.modify(h, [&](Entity& e) {
                auto* vp = e.kind.get_if<EntityKind::Type::Viewport>();
                std::erase_if(vp->frozenLayers, [&](const std::string& n) { return in_set(set, n); });
                std::erase_if(vp->layerColors, [&](const auto& pair) { return in_set(set, pair.first); });
            });
        }
    }
}

std::vector<Handle> on_layers(const brivok_doc::store::EntityStore& store, const NameSet& set) {
    std::vector<Handle> out;
    if (set.empty()) return out;
    std::string key;
    for (const auto& e : store) {
        key.clear();
        ascii::append_lower(key, e->common.layer);
        if (set.contains(key)) out.push_back(e->handle);
    }
    return out;
}

std::string quoted(const std::vector<std::string>& names) {
    std::string joined;
    for (const auto& n : names) {
        if (!joined.empty()) joined += ", ";
        joined += fmt::format("\"{}\"", brivok_base::quote::text(n));
    }
    return fmt::format("{} {}", names.size() == 1 ? "layer" : "layers", joined);
}

std::string plural(std::uint64_t count) { return count == 1 ? "1 object" : fmt::format("{} objects", count); }

bool protected_layer(std::string_view name) { return name == "0" || ascii::iequals(name, "Defpoints"); }

std::vector<std::string> names_param(const Json& params, std::string_view key) { return names_of(member(params, key)); }

std::vector<std::string> names_of(const Json* v) {
    std::vector<std::string> out;
    if (v == nullptr) return out;
    if (v->is_string()) {
        out.push_back(v->get<std::string>());
    } else if (v->is_array()) {
        for (const Json& item : *v) {
            if (out.size() == kMaxNames) break;
            if (item.is_string()) out.push_back(item.get<std::string>());
        }
    }
    return out;
}

std::optional<std::string> source_refusal(const brivok_doc::Drawing& drawing, std::string_view name, bool del) {
    const std::string_view verb = del ? "delete" : "merge";
    if (protected_layer(name)) return msg::cannot_remove(verb, name);
    if (brivok_doc::tables::xref_dependent(name)) return msg::cannot_remove_xref(verb, name);
    if (del && ascii::iequals(name, current_layer(drawing))) return msg::cannot_delete_current(name);
    return std::nullopt;
}

const brivok_doc::tables::Layer* find_given(const brivok_doc::Drawing& drawing, std::string_view given) {
    if (const auto* layer = drawing.layer(given)) return layer;
    return drawing.layer(ascii::trim(given));
}

std::expected<std::vector<std::string>, EngineError> resolve_sources(const brivok_doc::Drawing& drawing,
                                                                     std::string_view id,
                                                                     const std::vector<std::string>& names, bool del) {
    std::vector<std::string> out;
    NameSet chosen;
    for (const auto& given : names) {
        const auto* layer = find_given(drawing, given);
        if (layer == nullptr) return std::unexpected(bad(id, msg::no_layer(ascii::trim(given))));
        if (auto refusal = source_refusal(drawing, layer->name, del)) return std::unexpected(bad(id, *refusal));
        if (chosen.insert(ascii::lower(layer->name)).second) out.push_back(layer->name);
    }
    if (out.empty()) return std::unexpected(bad(id, del ? msg::kNamesRequired : msg::kFromRequired));
    return out;
}

}  // namespace brivok_engine::cmd::layer::merge

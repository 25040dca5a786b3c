// The layer listing: every layer with its properties, whether it is current and whether any
// object lies on it, and the names of the saved layer states.
#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/in_use.hpp"
#include "engine/cmd/layer/layer.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layer {

namespace ascii = brivok_base::ascii;
using brivok_color::Color;

namespace {

// Calls visit(store) for model space, each layout's paper space and each block definition in
// name order until it answers false.
template <class F>
void for_each_store(const brivok_doc::Drawing& drawing, F&& visit) {
    if (!visit(drawing.model)) return;
    for (const auto& layout : drawing.layouts) {
        if (!visit(layout.entities)) return;
    }
    for (const auto& [name, block] : drawing.blocks) {
        if (!visit(block->entities)) return;
    }
}

}  // namespace

namespace {

// The folded layer names of every entity, with no bound: what deleting a layer has to know.
kit::FoldedNames all_layers(const brivok_doc::Drawing& drawing) {
    kit::FoldedNames used;
    std::string key;
    for_each_store(drawing, [&](const brivok_doc::store::EntityStore& store) {
        for (const auto& e : store) {
            key.clear();
            ascii::append_lower(key, e->common.layer);
            if (!used.contains(key)) used.insert(key);
        }
        return true;
    });
    return used;
}

}  // namespace

bool has_objects(Session& session, const brivok_doc::Drawing& drawing, std::string_view layer) {
    if (const auto kept = kit::kept_names(session, drawing, kit::UsedNames::Layers, &all_layers)) {
        return kept->contains(ascii::lower(layer));
    }
    return has_objects(drawing, layer);
}

bool has_objects(const brivok_doc::Drawing& drawing, std::string_view layer) {
    bool found = false;
    for_each_store(drawing, [&](const brivok_doc::store::EntityStore& store) {
        for (const auto& e : store) {
            if (ascii::iequals(e->common.layer, layer)) {
                found = true;
                break;
            }
        }
        return !found;
    });
    return found;
}

Json layer_json(const brivok_doc::tables::Layer& layer, bool current) {
    const Color seven = Color::index(7);
    return Json{
        {"name", layer.name},
        {"on", layer.on},
        {"frozen", layer.frozen},
        {"locked", layer.locked},
        {"plot", layer.plot},
        {"color", layer.color.name()},
        {"colorRgb", layer.color.resolve(seven, seven).hex()},
        {"linetype", layer.linetype},
        {"lineweight", layer.lineweight.name()},
        {"transparency", layer.transparency},
        {"description", layer.description},
        {"current", current},
        {"newVpFreeze", layer.vpFreezeNew},
        {"plotStyle", layer.plotStyle},
    };
}

std::expected<Json, EngineError> run_list(Session& session, const Json&) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& d = **doc;
    const std::string current = current_layer(d);
    const NameSet used = used_layers(d);
    Json layers = Json::array();
    for (const auto& l : d.layers) {
        Json rec = layer_json(l, ascii::iequals(l.name, current));
        rec["used"] = used.contains(ascii::lower(l.name));
        layers.push_back(std::move(rec));
    }
    Json states = Json::array();
    for (const auto& s : d.layer_states) states.push_back(s.name);
    return Json{{"layers", std::move(layers)}, {"states", std::move(states)}};
}

}  // namespace brivok_engine::cmd::layer

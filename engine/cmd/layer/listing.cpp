// The layer listing: every layer with its properties, whether it is current and whether any
// object lies on it, and the names of the saved layer states.
#include "base/ascii.hpp"
#include "base/json_sink.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/entity_layers.hpp"
#include "engine/cmd/kit/in_use.hpp"
#include "engine/cmd/kit/name_refs.hpp"
#include "engine/cmd/layer/layer.hpp"
#include "engine/cmd/layer/prompts/prompts.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layer {

namespace ascii = brivok_base::ascii;
using brivok_color::Color;

namespace {

// Calls visit(store) for model space, each layout's paper space and each block definition in
// name order until it answers false; pictures no object draws are passed over.
template <class F>
void for_each_store(const brivok_doc::Drawing& drawing, F&& visit) {
    if (!visit(drawing.model)) return;
    for (const auto& layout : drawing.layouts) {
        if (!visit(layout.entities)) return;
    }
    const NameSet idle = kit::layers::idle_pictures(drawing);
    for (const auto& [name, block] : drawing.blocks) {
        if (idle.contains(ascii::lower(block->name))) continue;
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
            kit::layers::for_each_layer(*e, [&](std::string_view name) {
                key.clear();
                ascii::append_lower(key, name);
                if (!used.contains(key)) used.insert(key);
            });
            kit::kept_entity_names(drawing, *e, "LAYER", [&](const std::string& name) { used.insert(ascii::lower(name)); });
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
            if (kit::layers::any_layer(*e, [&](std::string_view n) { return ascii::iequals(n, layer); })) {
                found = true;
                break;
            }
            // An object kept as read may name the layer by handle, as another application's does.
            kit::kept_entity_names(drawing, *e, "LAYER", [&](const std::string& n) { found = found || ascii::iequals(n, layer); });
            if (found) break;
        }
        return !found;
    });
    return found;
}

namespace {

// The listing of every layer: its properties, whether it is current and whether any object
// lies on it.
struct LayerList {
    const brivok_doc::Drawing* drawing;
    const std::string* current;
    const NameSet* used;
};

void serialize(brivok_base::json::Sink& sink, const LayerList& list) {
    const Color seven = Color::index(7);
    sink.begin_array();
    for (const auto& layer : list.drawing->layers) {
        sink.begin_object();
        sink.member("color", std::string_view(layer.color.name()));
        sink.member("colorRgb", std::string_view(layer.color.resolve(seven, seven).hex()));
        sink.member("current", ascii::iequals(layer.name, *list.current));
        sink.member("description", std::string_view(layer.description));
        sink.member("frozen", layer.frozen);
        sink.member("linetype", std::string_view(layer.linetype));
        sink.member("lineweight", std::string_view(layer.lineweight.name()));
        sink.member("locked", layer.locked);
        sink.member("name", std::string_view(layer.name));
        sink.member("newVpFreeze", layer.vpFreezeNew);
        sink.member("on", layer.on);
        sink.member("plot", layer.plot);
        sink.member("plotStyle", std::string_view(layer.plotStyle));
        sink.key("transparency");
        sink.uinteger(layer.transparency);
        sink.member("used", list.used->contains(ascii::lower(layer.name)));
        sink.end_object();
    }
    sink.end_array();
}

struct StateNames {
    const std::vector<brivok_doc::tables::LayerState>* states;
};

void serialize(brivok_base::json::Sink& sink, const StateNames& l) {
    sink.begin_array();
    for (const auto& st : *l.states) sink.string(st.name);
    sink.end_array();
}

std::expected<kit::Answer, EngineError> run_layer(Session& session, const kit::Params&) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& d = **doc;
    const std::string current = current_layer(d);
    const NameSet used = used_layers(d);
    kit::Answer a = kit::Answer::object();
    a.record("layers", LayerList{&d, &current, &used}).record("states", StateNames{&d.layer_states});
    return a;
}

}  // namespace

const kit::Register listing_commands{
    kit::Command("layer", "Layers", kRowDefaults)
        .menu({"Format", "Layers"})
        .aliases({"la", "layers", "-layer"})
        .params("{} → layers, states (typed -LAYER: option prompts)")
        .machine(&prompts::layer_machine)
        .run(&run_layer),
};

}  // namespace brivok_engine::cmd::layer

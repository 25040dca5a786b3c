// The layer-table records kept in the header and LAYERP, which puts the recorded table back.
#include "doc/drawing.hpp"
#include "doc/tables/layer_json.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/layer/layer.hpp"
#include "engine/cmd/layer/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layer {

void prev_push(brivok_doc::Drawing& drawing) {
    drawing.header.set_str(kPreviousVar, brivok_doc::tables::layers_to_json(drawing.layers));
}

void prev_push_changed(brivok_doc::Drawing& drawing, const std::vector<brivok_doc::tables::Layer>& before) {
    if (drawing.layers != before) drawing.header.set_str(kPreviousVar, brivok_doc::tables::layers_to_json(before));
}

void set_current_thawed(brivok_doc::Drawing& drawing, const std::string& name) {
    if (auto* layer = drawing.layer(name)) layer->frozen = false;
    drawing.header.set_str("CLAYER", name);
}

void restore_layers(brivok_doc::Drawing& drawing, const std::vector<brivok_doc::tables::Layer>& recorded) {
    // Only the layers in both: a layer made since the record keeps its properties and a layer
    // deleted since stays deleted, so no object is left on a layer the table lost.
    const std::string current = current_layer(drawing);
    for (auto& layer : drawing.layers) {
        if (const auto* was = brivok_doc::tables::find_named(recorded, layer.name)) {
            std::string name = std::move(layer.name);
            const bool frozen = layer.frozen;
            take_kept_row(drawing, layer, *was);
            layer.name = std::move(name);
            // A layer made current since the record, and thawed for it, stays thawed.
            keep_current_thawed(layer, frozen, current);
        }
    }
}

namespace {

std::expected<kit::Answer, EngineError> run_layerp(Session& session, const kit::Params& p) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto recorded = read_record(**doc, kPreviousVar);
    if (!recorded) return std::unexpected(p.bad(msg::kNoPrevious));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    restore_layers(**d, *recorded);
    kit::Answer a = kit::Answer::object();
    a.set("message", msg::kRestoredPrevious);
    return a;
}

}  // namespace

const kit::Register previous_commands{
    kit::Command("layerp", "Previous Layer", kRowDefaults)
        .menu({"Format", "Layer Tools", "Previous Layer"})
        .params("")
        .run(&run_layerp),
};

}  // namespace brivok_engine::cmd::layer

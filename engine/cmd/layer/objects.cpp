// The object layer tools: layers changed through the objects on them (freeze, off, lock, unlock,
// make current), objects moved to the current or a named layer, and every layer turned on or
// thawed at once.
#include <algorithm>
#include <utility>

#include "base/json_sink.hpp"
#include "doc/drawing.hpp"
#include "doc/tables/name.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/entity_layers.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/cmd/layer/layer.hpp"
#include "engine/cmd/layer/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layer {

using brivok_doc::tables::Layer;

namespace {

using Edit = void (*)(Layer&);

// Layer names as an answer's array of texts.
struct LayerNames {
    const std::vector<std::string>* names;
};

void serialize(brivok_base::json::Sink& sink, const LayerNames& l) {
    sink.begin_array();
    for (const std::string& n : *l.names) sink.string(n);
    sink.end_array();
}

kit::Answer changed(std::size_t n) {
    kit::Answer a = kit::Answer::object();
    a.set("changed", n);
    return a;
}

// The layers of the targets given the edit: LAYERP records the table as it was, when it changed;
// the current layer is never left frozen.
std::expected<kit::Answer, EngineError> set_obj_layers(Session& session, const kit::Params& p, Edit edit) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    auto names = obj_layers(session, *handles);
    if (!names) return std::unexpected(names.error());
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& drawing = **d;
    const std::string current = current_layer(drawing);
    const std::vector<Layer> before = drawing.layers;
    for (const auto& name : *names) {
        Layer* layer = drawing.layer(name);
        if (layer == nullptr) continue;
        const bool was_frozen = layer->frozen;
        edit(*layer);
        keep_current_thawed(*layer, was_frozen, current);
    }
    prev_push_changed(drawing, before);
    session.set_selection({});
    kit::Answer a = kit::Answer::object();
    a.record("layers", LayerNames{&*names});
    return a;
}

// Every layer given the edit, LAYERP recording the table as it was, when it changed.
std::expected<kit::Answer, EngineError> set_all_layers(Session& session, Edit edit) {
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    const std::vector<Layer> before = (*d)->layers;
    for (auto& l : (*d)->layers) edit(l);
    prev_push_changed(**d, before);
    return kit::Answer();
}

// The targets moved onto `layer`, as the text is given; those on locked layers stay where they
// are and are not counted. A handle that names nothing fails the command, and the session then
// puts the drawing back as it was.
std::expected<kit::Answer, EngineError> move_to(Session& session, const std::vector<Handle>& targets,
                                                const std::string& layer, bool ensure) {
    const std::vector<Handle> movable = kit::unlocked(session, targets);
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    if (ensure) (*d)->ensure_layer(layer);
    // An object already on the layer is not counted.
    std::size_t n = 0;
    for (Handle h : movable) {
        const brivok_doc::Drawing& drawing = **d;
        auto moved = (*d)->modify_entity_changed(h, [&](brivok_doc::entity::Entity& e) {
            const std::string was = std::exchange(e.common.layer, layer);
            kit::layers::moved_from(drawing, e, was);
        });
        if (!moved) return std::unexpected(EngineError::from(moved.error()));
        if (*moved) ++n;
    }
    return changed(n);
}

}  // namespace

std::expected<std::vector<std::string>, EngineError> obj_layers(const Session& session, std::span<const Handle> targets) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    std::vector<std::string> names;
    for (Handle h : targets) {
        if (auto e = (*doc)->entity(h)) names.push_back(e->common.layer);
    }
    std::ranges::sort(names);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

namespace {

constexpr kit::Param kObjectsParams[] = {kit::handles()};
// Every refusal of `layer` is "`layer` is required".
constexpr kit::Param kLaymchParams[] = {kit::handles(), kit::text("layer").required().bare_refusal()};

std::expected<kit::Answer, EngineError> run_layfrz(Session& session, const kit::Params& p) {
    return set_obj_layers(session, p, [](Layer& l) { l.frozen = true; });
}
std::expected<kit::Answer, EngineError> run_layoff(Session& session, const kit::Params& p) {
    return set_obj_layers(session, p, [](Layer& l) { l.on = false; });
}
std::expected<kit::Answer, EngineError> run_laylck(Session& session, const kit::Params& p) {
    return set_obj_layers(session, p, [](Layer& l) { l.locked = true; });
}
std::expected<kit::Answer, EngineError> run_layulk(Session& session, const kit::Params& p) {
    return set_obj_layers(session, p, [](Layer& l) { l.locked = false; });
}
std::expected<kit::Answer, EngineError> run_layon(Session& session, const kit::Params&) {
    return set_all_layers(session, [](Layer& l) { l.on = true; });
}
std::expected<kit::Answer, EngineError> run_laythw(Session& session, const kit::Params&) {
    return set_all_layers(session, [](Layer& l) { l.frozen = false; });
}

std::expected<kit::Answer, EngineError> run_laycur(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    if (targets->empty()) return changed(0);
    return move_to(session, *targets, current_layer(**doc), false);
}

std::expected<kit::Answer, EngineError> run_laymch(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    const auto layer = p.text("layer");
    if (!layer) return std::unexpected(layer.error());
    // A name the layer table could not keep (a "|" would be dropped on saving) makes no layer.
    if (!valid_name(*layer)) return std::unexpected(p.bad(msg::kInvalidName));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const bool missing = (*doc)->layer(*layer) == nullptr;
    if (targets->empty() && !missing) return changed(0);
    return move_to(session, *targets, *layer, missing);
}

std::expected<kit::Answer, EngineError> run_laymcur(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    auto names = obj_layers(session, *handles);
    if (!names) return std::unexpected(names.error());
    if (names->empty()) return std::unexpected(p.bad(msg::kSelectObject));
    if (auto why = brivok_engine::msg::xref_refusal("layer", names->front())) return std::unexpected(p.bad(*why));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    set_current_thawed(**d, names->front());
    kit::Answer a = kit::Answer::object();
    a.set("message", msg::now_current(names->front()));
    return a;
}

MachineResult laycur_machine(Session&) { return std::make_unique<kit::SelectRun>("laycur", "LAYCUR"); }
MachineResult layfrz_machine(Session&) {
    return std::make_unique<kit::SelectRun>("layfrz", "LAYFRZ", std::string(msg::kFreezePrompt));
}
MachineResult layoff_machine(Session&) {
    return std::make_unique<kit::SelectRun>("layoff", "LAYOFF", std::string(msg::kOffPrompt));
}
MachineResult laylck_machine(Session&) {
    return std::make_unique<kit::SelectRun>("laylck", "LAYLCK", std::string(msg::kLockPrompt));
}
MachineResult layulk_machine(Session&) {
    return std::make_unique<kit::SelectRun>("layulk", "LAYULK", std::string(msg::kUnlockPrompt));
}

std::vector<std::string_view> tools(std::string_view item) { return {"Format", "Layer Tools", item}; }

}  // namespace

const kit::Register objects_commands{
    kit::Command("laymcur", "Make Object's Layer Current", kRowDefaults)
        .params("{handles?}")
        .schema(kObjectsParams)
        .run(&run_laymcur),
    kit::Command("laymch", "Layer Match", kRowDefaults)
        .menu(tools("Layer Match"))
        .params("{handles?, layer}")
        .schema(kLaymchParams)
        .run(&run_laymch),
    kit::Command("laycur", "Change to Current Layer", kRowDefaults)
        .menu(tools("Change to Current Layer"))
        .params("{handles?}")
        .schema(kObjectsParams)
        .machine(&laycur_machine)
        .run(&run_laycur),
    kit::Command("layfrz", "Freeze Layer", kRowDefaults)
        .menu(tools("Freeze Layer"))
        .params("{handles?}")
        .schema(kObjectsParams)
        .machine(&layfrz_machine)
        .run(&run_layfrz),
    kit::Command("layoff", "Layer Off", kRowDefaults)
        .menu(tools("Layer Off"))
        .params("{handles?}")
        .schema(kObjectsParams)
        .machine(&layoff_machine)
        .run(&run_layoff),
    kit::Command("laylck", "Lock Layer", kRowDefaults)
        .menu(tools("Lock Layer"))
        .params("{handles?}")
        .schema(kObjectsParams)
        .machine(&laylck_machine)
        .run(&run_laylck),
    kit::Command("layulk", "Unlock Layer", kRowDefaults)
        .menu(tools("Unlock Layer"))
        .params("{handles?}")
        .schema(kObjectsParams)
        .machine(&layulk_machine)
        .run(&run_layulk),
    kit::Command("layon", "Turn All Layers On", kRowDefaults).params("").run(&run_layon),
    kit::Command("laythw", "Thaw All Layers", kRowDefaults).params("").run(&run_laythw),
};

}  // namespace brivok_engine::cmd::layer

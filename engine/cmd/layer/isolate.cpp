// Layer isolation: every layer without the chosen objects turned off, and put back.
#include <algorithm>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "doc/drawing.hpp"
#include "doc/tables/layer_json.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/layer/layer.hpp"
#include "engine/cmd/layer/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layer {

namespace ascii = brivok_base::ascii;

namespace {

constexpr kit::Param kLayisoParams[] = {kit::handles()};

std::expected<kit::Answer, EngineError> run_layiso(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    auto names = obj_layers(session, *handles);
    if (!names) return std::unexpected(names.error());
    if (names->empty()) return std::unexpected(p.bad(msg::kSelectToIsolate));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& drawing = **d;
    prev_push(drawing);
    drawing.header.set_str(kIsolationVar, brivok_doc::tables::layers_to_json(drawing.layers));
    for (auto& l : drawing.layers) {
        const bool chosen = std::ranges::any_of(*names, [&](const std::string& n) { return ascii::iequals(n, l.name); });
        if (!chosen) l.on = false;
    }
    set_current_thawed(drawing, names->front());
    std::string joined;
    for (const auto& n : *names) {
        if (!joined.empty()) joined += ", ";
        joined += brivok_base::quote::text(n);
    }
    kit::Answer a = kit::Answer::object();
    a.set("message", msg::isolated(joined));
    return a;
}

std::expected<kit::Answer, EngineError> run_layuniso(Session& session, const kit::Params& p) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto recorded = read_record(**doc, kIsolationVar);
    if (!recorded) return std::unexpected(p.bad(msg::kNoIsolated));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    restore_layers(**d, *recorded);
    return kit::Answer();
}

}  // namespace

const kit::Register isolate_commands{
    kit::Command("layiso", "Isolate Layer", kRowDefaults)
        .menu({"Format", "Layer Tools", "Isolate Layer"})
        .params("{handles?}")
        .schema(kLayisoParams)
        .run(&run_layiso),
    kit::Command("layuniso", "Unisolate Layer", kRowDefaults)
        .menu({"Format", "Layer Tools", "Unisolate Layer"})
        .params("")
        .run(&run_layuniso),
};

}  // namespace brivok_engine::cmd::layer

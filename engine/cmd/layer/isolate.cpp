// Layer isolation: every layer without the chosen objects turned off, and put back.
#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "doc/tables/layer_json.hpp"
#include "engine/cmd/layer/layer.hpp"
#include "engine/cmd/layer/msg.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layer {

namespace ascii = brivok_base::ascii;

std::expected<Json, EngineError> run_layiso(Session& session, const Json& params) {
    auto names = obj_layers(session, params);
    if (!names) return std::unexpected(names.error());
    if (names->empty()) return std::unexpected(bad("layiso", msg::kSelectToIsolate));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& drawing = **d;
    prev_push(drawing);
    drawing.header.set_str(kIsolationVar, brivok_doc::tables::layers_to_json(drawing.layers));
    for (auto& l : drawing.layers) {
        const bool chosen = std::ranges::any_of(*names, [&](const std::string& n) { return ascii::iequals(n, l.name); });
        if (!chosen) l.on = false;
    }
    drawing.header.set_str("CLAYER", names->front());
    std::string joined;
    for (const auto& n : *names) {
        if (!joined.empty()) joined += ", ";
        joined += n;
    }
    return Json{{"message", msg::isolated(joined)}};
}

std::expected<Json, EngineError> run_layuniso(Session& session, const Json&) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto recorded = read_record(**doc, kIsolationVar);
    if (!recorded) return std::unexpected(bad("layuniso", msg::kNoIsolated));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    restore_layers(**d, *recorded);
    return Json(nullptr);
}

}  // namespace brivok_engine::cmd::layer

// layer.current: makes a layer the current one, thawing it; LAYERP records the thawed table.
#include "doc/drawing.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/layer/layer.hpp"
#include "engine/cmd/layer/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layer {

namespace {

// Every refusal of `name` is "`name` is required".
constexpr kit::Param kCurrentParams[] = {kit::text("name").required().bare_refusal()};

std::expected<kit::Answer, EngineError> run_layer_current(Session& session, const kit::Params& p) {
    const auto name = p.text("name");
    if (!name) return std::unexpected(name.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto at = index_of(**doc, *name);
    if (!at) return std::unexpected(p.bad(msg::no_layer(*name)));
    // New objects would go onto a row the saved file leaves out, which the xref's next load replaces.
    if (auto why = brivok_engine::msg::xref_refusal("layer", (*doc)->layers[*at].name)) {
        return std::unexpected(p.bad(*why));
    }
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& drawing = **d;
    // Only a thaw changes the table: a record of the table as it already is would leave LAYERP
    // nothing to give back, and lose the change it was to undo.
    if (drawing.layers[*at].frozen) {
        drawing.layers[*at].frozen = false;
        prev_push(drawing);
    }
    drawing.header.set_str("CLAYER", drawing.layers[*at].name);
    return kit::Answer();
}

}  // namespace

const kit::Register current_commands{
    kit::Command("layer.current", "Make Current", kRowDefaults)
        .menu({"Format", "Layer Tools", "Make Current"})
        .aliases({"clayer"})
        .params("{name}")
        .schema(kCurrentParams)
        .run(&run_layer_current),
};

}  // namespace brivok_engine::cmd::layer

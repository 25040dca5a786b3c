// layer.delete: deletes a layer no object lies on (never 0, Defpoints or the current layer),
// with the viewports' mentions of it.
#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/layer/layer.hpp"
#include "engine/cmd/layer/merge/merge.hpp"
#include "engine/cmd/layer/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layer {

namespace {

// Every refusal of `name` is "`name` is required".
constexpr kit::Param kDeleteParams[] = {kit::text("name").required().bare_refusal()};

std::expected<kit::Answer, EngineError> run_layer_delete(Session& session, const kit::Params& p) {
    const auto name = p.text("name");
    if (!name) return std::unexpected(name.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    if (is_fixed(*name) || brivok_base::ascii::iequals(*name, current_layer(**doc))) {
        return std::unexpected(p.bad(msg::kDeleteProtected));
    }
    if (has_objects(session, **doc, *name)) return std::unexpected(p.bad(msg::kHasObjects));
    const NameSet set = merge::lower_set({*name});
    // A name nothing holds changes nothing, and takes no undo step.
    if (!index_of(**doc, *name) && !merge::named_in_viewports(**doc, set)) return kit::Answer();
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    merge::remove_layers(**d, set);
    merge::forget_in_viewports(**d, set);
    return kit::Answer();
}

}  // namespace

const kit::Register delete_commands{
    kit::Command("layer.delete", "Delete Layer", kRowDefaults)
        .params("{name}")
        .schema(kDeleteParams)
        .run(&run_layer_delete),
};

}  // namespace brivok_engine::cmd::layer

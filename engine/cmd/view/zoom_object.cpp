// Zoom Object: fits the given objects (else the selection) in the view; typed, it selects them
// first.
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/cmd/view/view.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::view {

namespace {

constexpr kit::Param kZoomObjectParams[] = {kit::handles()};

std::expected<kit::Answer, EngineError> run_zoom_object(Session& session, const kit::Params& p) {
    // Without a document there is nothing to show; the selection fallback of the objects would
    // otherwise make this a silent success.
    if (auto doc = session.state(); !doc) return std::unexpected(doc.error());
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    if (auto r = show_objects(session, *handles); !r) return std::unexpected(r.error());
    session.touch();
    return kit::Answer();
}

MachineResult zoom_object_machine(Session&) { return std::make_unique<kit::SelectRun>("zoom.object", "ZOOM"); }

}  // namespace

const kit::Register zoom_object_commands{
    kit::Command("zoom.object", "Zoom Object", {.enabled = &has_doc})
        .menu({"View", "Zoom", "Object"})
        .params("{handles?}")
        .schema(kZoomObjectParams)
        .machine(&zoom_object_machine)
        .run(&run_zoom_object)
        .transparent(),
};

}  // namespace brivok_engine::cmd::view

// layout.set: switching between model space and the layouts. It draws nothing itself: front
// ends redraw from the document's state, and the change counter tells them that something may look
// different.
#include <cmath>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/view/msg.hpp"
#include "engine/cmd/view/view.hpp"
#include "engine/session.hpp"
#include "render/paper.hpp"

namespace brivok_engine::cmd::view {

namespace ascii = brivok_base::ascii;

namespace {

// The view that shows the whole sheet of a layout, centred with its height plus 15%.
View sheet_view(const brivok_doc::Drawing& drawing, const brivok_doc::tables::Layout* layout) {
    // Without a layout the default page setup stands in, so the caller need not test the lookup's
    // result.
    const brivok_doc::tables::PageSetup page = layout != nullptr ? layout->pageSetup : brivok_doc::tables::PageSetup{};
    // Page sizes are in millimetres and the view is in paper units, so f is the number of units in
    // a millimetre.
    const double f = 1.0 / brivok_render::paper::paper_unit_mm(drawing);
    // Landscape swaps the sides. A page of 210 by 297 mm turned to landscape, with a paper unit of
    // 1 mm, gives w 297 and h 210, so the centre is (148.5, 105) and the view height 241.5.
    const double w = page.landscape ? page.heightMm : page.widthMm;
    const double h = page.landscape ? page.widthMm : page.heightMm;
    return View{Vec2{w * f / 2, h * f / 2}, h * f * 1.15};
}

constexpr kit::Param kLayoutSetParams[] = {kit::text("name").defaulted()};

std::expected<kit::Answer, EngineError> run_layout_set(Session& session, const kit::Params& p) {
    auto name = p.opt_text("name");
    if (!name) return std::unexpected(name.error());
    if (auto r = layout_set(session, name->value_or("Model")); !r) return std::unexpected(r.error());
    return kit::Answer();
}

}  // namespace

// The name is resolved before any state is changed, so an unknown layout leaves the space,
// viewport and selection as they were. "Model" in any case means model space and is tested before
// the layouts.
std::expected<void, EngineError> layout_set(Session& session, std::string_view name) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    DocState& doc = **state;
    const brivok_doc::Drawing& drawing = *doc.current;

    std::optional<std::string> target;  // none: model space
    if (!(name.size() == 5 && ascii::iequals(name, "model"))) {
        for (const auto& layout : drawing.layouts) {
            if (ascii::iequals(layout.name, name)) {
                // The drawing's own spelling is kept, not the typed one, because the stored views
                // are compared with it exactly further down.
                target = layout.name;
                break;
            }
        }
        if (!target) return std::unexpected(EngineError::bad_params("layout.set", msg::no_layout(name)));
    }

    doc.layout = target;
    // The active viewport and the selection belong to the space being left. They are cleared even
    // when the target is already current, so a caller that wants to keep them must not call this
    // needlessly.
    doc.viewport.reset();
    doc.selection.clear();
    if (target) {
        bool has_view = false;
        for (const auto& [space, v] : doc.views()) {
            if (space == target) has_view = true;
        }
        // Only a layout with no stored view gets the whole sheet; one seen before keeps its last
        // pan and zoom. store_view is given no space, so doc.layout must be set before this.
        if (!has_view) {
            const View v = sheet_view(drawing, drawing.layout(*target));
            // A page with zero or non-finite sizes would give an unusable view. It is then not
            // stored, and the switch still succeeds.
            if (std::isfinite(v.center.x) && std::isfinite(v.center.y) && std::isfinite(v.height) && v.height > 1e-12) {
                doc.store_view(v);
            }
        }
    }
    session.touch();
    return {};
}

const kit::Register layout_commands{
    kit::Command("layout.set", "Switch Layout", {.enabled = &has_doc})
        .params("{name: \"Model\" | layout name}")
        .schema(kLayoutSetParams)
        .run(&run_layout_set)
        .switches_space(),
};

}  // namespace brivok_engine::cmd::view

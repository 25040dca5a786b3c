// The layout module: paper-space layouts and the viewports on them.
//
// A layout is found from what a user typed ignoring ASCII case and is named by its stored
// spelling from then on; the document's current layout, its stored views and the owner of a
// paper-space store match that spelling exactly. Viewport id 1 is a layout's overall paper
// viewport: nothing here lists, selects or targets it. The viewport code is in viewports/.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/cmd/kit/layouts.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "doc/entity/viewport.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_doc::tables {
struct Layout;
}

namespace brivok_engine::cmd::layout {

// ---- names and targets ----

// The trimmed name when it may name a new layout (at most 255 characters, none of the reserved
// characters or controls, not "Model", not taken ignoring ASCII case unless by `exempt`); else
// the refusal under `id`.
std::expected<std::string, EngineError> check_name(std::string_view id, const brivok_doc::Drawing& drawing,
                                                   std::string_view name,
                                                   std::optional<std::string_view> exempt = std::nullopt);
// A layout found by name (engine/cmd/kit/layouts.hpp).
using kit::layouts::layout_name;
// The layout a command acts on: its `layout` (declared `kit::text("layout")`), else the current
// layout; the Model tab is refused.
std::expected<std::string, EngineError> target_layout(const Session& session, std::string_view id,
                                                      const kit::Params& p);
// "Layout{n}" for the first n from 1 to 10000 that no layout carries, else "Layout".
std::string next_layout_name(const brivok_doc::Drawing& drawing);
// A number, or text such as "1:50", "1/50" or "2x", that is positive and finite.
std::optional<double> parse_scale(const Json& value);

// A usable viewport of the current layout: on, id other than 1, height and view height above
// 1e-12.
struct LayoutViewport {
    Handle handle;
    brivok_doc::entity::Viewport record;
};
// The usable viewports of the current layout in store order; in the Model tab or without a
// document "** Command not allowed in Model Tab **" under "mspace".
std::expected<std::vector<LayoutViewport>, EngineError> layout_viewports(const Session& session);

// The layout of the drawing whose name equals `name` exactly.
const brivok_doc::tables::Layout* exact_layout(const brivok_doc::Drawing& drawing, std::string_view name);

// ---- the layout table ----

// A layout named `name` (else the next free "Layout{n}"), with one viewport over the printable
// area unless `viewport` is false; metric drawings start on A4.
struct NewLayout {
    std::string name;
    std::optional<Handle> viewport;  // the viewport made, if any
};
std::expected<NewLayout, EngineError> new_layout(Session& session, const std::optional<std::string>& name,
                                                 bool viewport);
// A copy of the layout `from` with its objects under new handles, named `to` or else
// "{from} ({k})" for the first free k from 2; the copy's name.
std::expected<std::string, EngineError> copy_layout(Session& session, const std::string& from,
                                                    const std::optional<std::string>& to);
// Renames the layout `from` (else the current layout) to `to`; the stored old name and the new
// one.
struct RenamedLayout {
    std::string from;
    std::string to;
};
std::expected<RenamedLayout, EngineError> rename_layout(Session& session, std::optional<std::string> from,
                                                        const std::optional<std::string>& to);
// Deletes the layout of that name (ASCII case ignored), never the last one; the stored name.
std::expected<std::string, EngineError> delete_layout(Session& session, const std::string& name);

// ---- run functions ----

MachineResult new_layout_machine(Session& session);


// ---- plotting ----

// The sheets of a multi-sheet plot (engine/cmd/kit/layouts.hpp).
using kit::layouts::kMaxSheets;
using kit::layouts::plot_sheets;
using kit::layouts::SheetTexts;
// The texts of PLOT and EXPORTPDF.
extern const SheetTexts kPlotSheets;
// Plots with finished options (see kit::plot_devices::plot_options) and delivers the bytes to `path` or
// as base64 `data`.
std::expected<Json, EngineError> run_plot(Session& session, Json options, std::string_view id);

// ---- the typed LAYOUT ----

namespace prompts {
// The layout a name prompt falls back on, and the plain form of a refusal a prompt echoes
// (engine/cmd/kit/layouts.hpp).
using kit::layouts::current_layout;
using kit::layouts::retry;
// At the start of a typed paper-space command: true, after echoing the Model-tab refusal, when no
// layout is current (or there is no document).
bool refuse_model_tab(Session& session);
MachineResult layout_machine(Session& session);
}  // namespace prompts

// ---- the tiled model viewports of the Model tab ----

// The slots of the typed and the JSON face of the tiled model viewports
// (engine/cmd/kit/layouts.hpp).
using kit::layouts::model_vports_slot;
using kit::layouts::ModelVportsFn;
using kit::layouts::set_model_vports;
using kit::layouts::tile_model_slot;
using kit::layouts::TileModelFn;

}  // namespace brivok_engine::cmd::layout

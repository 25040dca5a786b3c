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
// The stored name of the first layout whose name equals `name` ignoring ASCII case (not trimmed),
// else "no layout `{}`" under `id`.
std::expected<std::string, EngineError> layout_name(std::string_view id, const brivok_doc::Drawing& drawing,
                                                    std::string_view name);
// The layout a command acts on: a text "layout" parameter, else the current layout; the Model
// tab is refused.
std::expected<std::string, EngineError> target_layout(const Session& session, std::string_view id,
                                                      const Json& params);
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

// ---- run functions ----

std::expected<Json, EngineError> run_layout(Session& session, const Json& params);
std::expected<Json, EngineError> run_new(Session& session, const Json& params);
std::expected<Json, EngineError> run_copy(Session& session, const Json& params);
std::expected<Json, EngineError> run_rename(Session& session, const Json& params);
std::expected<Json, EngineError> run_delete(Session& session, const Json& params);
std::expected<Json, EngineError> run_list(Session& session, const Json& params);
MachineResult new_layout_machine(Session& session);

std::expected<Json, EngineError> run_mspace(Session& session, const Json& params);
std::expected<Json, EngineError> run_pspace(Session& session, const Json& params);
std::expected<Json, EngineError> run_pagesetup(Session& session, const Json& params);
std::expected<Json, EngineError> run_plot_command(Session& session, const Json& params);
std::expected<Json, EngineError> run_exportpdf(Session& session, const Json& params);

// ---- plotting ----

// The failures of a sheet list, which plotting and publishing word differently.
struct SheetTexts {
    std::string_view bad_layouts;  // `layouts` is neither "all" nor a list of texts
    std::string_view none;         // the list is empty
    std::string_view too_many;     // more than the limit, which fills the one "{}"
};
// The texts of PLOT and EXPORTPDF.
extern const SheetTexts kPlotSheets;
// The most sheets one call plots.
inline constexpr std::size_t kMaxSheets = 256;
// The sheets of a multi-sheet plot from `layouts` ("all" or a list of names): "Model" and stored
// layout names, 1 to kMaxSheets of them. "all" is model space when it holds objects, then every
// layout by tab order.
std::expected<std::vector<std::string>, EngineError> plot_sheets(const Session& session, const Json& layouts,
                                                                 std::string_view id,
                                                                 const SheetTexts& texts = kPlotSheets);
// Plots with finished options (see plotters::plot_options) and delivers the bytes to `path` or
// as base64 `data`.
std::expected<Json, EngineError> run_plot(Session& session, Json options, std::string_view id);

// ---- the typed LAYOUT ----

namespace prompts {
// The layout a name prompt falls back on: the current layout, else (the Model tab) the one with
// the smallest tab order; none without a document or layouts.
std::optional<std::string> current_layout(const Session& session);
// A parameter failure as the plain message the prompts echo; other failures unchanged.
EngineError retry(const EngineError& error);
// At the start of a typed paper-space command: true, after echoing the Model-tab refusal, when no
// layout is current (or there is no document).
bool refuse_model_tab(Session& session);
MachineResult layout_machine(Session& session);
}  // namespace prompts

// ---- the tiled model viewports of the Model tab ----

// The typed and the JSON face of the tiled model viewports, filled once at start-up by the
// module that owns them (the first installation wins). While empty, `vports` in the Model tab is
// refused like any paper-space command.
using ModelVportsFn = std::optional<MachineResult> (*)(Session& session, std::optional<int> count);
using TileModelFn = std::expected<Json, EngineError> (*)(Session& session, const Json& params, int count);
void set_model_vports(ModelVportsFn machine, TileModelFn run);
ModelVportsFn model_vports_slot();
TileModelFn tile_model_slot();

}  // namespace brivok_engine::cmd::layout

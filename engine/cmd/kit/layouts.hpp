// The layout rules the layout commands share with the other families that name layouts or plot
// them: a layout found by name, the sheets of a multi-sheet plot, the layout a prompt falls back
// on, the plain form of a refusal a prompt echoes, and the slots of the tiled model viewports.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::kit::layouts {

// The stored name of the first layout whose name equals `name` ignoring ASCII case (not trimmed),
// else "no layout `{}`" under `id`.
std::expected<std::string, EngineError> layout_name(std::string_view id, const brivok_doc::Drawing& drawing,
                                                    std::string_view name);

// The failures of a sheet list, which plotting and publishing word differently.
struct SheetTexts {
    std::string_view bad_layouts;  // `layouts` is neither "all" nor a list of texts
    std::string_view none;         // the list is empty
    std::string_view too_many;     // more than the limit, which fills the one "{}"
};
// The most sheets one call plots.
inline constexpr std::size_t kMaxSheets = 256;
// The sheets of a multi-sheet plot from `layouts` ("all" or a list of names): "Model" and stored
// layout names, 1 to kMaxSheets of them. "all" is model space when it holds objects, then every
// layout by tab order.
std::expected<std::vector<std::string>, EngineError> plot_sheets(const Session& session, const Json& layouts,
                                                                 std::string_view id, const SheetTexts& texts);

// The layout a name prompt falls back on: the current layout, else (the Model tab) the one with
// the smallest tab order; none without a document or layouts.
std::optional<std::string> current_layout(const Session& session);
// A parameter failure as the plain message the prompts echo; other failures unchanged.
EngineError retry(const EngineError& error);

// The typed and the JSON face of the tiled model viewports, filled once at start-up by the
// module that owns them (the first installation wins). While empty, `vports` in the Model tab is
// refused like any paper-space command.
using ModelVportsFn = std::optional<MachineResult> (*)(Session& session, std::optional<int> count);
using TileModelFn = std::expected<Json, EngineError> (*)(Session& session, const Json& params, int count);
void set_model_vports(ModelVportsFn machine, TileModelFn run);
ModelVportsFn model_vports_slot();
TileModelFn tile_model_slot();

namespace msg {
// "no layout `{name}`"
std::string no_layout(std::string_view name);
}  // namespace msg

}  // namespace brivok_engine::cmd::kit::layouts

// The plotter devices: three built into the engine and the user's, one ".plotter.json" file each
// in the settings folder; finding them by name, and applying one to a layout's page setup.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/plotter.hpp"
#include "engine/cmd/kit/plot_devices.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_doc::tables {
struct PageSetup;
}

namespace brivok_engine {
class Interactive;
class Session;
}

namespace brivok_engine::cmd::plotters {

using brivok_doc::plotter::PlotterConfig;

// The plot devices (engine/cmd/kit/plot_devices.hpp).
using kit::plot_devices::builtin;
using kit::plot_devices::builtins;
using kit::plot_devices::device_names;
using kit::plot_devices::device_paper;
using kit::plot_devices::find_device;
using kit::plot_devices::is_builtin;
using kit::plot_devices::kMaxFileBytes;
using kit::plot_devices::kMaxFiles;
using kit::plot_devices::missing_paper;
using kit::plot_devices::output_word;
using kit::plot_devices::page_device;
using kit::plot_devices::paper_mm;
using kit::plot_devices::plot_options;
using kit::plot_devices::PlotterStore;
using kit::plot_devices::save_device;
using kit::plot_devices::store;
using kit::plot_devices::unknown_device;
using kit::plot_devices::user_devices;

// ---- the plotter manager (`plottermanager`, typed or JSON) ----

std::expected<Json, EngineError> run_plottermanager(Session& session, const Json& params);
// The typed machine of both command ids: list, new, delete, or add a paper to a user device.
std::expected<std::unique_ptr<Interactive>, EngineError> plottermanager_machine(Session& session);
// The trimmed "name" parameter cut to 100 characters, else "`name` (a plotter name) is required".
std::expected<std::string, EngineError> device_name(const Json& params);
// {name, description, output, builtin, papers (count), defaultPaper}.
Json summary(const PlotterConfig& device);
// None when the key is absent; a finite number above 0 and at most 5080; else a failure.
std::expected<std::optional<double>, EngineError> mm_param(const Json& object, std::string_view key);
// Applies description, output, resolution, orientation, removePaper, paper and defaultPaper, in
// that order; stops at the first bad value.
std::expected<void, EngineError> edit_device(PlotterConfig& device, const Json& params);

}  // namespace brivok_engine::cmd::plotters

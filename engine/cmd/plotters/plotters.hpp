// The plotter devices: three built into the engine and the user's, one ".plotter.json" file each
// in the settings folder; finding them by name, and applying one to a layout's page setup.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/plotter.hpp"
#include "engine/cmd/kit/plot_devices.hpp"
#include "engine/error.hpp"
#include "engine/cmd/kit/params.hpp"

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

// ---- the plotter manager (`plottermanager`, typed or from parameters) ----

// A paper to add or replace on a user device, as given: each value is checked when applied.
struct PaperAsk {
    std::string name{};                          // trimmed; empty when missing
    std::optional<double> width{};               // NaN when given as no number
    std::optional<double> height{};
    std::optional<std::vector<double>> margins{};  // the numbers of the given array
};

// The values that edit a device, as given; applied by `edit_device` in the order of its fields.
struct DeviceEdit {
    std::optional<std::string> description{};
    std::optional<std::string> output{};
    std::optional<std::int64_t> resolution{};
    std::optional<std::string> orientation{};
    std::optional<std::string> remove_paper{};
    std::optional<PaperAsk> paper{};
    std::optional<std::string> default_paper{};
};

// The edit of a call, read where it is applied, so that the call's earlier refusals come first.
using EditSource = std::function<std::expected<DeviceEdit, EngineError>()>;

// The typed machine of both command ids: list, new, delete, or add a paper to a user device.
std::expected<std::unique_ptr<Interactive>, EngineError> plottermanager_machine(Session& session);
// The given name trimmed and cut to 100 characters, else "`name` (a plotter name) is required".
std::expected<std::string, EngineError> device_name(std::optional<std::string_view> given);
// A new user device named `name`: a copy of `from`, else the built-in device of the output;
// then edited and saved. The device as saved.
std::expected<PlotterConfig, EngineError> create_device(std::string name, const std::optional<std::string>& from,
                                                        const std::optional<std::string>& output,
                                                        const EditSource& edit);
// A user device edited and saved; the device as saved.
std::expected<PlotterConfig, EngineError> set_device(const std::string& name, const EditSource& edit);
// Deletes a user device's file; the name it had.
std::expected<std::string, EngineError> remove_device(const std::string& name);
// Applies description, output, resolution, orientation, removePaper, paper and defaultPaper, in
// that order; stops at the first bad value.
std::expected<void, EngineError> edit_device(PlotterConfig& device, const DeviceEdit& edit);
// The call's `paper` object (paper.cpp, the one reader of its nested values).
kit::Params::Read<std::optional<PaperAsk>> opt_paper(const kit::Params& p, std::string_view key);

}  // namespace brivok_engine::cmd::plotters

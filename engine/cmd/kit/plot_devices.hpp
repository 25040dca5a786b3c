// The plot devices: three built into the engine and the user's, one ".plotter.json" file each
// in the settings folder; finding them by name, applying one to a layout's page setup, and the
// options of a plot made on one. The plotter manager edits them; the layout commands plot on
// them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/plotter.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_doc::tables {
struct PageSetup;
}

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit::plot_devices {

using brivok_doc::plotter::PlotterConfig;

// The four file operations on the settings folder. Failures are plain texts; callers decide what
// they become.
struct PlotterStore {
    std::expected<std::vector<std::string>, std::string> (*list)();
    std::expected<std::string, std::string> (*load)(std::string_view file_name);
    std::expected<void, std::string> (*save)(std::string_view file_name, std::string_view text);
    std::expected<void, std::string> (*remove)(std::string_view file_name);

    static const PlotterStore& settings_folder();
};

// The one store of the process.
const PlotterStore& store();

// At most this many stored names are listed and read.
inline constexpr std::size_t kMaxFiles = 1000;
// The largest plotter file read.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 20;

// A built-in paper side in millimetres, rounded to a micrometre so that sizes defined in inches
// read as written (8.5 in is 215.9 mm, not 215.89999999999998).
double paper_mm(double mm);

std::vector<PlotterConfig> builtins();
PlotterConfig builtin(std::string_view name, brivok_doc::plotter::PlotOutput output, std::string_view description);
bool is_builtin(std::string_view name);

// The user devices sorted by lower-cased name, names unique ignoring ASCII case; never fails.
// Parsed files are remembered by their size, change time and inode, so a folder of many devices
// is not read again while nothing in it changed.
std::vector<PlotterConfig> user_devices();
std::optional<PlotterConfig> find_device(std::string_view name);
std::vector<std::string> device_names();
EngineError unknown_device(std::string_view id, std::string_view name);
std::expected<void, EngineError> save_device(const PlotterConfig& device);

// The device's paper of that name: its own, else the one named like the built-in paper of that
// name; none when neither is offered.
const brivok_doc::plotter::DevicePaper* device_paper(const PlotterConfig& device, std::string_view name);
// "plotter `{}` has no paper `{}` (papers: {})" with the device's first 50 papers.
std::string missing_paper(const PlotterConfig& device, std::string_view requested);

// "pdf", "png" or "svg".
std::string_view output_word(brivok_doc::plotter::PlotOutput output);

// Applies the `device` parameter (or the page's own device) and the paper it defines to `page`.
// True when the device settled the paper.
std::expected<bool, EngineError> page_device(std::string_view id, const Json& params,
                                             brivok_doc::tables::PageSetup& page);

// The options of a plot: a copy of the parameters with the device, its output, resolution and
// paper filled in ("exportpdf" always plots to PDF).
std::expected<Json, EngineError> plot_options(Session& session, const Json& params, std::string_view id);

}  // namespace brivok_engine::cmd::kit::plot_devices

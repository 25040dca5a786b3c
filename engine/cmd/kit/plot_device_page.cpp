// Applying a plotter device and the paper it defines to a layout's page setup.
#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/json.hpp"
#include "doc/tables/layout.hpp"
#include "engine/cmd/kit/plot_devices.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "render/paper.hpp"

namespace brivok_engine::cmd::kit::plot_devices {

using brivok_doc::plotter::DevicePaper;

// The name is tried as the device's own first; failing that, the paper table turns it into its
// listed name and the device is asked again. Null means the device has no such paper under either
// name.
const DevicePaper* device_paper(const PlotterConfig& device, std::string_view name) {
    if (const auto* p = device.paper(name)) return p;
    if (const auto* row = brivok_render::paper::paper_size(name)) return device.paper(row->name);
    return nullptr;
}

namespace {

// Name, size and margins are set together, so the page never pairs one paper's name with another's
// dimensions.
void take_paper(brivok_doc::tables::PageSetup& page, const DevicePaper& paper) {
    page.paper = paper.name;
    page.widthMm = paper.width;
    page.heightMm = paper.height;
    page.marginsMm = paper.margins;
}

}  // namespace

std::string missing_paper(const PlotterConfig& device, std::string_view requested) {
    std::vector<std::string_view> names;
    for (const auto& p : device.papers) {
        // The message lists at most the first 50 papers.
        if (names.size() == 50) break;
        names.push_back(p.name);
    }
    return fmt::format("plotter `{}` has no paper `{}` (papers: {})", device.name, requested, fmt::join(names, ", "));
}

// True means a device named in the call was applied, or the requested paper was found on the
// device in force. False without an error means there is no device, or that the page's own device
// did not settle the paper.
std::expected<bool, EngineError> page_device(std::string_view id, const Json& params,
                                             brivok_doc::tables::PageSetup& page) {
    const Json* given = params.is_object() ? member(params, "device") : nullptr;
    std::optional<PlotterConfig> device;
    if (given != nullptr) {
        if (!given->is_string()) return std::unexpected(bad(id, "`device` must be a plotter name"));
        const std::string text = given->get<std::string>();
        const std::string_view name = brivok_base::unicode::trim(text);
        // Clearing the device ends here: a "paper" in the same call is not looked at, and false is
        // returned.
        if (name.empty() || brivok_base::ascii::iequals(name, "none")) {
            page.device = "None";
            return false;
        }
        device = find_device(name);
        if (!device) return std::unexpected(unknown_device(id, name));
    } else {
        // Without "device" in the call the page's present device is used, and one that is not
        // found is no error, unlike a name given in the call.
        device = find_device(page.device);
        if (!device) return false;
    }
    const bool named = given != nullptr;
    // This has to be compared before the next line overwrites `page.device`. The device's
    // orientation is taken only when the device changes and the call has no "landscape" of its
    // own.
    const bool same = brivok_base::ascii::iequals(page.device, device->name);
    page.device = device->name;
    if (!same && member(params, "landscape") == nullptr)
        page.landscape = device->orientation == brivok_doc::plotter::Orientation::Landscape;

    if (const Json* paper = params.is_object() ? member(params, "paper") : nullptr) {
        if (!paper->is_string()) return std::unexpected(bad(id, "`paper` must be a paper name"));
        const std::string text = paper->get<std::string>();
        if (const auto* p = device_paper(*device, text)) {
            take_paper(page, *p);
            return true;
        }
        // Only a device named in this call makes an unknown paper an error; with the page's own
        // device the paper fields stay as they were.
        if (named) return std::unexpected(bad(id, missing_paper(*device, text)));
        return false;
    }
    if (!named) return false;
    // The page's present paper is kept if the new device has it, though its size and margins are
    // taken afresh from the device; otherwise the device's default replaces it. With neither, the
    // paper fields stay and the result is still true.
    const DevicePaper* p = device_paper(*device, page.paper);
    if (p == nullptr) p = device->default_paper();
    if (p != nullptr) take_paper(page, *p);
    return true;
}

}  // namespace brivok_engine::cmd::kit::plot_devices

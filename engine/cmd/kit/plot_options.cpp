// The plot options handed to the plot hook: the command's parameters completed from the
// plotter device and its paper.

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/plot_devices.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::kit::plot_devices {

namespace ascii = brivok_base::ascii;
using kit::number;

std::string_view output_word(brivok_doc::plotter::PlotOutput o) {
    switch (o) {
        case brivok_doc::plotter::PlotOutput::Png: return "png";
        case brivok_doc::plotter::PlotOutput::Svg: return "svg";
        case brivok_doc::plotter::PlotOutput::Pdf: break;
    }
    return "pdf";
}

std::expected<Json, EngineError> plot_options(Session& session, const Json& params, std::string_view id) {
    // What the caller asks of the device: none (nullopt), no device (""), or a name.
    std::optional<std::string> request;
    if (auto device = str_param(params, "device")) {
        const std::string_view name = brivok_base::unicode::trim(*device);
        request = name.empty() || ascii::iequals(name, "none") ? std::string() : std::string(name);
    }

    // The page setup of the layout plotted, none for model space.
    std::optional<brivok_doc::tables::PageSetup> page;
    std::optional<std::string> layout = str_param(params, "layout");
    if (!layout) {
        if (auto space = session.layout_space(); !space.is_model()) layout = space.layout();
    }
    if (layout && !ascii::iequals(*layout, "model")) {
        auto current = session.doc();
        if (!current) return std::unexpected(current.error());
        for (const auto& l : (*current)->layouts)
            if (ascii::iequals(l.name, *layout)) {
                page = l.pageSetup;
                break;
            }
    }

    std::optional<PlotterConfig> device;
    if (request && !request->empty()) {
        device = find_device(*request);
        if (!device) return std::unexpected(unknown_device(id, *request));
    } else if (!request && page) {
        device = find_device(page->device);
    }

    Json options = params.is_object() ? params : Json::object();
    if (!device) return options;
    options.erase("device");
    options["output"] = id == "exportpdf" ? "pdf" : output_word(device->output);
    options["resolution"] = device->resolution;

    const brivok_doc::plotter::DevicePaper* paper = nullptr;
    if (auto wanted = str_param(params, "paper")) {
        paper = device_paper(*device, *wanted);
        if (paper == nullptr) return std::unexpected(bad(id, missing_paper(*device, *wanted)));
    } else if (!page) {
        paper = device->default_paper();
    }
    if (paper == nullptr) return options;
    options.erase("paper");
    options["width"] = number(paper->width);
    options["height"] = number(paper->height);
    options["margins"] = Json::array(
        {number(paper->margins[0]), number(paper->margins[1]), number(paper->margins[2]), number(paper->margins[3])});
    if (member(params, "landscape") == nullptr && !page)
        options["landscape"] = device->orientation == brivok_doc::plotter::Orientation::Landscape;
    return options;
}

}  // namespace brivok_engine::cmd::kit::plot_devices

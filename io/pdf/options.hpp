// PdfOptions: the switches that shape a PDF document or a plot (paper, orientation, fit and
// scale, a model-space window, plot styles, lineweights, layers as optional content, links,
// compression, the title, text as text or as outlines). from_json reads them from the JSON
// settings of a plot and never fails: a key that is absent, of the wrong type or unusable leaves
// its field at the default. The plot-only keys ("output", "resolution", "margins", "layouts") are
// read by the plotter and layout plotting, not here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "doc/handle.hpp"
#include "geom/bounds.hpp"

namespace brivok_io::pdf {

struct PdfOptions {
    // Limits of what from_json keeps.
    static constexpr std::size_t kMaxLinks = 10'000;
    static constexpr std::size_t kMaxPlotStyleTable = 260;  // characters

    std::optional<std::pair<double, double>> size;   // "width", "height": custom paper, millimetres
    bool text_as_geometry = false;                   // "text": "geometry" draws texts as outlines
    bool layers = true;                              // "layers": one optional content group per layer
    bool off_layers = false;                         // "offLayers": plot switched-off layers, hidden at first
    std::vector<std::pair<brivok_doc::Handle, std::string>> links;  // "links": entity → URL
    std::optional<std::string> plot_style_table;     // "plotStyleTable": replaces the page setup's
    std::optional<std::string> paper;                // "paper": a paper table name
    std::optional<bool> landscape;                   // "landscape"
    std::optional<bool> fit;                         // "fit": fit into the printable area
    std::optional<double> scale;                     // "scale": paper units per drawing unit
    std::optional<bool> lineweights;                 // "lineweights": plot lineweights as widths
    bool compress = true;                            // "compress": deflate every stream
    std::string title;                               // "title"
    std::optional<brivok_geom::Bounds2> window;      // "window": model-space area instead of the extents
    // Margins (millimetres: left, bottom, right, top) replacing those of model space's page
    // setup. Not a JSON key of these options: the plotter sets it from its "margins", so that
    // PDF and PNG plots of model space agree (a layout's margins reach it through its page setup).
    std::optional<std::array<double, 4>> model_margins;

    static PdfOptions from_json(const nlohmann::json& settings);
};

}  // namespace brivok_io::pdf

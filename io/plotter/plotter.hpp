// Plotter output: the function behind the engine's plot hook. A drawing, the space to plot and
// the plot settings (a JSON object) become the bytes of a PDF document, a PNG image or an SVG
// picture, by the settings' "output" ("pdf" by default). The plot-only keys read here:
// "output", "resolution" (PNG dots per inch, 50 to 2400, default 300) and "margins" (four
// millimetre margins, left, bottom, right, top, replacing the page setup's). The PDF options
// and "layouts" are read by the PDF side. PNG and PDF plots of the same settings agree on the
// page setup, margins, scale and lineweight pens. Nothing is written anywhere.
#pragma once

#include <array>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "doc/drawing_fwd.hpp"
#include "doc/tables/layout.hpp"
#include "io/error.hpp"
#include "io/pdf/options.hpp"
#include "render/paper.hpp"

namespace brivok_io::plotter {

// The largest PNG plot, pixels, and the range of its resolution, dots per inch.
inline constexpr double kMaxPixels = 40'000'000.0;
inline constexpr double kMaxSide = 16384.0;
inline constexpr double kMinDpi = 50.0;
inline constexpr double kMaxDpi = 2400.0;
inline constexpr double kDefaultDpi = 300.0;

// The paper of a plot and the page setup it comes from.
struct PlotSheet {
    brivok_render::Sheet sheet;
    brivok_doc::tables::PageSetup page;
};

// The plot's bytes. Fails with the unsupported-file-type error for an "output" other than pdf,
// png or svg (any case), and with the errors of the output chosen.
std::expected<std::string, IoError> plot(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                         const nlohmann::json& settings);

// The paper sheet of a plot: the page setup of the PDF options, with the margins replacing those
// of model space's setup (a layout's margins reach it through its page setup).
std::expected<PlotSheet, IoError> sheet(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                        const pdf::PdfOptions& options,
                                        const std::optional<std::array<double, 4>>& margins);

// The SVG picture of a plot: a layout's whole sheet, or model space in the options' window (else
// its extents).
std::expected<std::string, IoError> svg(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                        const nlohmann::json& settings);

// The "margins" of the settings: the numbers among the array's elements, when they are exactly
// four, each finite and 0 to 1000; none otherwise.
std::optional<std::array<double, 4>> read_margins(const nlohmann::json& settings);

}  // namespace brivok_io::plotter

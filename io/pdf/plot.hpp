// Layout plotting to PDF: the PDF output of a plot. The plot settings (a JSON object) give the
// PDF options and, under "layouts", the sheets: "all" (model space when it holds anything, then
// every layout in tab order) or an array of at most 256 names ("model" or a layout name, ASCII
// case ignored). Without "layouts" the document has one page, the space the caller names.
#pragma once

#include <expected>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "doc/drawing_fwd.hpp"
#include "io/error.hpp"
#include "io/pdf/options.hpp"

namespace brivok_io::pdf {

std::expected<std::string, IoError> plot(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                         const nlohmann::json& settings);
// The same with the options already read from the settings (the plotter adds its margins).
std::expected<std::string, IoError> plot(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                         const nlohmann::json& settings, const PdfOptions& options);

}  // namespace brivok_io::pdf

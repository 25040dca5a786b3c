#include "io/plotter/plotter.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/plot_style_lookup.hpp"
#include "io/export/window.hpp"
#include "io/pdf/internal/fitted_build.hpp"
#include "io/pdf/internal/place.hpp"
#include "io/pdf/plot.hpp"
#include "io/pdf/sheets.hpp"
#include "io/svg.hpp"
#include "render/pen.hpp"
#include "render/raster.hpp"
#include "render/space.hpp"

namespace brivok_io::plotter {

namespace {

using brivok_doc::Drawing;
using brivok_doc::Space;
using brivok_geom::Bounds2;
using brivok_geom::Vec2;
namespace place = pdf::internal;

enum class Output { Pdf, Png, Svg };

std::expected<Output, IoError> output_of(const nlohmann::json& settings) {
    if (!settings.is_object()) return Output::Pdf;
    const auto it = settings.find("output");
    if (it == settings.end() || !it->is_string()) return Output::Pdf;
    std::string text = brivok_base::ascii::lower(it->get<std::string>());
    if (text == "pdf") return Output::Pdf;
    if (text == "png") return Output::Png;
    if (text == "svg") return Output::Svg;
    return std::unexpected(IoError::unsupported_type(std::move(text)));
}

double resolution_of(const nlohmann::json& settings) {
    if (!settings.is_object()) return kDefaultDpi;
    const auto it = settings.find("resolution");
    if (it == settings.end() || !it->is_number()) return kDefaultDpi;
    const double v = it->get<double>();
    return std::isfinite(v) ? std::clamp(v, kMinDpi, kMaxDpi) : kDefaultDpi;
}

std::expected<std::string, IoError> png(const Drawing& d, const Space& space, const nlohmann::json& settings,
                                        const std::optional<std::array<double, 4>>& margins) {
    const pdf::PdfOptions options = pdf::PdfOptions::from_json(settings);
    auto plot_sheet = sheet(d, space, options, margins);
    if (!plot_sheet) return std::unexpected(plot_sheet.error());
    const Vec2 paper = plot_sheet->sheet.size;
    const Bounds2 area = plot_sheet->sheet.printable;
    const double u = plot_sheet->sheet.unit;
    const bool model = space.is_model();

    double k = u / 25.4 * resolution_of(settings);
    const double big_w = paper.x * k;
    const double big_h = paper.y * k;
    const double r = std::min({std::sqrt(kMaxPixels / std::max(big_w * big_h, 1.0)),
                               kMaxSide / std::max(std::max(big_w, big_h), 1.0), 1.0});
    if (!(r > 0.0)) return std::unexpected(IoError::sheet_too_large());
    k *= r;
    const auto side = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::round(v), 1.0, kMaxSide)); };
    const std::uint32_t w = side(paper.x * k);
    const std::uint32_t h = side(paper.y * k);

    const bool lineweights = options.lineweights.value_or(model ? true : plot_sheet->page.lineweights);
    auto table = brivok_doc::plotstyle::plot_style_table(d, plot_sheet->page.plotStyleTable);

    const bool fit = model || options.fit == true;
    const bool windowed = model && options.window && place::valid(*options.window);
    Bounds2 box = windowed ? *options.window : d.extents(space);
    const bool explicit_scale = options.scale && options.fit == false;
    // As in the PDF: a layout plotted without fitting is drawn at the option's scale.
    const double s0 = !fit ? options.scale.value_or(1.0) : explicit_scale ? *options.scale : place::fit_scale(box, area);

    // A fifth of a pixel, in drawing units.
    const auto tolerance = [k](double scale) {
        const double t = std::max(0.2 / (scale * k), 1e-9);
        return std::isfinite(t) ? t : 0.001;
    };
    brivok_render::RenderOptions ro;
    ro.min_pattern_length = 0.0;
    ro.point_reference = 0.0;
    ro.plot_style_table = std::move(table);
    ro.text = true;
    ro.fill = true;
    ro.lineweights = lineweights;
    brivok_render::DisplayList list =
        place::build_fitted(d, space, std::move(ro), s0, fit && !windowed && !explicit_scale, area, tolerance);

    brivok_render::raster::View view;
    view.width = w;
    view.height = h;
    const Vec2 e = k > 0.0 ? Vec2(w / (2.0 * k), h / (2.0 * k)) : Vec2();
    double s = s0;
    if (fit) {
        if (!windowed) box = list.extents;
        s = explicit_scale ? *options.scale : place::fit_scale(box, area);
        const Vec2 c = place::centre(box);
        const Vec2 p = place::centre(area);
        const Vec2 at = s != 0.0 ? c + (e - p) / s : c;
        view.cx = at.x;
        view.cy = at.y;
    } else {
        view.cx = e.x / s;
        view.cy = e.y / s;
    }
    view.scale = s * k;
    // The plot style's caps, joins and fill patterns, as the PDF draws them.
    brivok_render::pen::apply(list, u * s);

    brivok_render::RasterOptions raster;
    raster.line_width = 1.0f;
    raster.px_per_mm = lineweights ? static_cast<float>(k / u) : 0.0f;
    raster.background = {255, 255, 255};
    raster.antialias = true;
    auto bytes = brivok_render::raster::render_png(list, view, raster);
    if (!bytes) return std::unexpected(IoError::render_failed());
    return std::move(*bytes);
}

}  // namespace

std::optional<std::array<double, 4>> read_margins(const nlohmann::json& settings) {
    if (!settings.is_object()) return std::nullopt;
    const auto it = settings.find("margins");
    if (it == settings.end() || !it->is_array()) return std::nullopt;
    std::vector<double> numbers;
    for (const auto& e : *it) {
        if (!e.is_number()) continue;
        numbers.push_back(e.get<double>());
        if (numbers.size() > 4) return std::nullopt;
    }
    if (numbers.size() != 4) return std::nullopt;
    std::array<double, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) {
        if (!std::isfinite(numbers[i]) || numbers[i] < 0.0 || numbers[i] > 1000.0) return std::nullopt;
        out[i] = numbers[i];
    }
    return out;
}

std::expected<PlotSheet, IoError> sheet(const Drawing& d, const Space& space, const pdf::PdfOptions& options,
                                        const std::optional<std::array<double, 4>>& margins) {
    auto page = pdf::page_for(d, space, options);
    if (!page) return std::unexpected(page.error());
    if (space.is_model() && margins) page->marginsMm = *margins;
    const double u = brivok_render::paper::paper_unit_mm(d);
    return PlotSheet{brivok_render::Sheet::from_page(*page, u), std::move(*page)};
}

std::expected<std::string, IoError> svg(const Drawing& d, const Space& space, const nlohmann::json& settings) {
    const pdf::PdfOptions options = pdf::PdfOptions::from_json(settings);
    std::optional<ExportWindow> window;
    if (!space.is_model()) {
        auto plot_sheet = sheet(d, space, options, std::nullopt);
        if (!plot_sheet) return std::unexpected(plot_sheet.error());
        const Vec2 p = plot_sheet->sheet.size;
        window = ExportWindow{std::fmin(0.0, p.x), std::fmin(0.0, p.y), std::fmax(0.0, p.x), std::fmax(0.0, p.y)};
    } else if (options.window && place::valid(*options.window)) {
        const Bounds2& b = *options.window;
        window = ExportWindow{b.min.x, b.min.y, b.max.x, b.max.y};
    }
    return svg::export_window(d, space, window);
}

std::expected<std::string, IoError> plot(const Drawing& drawing, const Space& space, const nlohmann::json& settings) {
    const auto margins = read_margins(settings);
    // A layout's margins live in its page setup: the plot works on a copy that has them.
    std::optional<Drawing> copy;
    if (!space.is_model() && margins) {
        if (const auto* layout = place::find_layout(drawing, space.layout())) {
            copy.emplace(drawing);
            copy->layouts[static_cast<std::size_t>(layout - drawing.layouts.data())].pageSetup.marginsMm = *margins;
        }
    }
    const Drawing& d = copy ? *copy : drawing;

    const auto output = output_of(settings);
    if (!output) return std::unexpected(output.error());
    switch (*output) {
        case Output::Pdf: {
            pdf::PdfOptions options = pdf::PdfOptions::from_json(settings);
            // Model space takes the margins too, so that its PDF and PNG plots agree.
            if (space.is_model()) options.model_margins = margins;
            return pdf::plot(d, space, settings, options);
        }
        case Output::Svg: return svg(d, space, settings);
        case Output::Png: return png(d, space, settings, margins);
    }
    return std::unexpected(IoError::render_failed());
}

}  // namespace brivok_io::plotter

#include "io/export/framed.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "base/quote.hpp"
#include "doc/drawing.hpp"
#include "io/formats.hpp"
#include "io/pdf/sheets.hpp"
#include "io/svg.hpp"
#include "render/raster.hpp"
#include "render/space.hpp"

namespace brivok_io {

namespace {

namespace quote = brivok_base::quote;
namespace raster = brivok_render::raster;

constexpr double kMaxWindowCoordinate = 1e12;
// The free border of a PNG fitted to the drawing, a fraction of the image.
constexpr double kPngMargin = 0.05;
constexpr double kPngWindowRefine = 256.0;

// ---- The export messages ----

IoError window_not_finite() { return IoError::message("export window: coordinates must be finite numbers"); }
IoError window_too_far() {
    // The limit in exponent form ("1e+12"), as the command line shows it.
    return IoError::message(fmt::format("export window: coordinates must lie within \u00b1{:g}", kMaxWindowCoordinate));
}
IoError window_empty(double width, double height) {
    return IoError::message(
        fmt::format("export window: width and height must be positive (got {} x {})", quote::real(width), quote::real(height)));
}
IoError render_failed() { return IoError::message("render failed"); }

// Pixels per drawing unit of the image, as framed below; 0 when the drawing is empty.
double png_scale(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space, std::uint32_t width,
                 std::uint32_t height, const std::optional<ExportWindow>& window, double margin,
                 const std::optional<brivok_geom::Bounds2>& extents) {
    const brivok_geom::Bounds2 box = window ? window->bounds() : extents ? *extents : drawing.extents(space);
    if (box.min.x > box.max.x || box.min.y > box.max.y) return 0.0;
    return (1.0 - margin) * std::min(width / std::max(box.width(), 1e-9), height / std::max(box.height(), 1e-9));
}

}  // namespace

// Curves are tessellated no finer than a 32nd of a pixel of the image: finer steps paint the same
// pixels and only cost time and memory in large drawings. Nor coarser than a quarter pixel, or small
// drawings and close windows show circles as polygons; a window refines at most kPngWindowRefine
// times past the fitted picture, since the whole space is tessellated, not only what it shows.
brivok_render::RenderOptions png_options(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                         std::uint32_t width, std::uint32_t height,
                                         const std::optional<ExportWindow>& window,
                                         const std::optional<brivok_geom::Bounds2>& extents) {
    brivok_render::RenderOptions options = brivok_render::RenderOptions::standard();
    const double scale = png_scale(drawing, space, width, height, window, window ? 0.0 : kPngMargin, extents);
    const double fine = 1.0 / (32.0 * scale);
    double coarse = 1.0 / (4.0 * scale);
    if (std::isfinite(fine) && fine > options.chord_tolerance) {
        options.chord_tolerance = fine;
    } else if (std::isfinite(coarse) && coarse > 0.0 && coarse < options.chord_tolerance) {
        if (window) {
            const double fitted = png_scale(drawing, space, width, height, std::nullopt, kPngMargin, extents);
            const double floor = 1.0 / (4.0 * kPngWindowRefine * fitted);
            if (std::isfinite(floor)) coarse = std::max(coarse, floor);
        }
        options.chord_tolerance = std::min(coarse, options.chord_tolerance);
    }
    return options;
}

bool is_image(std::string_view path) {
    const Format* f = format_of(ext(path));
    return f != nullptr && f->image();
}

std::expected<void, IoError> check_window(const ExportWindow& w) {
    const std::array<double, 4> c{w.min_x, w.min_y, w.max_x, w.max_y};
    if (!std::all_of(c.begin(), c.end(), [](double v) { return std::isfinite(v); })) {
        return std::unexpected(window_not_finite());
    }
    double m = 0.0;
    for (double v : c) m = std::max(m, std::fabs(v));
    if (m > kMaxWindowCoordinate) return std::unexpected(window_too_far());
    const double t = std::max(m, 1.0) * 1e-9;
    const double width = w.max_x - w.min_x;
    const double height = w.max_y - w.min_y;
    if (width >= t && height >= t) return {};
    return std::unexpected(window_empty(width, height));
}

std::expected<std::string, IoError> png_framed(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                               std::uint32_t width, std::uint32_t height,
                                               const std::optional<ExportWindow>& window,
                                               brivok_render::PictureNotes* notes,
                                               const std::optional<brivok_geom::Bounds2>& extents) {
    brivok_render::DisplayList list =
        brivok_render::build(drawing, space, png_options(drawing, space, width, height, window, extents));
    brivok_render::PictureNotes::take(notes, list);
    raster::View view;
    if (window) {
        view.width = width;
        view.height = height;
        const brivok_geom::Bounds2 box = window->bounds();
        if (!(box.min.x > box.max.x || box.min.y > box.max.y)) {
            const brivok_geom::Vec2 c = box.center();
            view.cx = c.x;
            view.cy = c.y;
            view.scale = std::min(width / std::max(box.width(), 1e-9), height / std::max(box.height(), 1e-9));
            if (!(view.scale > 0.0) || !std::isfinite(view.scale)) view.scale = 1.0;
        }
    } else {
        view = raster::View::fit(list.extents, width, height, kPngMargin);
    }
    std::optional<std::string> png = raster::render_png(list, view, brivok_render::RasterOptions::export_png());
    brivok_render::release_pools(list);
    if (!png) return std::unexpected(render_failed());
    return std::move(*png);
}

std::expected<std::string, IoError> write_svg(const WriteJob& job) {
    if (job.window) {
        if (auto ok = check_window(*job.window); !ok) return std::unexpected(ok.error());
    }
    return svg::export_window(job.drawing, brivok_doc::Space::model(), job.window, job.notes);
}

std::expected<std::string, IoError> write_png(const WriteJob& job) {
    if (job.window) {
        if (auto ok = check_window(*job.window); !ok) return std::unexpected(ok.error());
    }
    return png_framed(job.drawing, brivok_doc::Space::model(), kPngExportWidth, kPngExportHeight, job.window, job.notes,
                      job.model_extents);
}

std::expected<std::string, IoError> write_pdf(const WriteJob& job) {
    if (job.window) {
        if (auto ok = check_window(*job.window); !ok) return std::unexpected(ok.error());
    }
    pdf::PdfOptions options;
    if (job.window) options.window = job.window->bounds();
    return pdf::pdf(job.drawing, brivok_doc::Space::model(), options, job.notes);
}

// DXF and DWG files are written as ASCII in the drawing's own release; the window frames
// pictures only.
std::expected<std::unique_ptr<brivok_base::PieceSource>, IoError> write_framed_source(
    const brivok_doc::Drawing& drawing, std::string_view path, const std::optional<ExportWindow>& window,
    brivok_render::PictureNotes* notes, const std::optional<brivok_geom::Bounds2>& model_extents,
    const std::optional<brivok_geom::Bounds2>& model_but_dimensions) {
    std::string e = ext(path);
    const Format* f = format_of(e);
    if (f == nullptr) return std::unexpected(IoError::unsupported_type(std::move(e)));
    return write_pieces_as(*f, WriteJob{drawing, WriteOptions{}, window, notes, model_extents, model_but_dimensions});
}

std::expected<std::string, IoError> write_framed(const brivok_doc::Drawing& drawing, std::string_view path,
                                                 const std::optional<ExportWindow>& window,
                                                 brivok_render::PictureNotes* notes,
                                                 const std::optional<brivok_geom::Bounds2>& model_extents,
                                                 const std::optional<brivok_geom::Bounds2>& model_but_dimensions) {
    std::string e = ext(path);
    const Format* f = format_of(e);
    if (f == nullptr) return std::unexpected(IoError::unsupported_type(std::move(e)));
    return write_as(*f, WriteJob{drawing, WriteOptions{}, window, notes, model_extents, model_but_dimensions});
}

}  // namespace brivok_io

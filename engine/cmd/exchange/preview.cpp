// PREVIEW: one sheet as it would be plotted on its paper, rendered to a PNG image and returned as
// base64 data. It reads the drawing only and writes no file.
#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "base/base64.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/exchange/exchange.hpp"
#include "engine/cmd/exchange/msg.hpp"
#include "engine/cmd/kit/layouts.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "render/paper.hpp"
#include "render/raster.hpp"
#include "render/space.hpp"

namespace brivok_engine::cmd::exchange {

namespace ascii = brivok_base::ascii;
using brivok_geom::Bounds2;

namespace {

constexpr std::string_view kPreviewId = "preview";
constexpr std::uint32_t kDefaultWidth = 1200;
constexpr double kMinPixels = 16;
constexpr double kMaxPixels = 4096;
// The finest chord tolerance, as a fraction of the space's extents. Half a pixel is finer still
// at a large plot scale, where the image shows a speck of the drawing while every curve of the
// space would be tessellated for it.
constexpr double kFinestTolerance = 1e-6;

bool positive(double v) { return v > 0.0 && std::isfinite(v); }

// The middle of a and b without overflowing their sum.
double middle(double a, double b) { return (a < 0.0) != (b < 0.0) ? a / 2.0 + b / 2.0 : a + (b - a) / 2.0; }
Vec2 middle(const Bounds2& box) { return {middle(box.min.x, box.max.x), middle(box.min.y, box.max.y)}; }

// The scale that fits the box into the area; 1 for an empty box or no usable answer.
double fit_scale(const Bounds2& area, const Bounds2& box) {
    if (box.is_empty()) return 1.0;
    const double s = std::min(area.width() / std::max(box.width(), 1e-12), area.height() / std::max(box.height(), 1e-12));
    return positive(s) ? s : 1.0;
}

std::optional<bool> bool_param(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    return v != nullptr && v->is_boolean() ? std::optional<bool>(v->get<bool>()) : std::nullopt;
}

}  // namespace

std::expected<Json, EngineError> run_preview(Session& session, const Json& params) {
    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    const brivok_doc::Drawing& drawing = **current;

    brivok_doc::Space space = session.space();
    if (auto given = str_param(params, "layout")) {
        if (ascii::iequals(*given, "model")) {
            space = brivok_doc::Space::model();
        } else {
            auto stored = kit::layouts::layout_name(kPreviewId, drawing, *given);
            if (!stored) return std::unexpected(stored.error());
            space = brivok_doc::Space::paper(std::move(*stored));
        }
    }
    const bool model = space.is_model();

    brivok_doc::tables::PageSetup page;
    const bool metric = brivok_render::paper::paper_unit_mm(drawing) == 1.0;
    if (model) {
        if (const auto* a4 = brivok_render::paper::paper_size("A4"); a4 && metric) {
            page.paper = a4->name;
            page.widthMm = a4->width_mm;
            page.heightMm = a4->height_mm;
        }
    } else {
        for (const auto& l : drawing.layouts) {
            if (l.name == space.layout()) {
                page = l.pageSetup;
                break;
            }
        }
    }
    if (auto paper = str_param(params, "paper")) {
        const auto* row = brivok_render::paper::paper_size(*paper);
        if (row == nullptr) return std::unexpected(bad(kPreviewId, msg::unknown_paper(*paper)));
        page.paper = row->name;
        page.widthMm = row->width_mm;
        page.heightMm = row->height_mm;
    }
    if (auto landscape = bool_param(params, "landscape")) page.landscape = *landscape;

    const double unit = brivok_render::paper::paper_unit_mm(drawing);
    const auto sheet = brivok_render::Sheet::from_page(page, unit);
    const Bounds2& printable = sheet.printable;

    const bool lineweights = bool_param(params, "lineweights").value_or(model || page.lineweights);
    const bool fit = bool_param(params, "fit").value_or(model);
    const double asked = f64_or(params, "scale", 1.0);
    const double scale = positive(asked) ? asked : 1.0;
    const double width = static_cast<double>(
        std::clamp<std::uint64_t>(u64_param(params, "width").value_or(kDefaultWidth), kMinPixels, kMaxPixels));
    double height = std::round(sheet.size.y * width / sheet.size.x);
    height = std::isnan(height) ? kMinPixels : std::clamp(height, kMinPixels, kMaxPixels);
    const double px = width / sheet.size.x;  // pixels per paper unit

    const Bounds2 extents = drawing.extents(space);
    const double first = fit ? fit_scale(printable, extents) : scale;
    brivok_render::RenderOptions options;
    options.chord_tolerance = 0.5 / (first * px);  // half a pixel
    if (!positive(options.chord_tolerance)) options.chord_tolerance = 0.01;
    if (!extents.is_empty()) {
        const double floor = kFinestTolerance * std::max(extents.width(), extents.height());
        if (positive(floor)) options.chord_tolerance = std::max(options.chord_tolerance, floor);
    }
    options.min_pattern_length = 0.0;
    options.point_reference = 0.0;
    options.lineweights = lineweights;
    const brivok_render::DisplayList list = brivok_render::build_space(drawing, space, options, true);

    Vec2 c{0, 0}, q{0, 0};
    double s = scale;
    if (model || fit) {
        if (!list.extents.is_empty()) c = middle(list.extents);
        if (fit) s = fit_scale(printable, list.extents);
        q = middle(printable);
    }
    const Vec2 a = c + (Vec2{0, 0} - q) / s;
    const Vec2 b = c + (sheet.size - q) / s;
    const Bounds2 window = Bounds2::of({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)});
    if (!std::isfinite(window.min.x) || !std::isfinite(window.min.y) || !std::isfinite(window.max.x) ||
        !std::isfinite(window.max.y))
        return std::unexpected(bad(kPreviewId, msg::kTooLarge));

    brivok_render::raster::View view;
    view.width = static_cast<std::uint32_t>(width);
    view.height = static_cast<std::uint32_t>(height);
    if (!window.is_empty()) {
        const double k = std::min(width / std::max(window.width(), 1e-9), height / std::max(window.height(), 1e-9));
        view.scale = positive(k) ? k : 1.0;
        const Vec2 centre = middle(window);
        view.cx = centre.x;
        view.cy = centre.y;
    }
    brivok_render::RasterOptions raster;
    raster.line_width = 1.0f;
    const float per_mm = static_cast<float>(px / unit);
    raster.px_per_mm = lineweights && std::isfinite(per_mm) ? per_mm : 0.0f;
    raster.background = {255, 255, 255};
    raster.antialias = true;
    auto png = brivok_render::raster::render_png(list, view, raster);
    if (!png) return std::unexpected(bad(kPreviewId, msg::kRenderFailed));

    return Json{{"data", brivok_base::base64_encode(*png)},
                {"height", view.height},
                {"landscape", page.landscape},
                {"layout", model ? std::string("Model") : space.layout()},
                {"paper", page.paper},
                {"width", view.width}};
}

}  // namespace brivok_engine::cmd::exchange

// PREVIEW: one sheet as it would be plotted on its paper, rendered to a PNG image and returned as
// base64 data. It reads the drawing only and writes no file.
#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "base/base64.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/exchange/exchange.hpp"
#include "engine/cmd/exchange/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/layouts.hpp"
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

constexpr kit::Param kPreviewParams[] = {
    kit::text("layout"), kit::text("paper"),  kit::boolean("landscape"),     kit::boolean("fit"),
    kit::number("scale"), kit::boolean("lineweights"), kit::integer("width", 0),
};

std::expected<kit::Answer, EngineError> run_preview(Session& session, const kit::Params& p) {
    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    const brivok_doc::Drawing& drawing = **current;

    // The sheet of the current tab, whether or not one of its viewports is active.
    brivok_doc::Space space = session.layout_space();
    auto layout = p.opt_text("layout");
    if (!layout) return std::unexpected(layout.error());
    if (const auto& given = *layout) {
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
    if (model) {
        page = brivok_render::paper::default_page(drawing);
    } else {
        for (const auto& l : drawing.layouts) {
            if (l.name == space.layout()) {
                page = l.pageSetup;
                break;
            }
        }
    }
    auto given_paper = p.opt_text("paper");
    if (!given_paper) return std::unexpected(given_paper.error());
    if (const auto& paper = *given_paper) {
        const auto* row = brivok_render::paper::paper_size(*paper);
        if (row == nullptr) return std::unexpected(p.bad(msg::unknown_paper(*paper)));
        page.paper = row->name;
        page.widthMm = row->width_mm;
        page.heightMm = row->height_mm;
    }
    auto landscape = p.opt_boolean("landscape");
    if (!landscape) return std::unexpected(landscape.error());
    if (*landscape) page.landscape = **landscape;

    const double unit = brivok_render::paper::paper_unit_mm(drawing);
    const auto sheet = brivok_render::Sheet::from_page(page, unit);
    const Bounds2& printable = sheet.printable;

    // Read in the row's order: fit, scale, lineweights, width.
    auto given_fit = p.opt_boolean("fit");
    if (!given_fit) return std::unexpected(given_fit.error());
    auto asked = p.opt_number("scale");
    if (!asked) return std::unexpected(asked.error());
    auto given_lineweights = p.opt_boolean("lineweights");
    if (!given_lineweights) return std::unexpected(given_lineweights.error());
    auto given_width = p.opt_integer("width");
    if (!given_width) return std::unexpected(given_width.error());
    const bool lineweights = given_lineweights->value_or(model || page.lineweights);
    const bool fit = given_fit->value_or(model);
    const double scale = positive(asked->value_or(1.0)) ? asked->value_or(1.0) : 1.0;
    const double width = static_cast<double>(std::clamp<std::uint64_t>(
        static_cast<std::uint64_t>(given_width->value_or(kDefaultWidth)), kMinPixels, kMaxPixels));
    double height = std::round(sheet.size.y * width / sheet.size.x);
    height = std::isnan(height) ? kMinPixels : std::clamp(height, kMinPixels, kMaxPixels);
    const double px = width / sheet.size.x;  // pixels per paper unit

    const Bounds2 extents = drawing.extents(space);
    const double first = fit ? fit_scale(printable, extents) : scale;
    // Half a pixel at the plot scale, but no finer than a millionth of the box drawn.
    const auto tolerance = [px](double at, const Bounds2& box) {
        double t = 0.5 / (at * px);
        if (!positive(t)) t = 0.01;
        if (!box.is_empty()) {
            const double floor = kFinestTolerance * std::max(box.width(), box.height());
            if (positive(floor)) t = std::max(t, floor);
        }
        return t;
    };
    brivok_render::RenderOptions options;
    options.chord_tolerance = tolerance(first, extents);
    options.min_pattern_length = 0.0;
    options.point_reference = 0.0;
    options.lineweights = lineweights;
    brivok_render::DisplayList list = brivok_render::build_space(drawing, space, options, true);
    // The drawing's extents also count what a plot leaves out (a layer that does not plot): while
    // what was drawn fits at more than twice the scale its curves were cut for, it is drawn again.
    double cut_for = first;
    for (int again = 0; fit && again < 3; ++again) {
        const double fitted = fit_scale(printable, list.extents);
        if (!(fitted > 2.0 * cut_for)) break;
        cut_for = fitted;
        options.chord_tolerance = tolerance(cut_for, list.extents);
        list = brivok_render::build_space(drawing, space, options, true);
    }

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
        return std::unexpected(p.bad(msg::kTooLarge));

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
    if (!png) return std::unexpected(p.bad(msg::kRenderFailed));

    kit::Answer answer = kit::Answer::object();
    answer.set("data", brivok_base::base64_encode(*png)).set("height", view.height).set("landscape", page.landscape);
    answer.set("layout", model ? std::string("Model") : space.layout()).set("paper", page.paper);
    answer.set("width", view.width);
    return answer;
}

}  // namespace

const kit::Register preview_commands{
    kit::Command("preview", "Plot Preview", {.enabled = &has_doc})
        .menu({"File", "Plot Preview"})
        .aliases({"pre"})
        .params(
            "{layout?: current|\"Model\", paper?, landscape?, fit?, scale?, lineweights?, width?: pixels (default "
            "1200)} \u2192 {data: base64 PNG, width, height, layout, paper}")
        .schema(kPreviewParams)
        .run(&run_preview),
};

}  // namespace brivok_engine::cmd::exchange

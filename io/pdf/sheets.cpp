#include "io/pdf/sheets.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/plot_style.hpp"
#include "doc/plot_style_lookup.hpp"
#include "io/pdf/assemble.hpp"
#include "io/pdf/fonts.hpp"
#include "io/pdf/internal/fitted_build.hpp"
#include "io/pdf/internal/place.hpp"
#include "render/paper.hpp"
#include "render/pen.hpp"
#include "render/space.hpp"

namespace brivok_io::pdf {

namespace {

using brivok_doc::Drawing;
using brivok_doc::Space;
using brivok_doc::tables::PageSetup;
using brivok_render::DPrim;
using brivok_render::PrimKind;

using internal::positive;

// Whether a style of the table draws with an end, join or fill of its own (a pen).
bool table_has_pens(const brivok_doc::plotstyle::PlotStyleTable* table) {
    if (table == nullptr) return false;
    using namespace brivok_doc::plotstyle;
    return std::ranges::any_of(table->styles, [](const PlotStyle& s) {
        return s.end != EndStyle::Object || s.join != JoinStyle::Object || s.fill != FillStyle::Object;
    });
}

}  // namespace

const brivok_doc::tables::Layout* internal::find_layout(const Drawing& d, std::string_view name) {
    // One rule with space building: the exact name first, then ignoring ASCII case.
    for (const auto& l : d.layouts) {
        if (l.name == name) return &l;
    }
    for (const auto& l : d.layouts) {
        if (brivok_base::ascii::iequals(l.name, name)) return &l;
    }
    return nullptr;
}

Vec2 internal::centre(const Bounds2& b) {
    if (!valid(b)) return {};
    const auto mid = [](double lo, double hi) {
        return (lo < 0.0) == (hi < 0.0) ? lo + (hi - lo) / 2.0 : lo / 2.0 + hi / 2.0;
    };
    return {mid(b.min.x, b.max.x), mid(b.min.y, b.max.y)};
}

double internal::fit_scale(const Bounds2& box, const Bounds2& area) {
    if (!valid(box)) return 1.0;
    const Vec2 a = valid(area) ? area.max - area.min : Vec2();
    const double sx = a.x / std::max(box.width(), 1e-12);
    const double sy = a.y / std::max(box.height(), 1e-12);
    // fmin takes the other quotient when one is undefined.
    const double s = std::fmin(sx, sy);
    return positive(s) ? s : 1.0;
}

brivok_render::DisplayList internal::build_fitted(const Drawing& d, const Space& space,
                                                  brivok_render::RenderOptions options, double scale, bool refit,
                                                  const Bounds2& area,
                                                  const std::function<double(double)>& tolerance) {
    // Each build at least doubles the scale of the one before, so a few are enough.
    constexpr int kMaxRebuilds = 3;
    options.chord_tolerance = tolerance(scale);
    options.paper_scale = scale;
    brivok_render::DisplayList list = brivok_render::build_space(d, space, options, true);
    for (int rebuilt = 0; refit && rebuilt < kMaxRebuilds; ++rebuilt) {
        const double fitted = fit_scale(list.extents, area);
        if (!(fitted > 2.0 * scale)) break;
        scale = fitted;
        options.chord_tolerance = tolerance(scale);
        options.paper_scale = scale;
        list = brivok_render::build_space(d, space, options, true);
    }
    // A layout's viewports stroke their plot-style pens for the page's scale, which a fit takes
    // from what was drawn: once more at that scale when it differs and pens are at work.
    if (refit && !space.is_model() && table_has_pens(options.plot_style_table.get())) {
        const double fitted = fit_scale(list.extents, area);
        if (std::fabs(fitted - scale) > 1e-9 * fitted) {
            options.paper_scale = fitted;
            list = brivok_render::build_space(d, space, options, true);
        }
    }
    return list;
}

std::expected<PageSetup, IoError> page_for(const Drawing& d, const Space& space, const PdfOptions& options) {
    PageSetup page;
    if (!space.is_model()) {
        const auto* layout = internal::find_layout(d, space.layout());
        if (layout == nullptr) return std::unexpected(IoError::no_layout(space.layout()));
        page = layout->pageSetup;
    } else {
        page = brivok_render::paper::default_page(d);
        if (options.model_margins) page.marginsMm = *options.model_margins;
    }
    if (options.paper) {
        const auto* row = brivok_render::paper::paper_size(*options.paper);
        if (row == nullptr) return std::unexpected(IoError::unknown_paper(*options.paper));
        page.paper = std::string(row->name);
        page.widthMm = row->width_mm;
        page.heightMm = row->height_mm;
    }
    if (options.size) {
        const auto [w, h] = *options.size;
        page.paper = fmt::format("User ({:.2f} x {:.2f} MM)", w, h);
        page.widthMm = std::min(w, kMaxPaperMm);
        page.heightMm = std::min(h, kMaxPaperMm);
    }
    if (options.landscape) page.landscape = *options.landscape;
    if (options.plot_style_table) page.plotStyleTable = *options.plot_style_table;
    // A page setup without a usable size (0 × 0 from a file without paper sizes) gets the same
    // default paper that the layout's own sheet falls back to.
    if (!positive(page.widthMm)) page.widthMm = 215.9;
    if (!positive(page.heightMm)) page.heightMm = 279.4;
    page.widthMm = std::clamp(page.widthMm, 1.0, kMaxPaperMm);
    page.heightMm = std::clamp(page.heightMm, 1.0, kMaxPaperMm);
    return page;
}

std::expected<SheetPage, IoError> sheet(const Drawing& d, const Space& space, const PdfOptions& options) {
    auto page = page_for(d, space, options);
    if (!page) return std::unexpected(page.error());
    const double u = brivok_render::paper::paper_unit_mm(d);
    const brivok_render::Sheet paper = brivok_render::Sheet::from_page(*page, u);
    const Bounds2 area = paper.printable;
    const bool model = space.is_model();

    const bool lineweights = options.lineweights.value_or(model ? true : page->lineweights);
    auto table = brivok_doc::plotstyle::plot_style_table(d, page->plotStyleTable);

    const bool windowed = model && options.window && internal::valid(*options.window);
    Bounds2 box = windowed ? *options.window : d.extents(space);
    const bool fit = options.fit.value_or(windowed || model);

    const double s0 = fit ? internal::fit_scale(box, area) : options.scale.value_or(1.0);
    // 0.05 mm on paper, in drawing units.
    const auto tolerance = [u](double scale) {
        const double t = 0.05 / u / std::max(scale, 1e-300);
        return positive(t) ? t : 0.001;
    };

    brivok_render::RenderOptions ro;
    ro.min_pattern_length = 0.0;
    ro.point_reference = windowed ? options.window->height() : 0.0;
    ro.plot_style_table = std::move(table);
    ro.text = true;
    ro.fill = true;
    ro.lineweights = lineweights;

    SheetPage out;
    out.display = internal::build_fitted(d, space, std::move(ro), s0, fit && !windowed, area, tolerance);
    if (!windowed) box = out.display.extents;
    const double scale = fit ? internal::fit_scale(box, area) : s0;

    Bounds2 clip_area;
    if (model || fit) {
        out.origin = internal::centre(box);
        out.offset = internal::centre(area);
        clip_area = area;
    } else {
        clip_area = Bounds2::of({0.0, 0.0}, paper.size);
    }
    out.scale = scale;
    brivok_render::pen::apply(out.display, u * scale);

    out.points_per_unit = u * kPointsPerMm;
    out.size = paper.size * out.points_per_unit;
    const Vec2 c0 = clip_area.min * out.points_per_unit;
    const Vec2 c1 = clip_area.max * out.points_per_unit;
    out.clip = Bounds2::of({std::fmin(c0.x, c1.x), std::fmin(c0.y, c1.y)}, {std::fmax(c0.x, c1.x), std::fmax(c0.y, c1.y)});

    if (options.layers) {
        std::unordered_set<std::uint32_t> taken;
        for (std::uint32_t layer : out.display.layers) {
            if (taken.size() >= kMaxPageLayers) break;
            if (layer >= d.layers.size() || !taken.insert(layer).second) continue;
            out.layers.push_back(layer);
        }
    }

    if (!options.links.empty()) {
        std::unordered_map<std::uint64_t, Bounds2> boxes;
        for (const auto& [handle, url] : options.links) boxes.try_emplace(handle.value());
        for (const DPrim& p : out.display.prims) {
            if (p.kind == PrimKind::ConstructionLine || p.kind == PrimKind::Ray) continue;
            const auto it = boxes.find(p.tag);
            if (it == boxes.end()) continue;
            for (Vec2 v : out.display.vertices_of(p)) it->second.add(out.page(v));
        }
        for (const auto& [handle, url] : options.links) {
            const Bounds2& b = boxes.at(handle.value());
            if (b.is_empty()) continue;
            const Bounds2 grown = Bounds2::of(b.min - Vec2(2.0, 2.0), b.max + Vec2(2.0, 2.0));
            const Bounds2 r = Bounds2::of({std::fmax(grown.min.x, out.clip.min.x), std::fmax(grown.min.y, out.clip.min.y)},
                                          {std::fmin(grown.max.x, out.clip.max.x), std::fmin(grown.max.y, out.clip.max.y)});
            if (r.width() > 0.0 && r.height() > 0.0) out.links.push_back(PageLink{r, url});
        }
    }

    out.name = model ? "Model" : space.layout();
    return out;
}

std::expected<std::string, IoError> pdf_sheets(const Drawing& d, std::span<const Space> sheets,
                                               const PdfOptions& options, brivok_render::PictureNotes* notes) {
    if (sheets.empty()) return std::unexpected(IoError::no_sheets());
    if (sheets.size() > kMaxSheets) return std::unexpected(IoError::too_many_sheets(kMaxSheets));

    // Switched-off layers are drawn from a copy in which they are on; the document still marks
    // their groups hidden at opening, from the caller's drawing.
    std::optional<Drawing> shown;
    if (options.layers && options.off_layers &&
        std::any_of(d.layers.begin(), d.layers.end(), [](const auto& l) { return !l.on && !l.frozen; })) {
        shown.emplace(d);
        for (auto& l : shown->layers) {
            if (!l.frozen) l.on = true;
        }
    }
    const Drawing& source = shown ? *shown : d;

    std::vector<SheetPage> pages;
    pages.reserve(sheets.size());
    for (const Space& s : sheets) {
        auto page = sheet(source, s, options);
        if (!page) return std::unexpected(page.error());
        brivok_render::PictureNotes::take(notes, page->display);
        pages.push_back(std::move(*page));
    }
    shown.reset();

    const std::string title = options.title.empty() ? pages.front().name : options.title;
    const Fonts fonts = options.text_as_geometry ? Fonts{} : Fonts::collect(pages);
    return assemble(d, pages, fonts, options.compress, title);
}

std::expected<std::string, IoError> pdf(const Drawing& d, const Space& space, const PdfOptions& options,
                                        brivok_render::PictureNotes* notes) {
    return pdf_sheets(d, std::span<const Space>(&space, 1), options, notes);
}

}  // namespace brivok_io::pdf

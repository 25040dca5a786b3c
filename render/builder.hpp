// Builder: the only way geometry enters a display list. It takes entity geometry in the entity's
// own coordinates with a drawing context and an ink, applies the context's transform, the plot
// styler and the pen bookkeeping, grows the extents and appends one primitive per call. Text
// arrives shaped by the font layer and is drawn as outlines or as filled glyphs; in plot mode
// each filled glyph is also recorded as a PlotText.
//
// Nothing here fails: degenerate input appends nothing, and so does every call once the list's
// budget is spent (DisplayList::exhausted).
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <span>
#include <vector>

#include "render/context.hpp"
#include "render/display_list.hpp"
#include "render/linetype.hpp"
#include "render/options.hpp"
#include "render/vars.hpp"

namespace brivok_fonts {
struct Shaped;
}

namespace brivok_render {

class Styler;

class Builder {
public:
    // A builder over an empty list (or the given one, with its budget). The options and the
    // styler must outlive the builder.
    Builder(const RenderOptions& options, const Styler* styler, bool plot, DrawingVars vars,
            DisplayList list = {});
    // The same with the header variables of the drawing being built.
    Builder(const brivok_doc::Drawing& drawing, const RenderOptions& options, const Styler* styler, bool plot,
            DisplayList list = {});

    // An open polyline of at least two points, with a width in millimetres.
    void polyline(const Ctx& ctx, Ink ink, float width, std::span<const Vec2> points);
    // Filled triangles, three points each (at least three points).
    void tris(const Ctx& ctx, Ink ink, std::span<const Vec2> points);
    // One point.
    void point(const Ctx& ctx, Ink ink, Vec2 p);
    // A shaped text: its strokes, then its glyphs as outlines or even-odd fills.
    void shaped(const Ctx& ctx, Ink ink, float width, const brivok_fonts::Shaped& text);
    // A ray (one-sided) or construction line: base point and direction mapped and appended
    // directly, outside the extents and without a pen.
    void infinite_line(const Ctx& ctx, Ink ink, Vec2 base, Vec2 dir, bool one_sided);
    // Notes the elliptical arc (entity coordinates, as in Curve) as traced by the primitives
    // appended since the list held `prims_before`, when the options ask for curves and that is
    // exactly one polyline.
    void curve(const Ctx& ctx, std::size_t prims_before, Vec2 centre, Vec2 u, Vec2 v, double start, double sweep);
    // The same for the vertices [first, last] of that one polyline, when it holds `count`
    // vertices (so that none was left out).
    void curve_piece(const Ctx& ctx, std::size_t prims_before, std::size_t count, std::size_t first, std::size_t last,
                     Vec2 centre, Vec2 u, Vec2 v, double start, double sweep);

    const RenderOptions& options() const { return *options_; }
    const Styler* styler() const { return styler_; }
    bool plot() const { return plot_; }
    const DrawingVars& vars() const { return vars_; }
    DisplayList& list() { return list_; }
    const DisplayList& list() const { return list_; }
    // Ends building: the list is the caller's.
    DisplayList take() { return std::move(list_); }

    // The named plot style of the entity being drawn (set by the per-entity entry).
    std::optional<std::size_t> named_style;

    // Work buffers that entity drawing reuses from one entity to the next, so that the hot
    // paths allocate only while the buffers grow.
    struct Scratch {
        std::vector<Vec2> points;
        linetype::Runs runs;
    };
    Scratch scratch;
    // Layer records found during this build.
    LayerMemo layers;

private:
    // Pen bookkeeping and styling shared by polyline and tris; returns the styled ink and width.
    std::pair<Ink, float> pen_and_style(const Ink& ink, float width, bool record_pen);
    // The points through the context's transform, into xf_; all_finite tells whether every
    // coordinate came out finite.
    std::span<const Vec2> map(const Ctx& ctx, std::span<const Vec2> points, bool& all_finite);
    // One primitive of mapped, finite vertices: budget, pen, style, extents.
    void emit(std::uint64_t tag, Ink ink, float width, PrimKind kind, std::span<const Vec2> xf);
    // Maps the points and emits them, split around coordinates that are not finite.
    void add(const Ctx& ctx, Ink ink, float width, PrimKind kind, std::span<const Vec2> points);

    DisplayList list_;
    const RenderOptions* options_;
    const Styler* styler_;
    bool plot_;
    DrawingVars vars_;
    std::vector<Vec2> tri_buf_;
    std::vector<Vec2> xf_;
    std::vector<Vec2> parts_buf_;
    std::vector<Vec2> stroke_buf_;
    std::vector<std::uint8_t> stroke_keep_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stroke_stack_;
    std::vector<std::vector<Vec2>> contour_bufs_;
};


}  // namespace brivok_render

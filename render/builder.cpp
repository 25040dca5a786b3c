/*
 * Turns shapes given in a context's local coordinates into the primitives, vertices, curves and
 * text records of a DisplayList. Polylines, triangles and points go through add, which maps them
 * and hands each finite run to emit for styling and appending; infinite_line appends by itself.
 * curve and curve_piece attach an exact arc to the polyline added just before, so nothing may be
 * added in between. shaped simplifies text in its own units, fills its outlines and, for plots,
 * links glyphs to their fills. The working buffers are members reused from call to call, so a
 * Builder handles one call at a time.
 */
#include "render/builder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <emmintrin.h>

#include "doc/drawing.hpp"
#include "fonts/shaped.hpp"
#include "render/fill.hpp"
#include "render/internal/finite_parts.hpp"
#include "render/plotstyle.hpp"

namespace brivok_render {

namespace {

// The largest index a 32-bit index field holds.
constexpr std::uint64_t kIndexLimit = std::numeric_limits<std::uint32_t>::max();

// Decides whether map may return the caller's points instead of filling xf_.
bool is_identity(const brivok_geom::Mat3& m) { return m == brivok_geom::Mat3::identity(); }

// Squared distance from p to the segment a–b.
double dist2_to_segment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 d = b - a;
    const double len2 = d.dot(d);
    // t is the projection of p, clamped to the segment: for a = (0,0) and b = (10,0), p = (5,3)
    // gives t = 0.5 and a result of 9, p = (12,0) gives t = 1 and 4. A segment of zero length
    // keeps t at 0 and measures to a.
    const double t = len2 > 0.0 ? std::clamp((p - a).dot(d) / len2, 0.0, 1.0) : 0.0;
    const Vec2 e = p - (a + d * t);
    return e.dot(e);
}

// Douglas-Peucker: vertices of a stroke kept so that every dropped one lies within `tol` of the
// chain kept, ends always kept; `keep` and `stack` are working storage. Glyph strokes come from
// a font tessellated for every size: a small text needs few of their points.
void simplify_stroke(std::span<const Vec2> in, double tol, std::vector<Vec2>& out, std::vector<std::uint8_t>& keep,
                     std::vector<std::pair<std::uint32_t, std::uint32_t>>& stack) {
    out.clear();
    const std::size_t n = in.size();
    // The negated test also catches a NaN tolerance. Indices on the stack have 32 bits, so a
    // longer stroke is copied whole.
    if (n <= 2 || !(tol > 0.0) || n > kIndexLimit) {
        out.assign(in.begin(), in.end());
        return;
    }
    const double tol2 = tol * tol;
    keep.assign(n, 0);
    keep[0] = keep[n - 1] = 1;
    stack.clear();
    // An explicit stack of index ranges avoids deep recursion on long strokes. The order of
    // handling does not matter, as kept points are only marked and then copied out in input order.
    stack.emplace_back(0u, static_cast<std::uint32_t>(n - 1));
    while (!stack.empty()) {
        const auto [i, j] = stack.back();
        stack.pop_back();
        // Below any squared distance, so the first inner vertex always replaces it; at == i
        // afterwards means the range had no inner vertex.
        double worst = -1.0;
        std::uint32_t at = i;
        for (std::uint32_t k = i + 1; k < j; ++k) {
            const double d2 = dist2_to_segment(in[k], in[i], in[j]);
            // Not finite: kept, as the mapping splits there.
            if (!(d2 <= worst)) {
                worst = std::isnan(d2) ? std::numeric_limits<double>::infinity() : d2;
                at = k;
            }
        }
        // With tol 0.1 the limit is 0.01. In (0,0), (1,0.05), (2,0) the middle point measures
        // 0.0025 and is dropped; at height 0.2 it measures 0.04, is kept, and both halves are
        // tested in turn.
        if (at != i && !(worst <= tol2)) {
            keep[at] = 1;
            stack.emplace_back(i, at);
            stack.emplace_back(at, j);
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (keep[k]) out.push_back(in[k]);
    }
}

// The box of the points c + u·cos t + v·sin t for t over the curve's sweep: its ends and the
// extremes of each axis that lie within it.
Bounds2 arc_bounds(const Curve& c) {
    auto at = [&](double t) { return c.centre + c.u * std::cos(t) + c.v * std::sin(t); };
    Bounds2 b;
    b.add(at(c.start));
    b.add(at(c.start + c.sweep));
    // The slope of u.x·cos t + v.x·sin t is zero at atan2(v.x, u.x) and each half turn from there,
    // and likewise for y. For u = (1,0), v = (0,1), start 0 and sweep pi, the ends give (1,0) and
    // (-1,0), and y adds (0,1) at pi/2.
    for (const double axis_t : {std::atan2(c.v.x, c.u.x), std::atan2(c.v.y, c.u.y)}) {
        for (int k = -3; k <= 3; ++k) {
            const double t = axis_t + k * brivok_geom::kPi;
            if (t >= c.start && t <= c.start + c.sweep) b.add(at(t));
        }
    }
    return b;
}

}  // namespace

// The options and the styler are held by pointer, so both must outlive the Builder; the styler may
// be null. The list is taken over, and new primitives are appended to what it already holds.
Builder::Builder(const RenderOptions& options, const Styler* styler, bool plot, DrawingVars vars, DisplayList list)
    : list_(std::move(list)), options_(&options), styler_(styler), plot_(plot), vars_(vars) {}

Builder::Builder(const brivok_doc::Drawing& drawing, const RenderOptions& options, const Styler* styler, bool plot,
                 DisplayList list)
    : Builder(options, styler, plot, DrawingVars::of(drawing), std::move(list)) {}

// Must run before the primitive is appended, as the pen's index is taken from the current size of
// prims. Without a styler, ink and width pass through unchanged.
std::pair<Ink, float> Builder::pen_and_style(const Ink& ink, float width, bool record_pen) {
    if (!styler_) return {ink, width};
    if (record_pen) {
        const pen::Pen p = styler_->pen(ink, named_style);
        // A zero pen gets no entry, so pens can be shorter than prims. With 5 primitives and 2
        // pens, the resize fills slots 2 to 4 with default pens and the new one lands at 5.
        if (!p.is_zero()) {
            // The pen sits at the index the new primitive is about to take.
            list_.pens.resize(list_.prims.size());
            list_.pens.push_back(p);
        }
    }
    return styler_->apply(ink, named_style, width, options_->lineweights);
}

// The returned span leads to the caller's points or to xf_, which a later call may overwrite, so
// it must be used up before then.
std::span<const Vec2> Builder::map(const Ctx& ctx, std::span<const Vec2> points, bool& all_finite) {
    if (is_identity(ctx.transform)) {
        // The points themselves, uncopied. A coordinate less itself is zero, all bits clear,
        // exactly when it is finite.
        __m128d bits = _mm_setzero_pd();
        for (const Vec2& p : points) {
            // Reads x and y in one load, which relies on Vec2 holding them as adjacent doubles.
            const __m128d v = _mm_loadu_pd(&p.x);
            bits = _mm_or_pd(bits, _mm_sub_pd(v, v));
        }
        all_finite = _mm_movemask_pd(_mm_cmpeq_pd(bits, _mm_setzero_pd())) == 3;
        return points;
    }
    bool ok = true;
    xf_.resize(points.size());
    const brivok_geom::Mat3& m = ctx.transform;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec2 v = m.apply(points[i]);
        xf_[i] = v;
        // No early exit on a bad point: add passes the whole mapped span to finite_parts, which
        // needs the points after it too.
        ok &= internal::finite(v);
    }
    all_finite = ok;
    return xf_;
}

// Expects mapped, finite vertices. Admission is asked for before the first append, so a refused
// primitive leaves no pen or vertex behind.
void Builder::emit(std::uint64_t tag, Ink ink, float width, PrimKind kind, std::span<const Vec2> xf) {
    if (xf.size() < min_vertices(kind) || !list_.admit(kind, xf.size())) return;
    const auto [styled, w] = pen_and_style(ink, width, kind != PrimKind::Point);
    VertexPool& pool = uses_triangle_pool(kind) ? list_.triangles : list_.vertices;
    DPrim p;
    p.tag = tag;
    p.width = kind == PrimKind::Polyline ? w : 0.0f;
    // Read before the insert below; the offset counts within the pool chosen for this kind.
    p.first = static_cast<std::uint32_t>(pool.size());
    p.count = static_cast<std::uint32_t>(xf.size());
    p.r = styled.r;
    p.g = styled.g;
    p.b = styled.b;
    p.kind = kind;
    p.contrast = styled.contrast ? 1 : 0;
    // The vertices are finite: the extents grow by each, as Bounds2::add would, in registers.
    Bounds2& ext = list_.extents;
    __m128d lo = _mm_loadu_pd(&ext.min.x);
    __m128d hi = _mm_loadu_pd(&ext.max.x);
    for (const Vec2& v : xf) {
        const __m128d p = _mm_loadu_pd(&v.x);
        lo = _mm_min_pd(p, lo);
        hi = _mm_max_pd(p, hi);
    }
    _mm_storeu_pd(&ext.min.x, lo);
    _mm_storeu_pd(&ext.max.x, hi);
    pool.insert(pool.end(), xf.begin(), xf.end());
    list_.prims.push_back(p);
}

// One call can append no primitive, one or several, since points with a NaN among them are emitted
// in parts. Code that needs the index must compare the size of prims before and after.
void Builder::add(const Ctx& ctx, Ink ink, float width, PrimKind kind, std::span<const Vec2> points) {
    if (points.size() < min_vertices(kind) || list_.exhausted) return;
    bool all_finite = true;
    const std::span<const Vec2> xf = map(ctx, points, all_finite);
    if (all_finite) {
        emit(ctx.tag, ink, width, kind, xf);
        return;
    }
    internal::finite_parts(kind, xf, parts_buf_, [&](std::span<const Vec2> part) { emit(ctx.tag, ink, width, kind, part); });
}

void Builder::polyline(const Ctx& ctx, Ink ink, float width, std::span<const Vec2> points) {
    add(ctx, ink, width, PrimKind::Polyline, points);
}

void Builder::tris(const Ctx& ctx, Ink ink, std::span<const Vec2> points) {
    add(ctx, ink, 0.0f, PrimKind::Triangles, points);
}

void Builder::point(const Ctx& ctx, Ink ink, Vec2 p) {
    add(ctx, ink, 0.0f, PrimKind::Point, std::span<const Vec2>(&p, 1));
}

void Builder::infinite_line(const Ctx& ctx, Ink ink, Vec2 base, Vec2 dir, bool one_sided) {
    const PrimKind kind = one_sided ? PrimKind::Ray : PrimKind::ConstructionLine;
    const Vec2 b = ctx.transform.apply(base);
    // Normalised after the transform, because scaling would change the length again.
    const Vec2 d = ctx.transform.apply_vector(dir).normalized();
    if (!internal::finite(b) || !internal::finite(d) || !list_.admit(kind, 2)) return;
    const Ink styled = styler_ ? styler_->apply(ink, named_style, 0.0f, options_->lineweights).first : ink;
    DPrim p;
    p.tag = ctx.tag;
    p.first = static_cast<std::uint32_t>(list_.vertices.size());
    p.count = 2;
    p.r = styled.r;
    p.g = styled.g;
    p.b = styled.b;
    p.kind = kind;
    p.contrast = styled.contrast ? 1 : 0;
    // The pair is a base point and a unit direction, not two points, so neither is added to the
    // extents.
    list_.vertices.push_back(b);
    list_.vertices.push_back(d);
    list_.prims.push_back(p);
}

void Builder::curve(const Ctx& ctx, std::size_t prims_before, Vec2 centre, Vec2 u, Vec2 v, double start,
                    double sweep) {
    // prims_before is the count noted before the polyline was added. If it was 7, the list must
    // now hold 8; 9 means the polyline was split, 7 that it was not added, and then no curve is
    // recorded.
    if (list_.prims.size() != prims_before + 1) return;
    curve_piece(ctx, prims_before, list_.prims.back().count, 0, 0, centre, u, v, start, sweep);
}

void Builder::curve_piece(const Ctx& ctx, std::size_t prims_before, std::size_t count, std::size_t first,
                          std::size_t last, Vec2 centre, Vec2 u, Vec2 v, double start, double sweep) {
    if (!options_->curves || list_.prims.size() != prims_before + 1 || prims_before > kIndexLimit) return;
    const DPrim& p = list_.prims.back();
    if (p.kind != PrimKind::Polyline || p.count != count || last >= count || first > last) return;
    Curve c;
    c.prim = static_cast<std::uint32_t>(prims_before);
    // With a centre and two axis vectors, unequal scaling needs no special case: a circle's u and
    // v simply become those of an ellipse.
    c.centre = ctx.transform.apply(centre);
    c.u = ctx.transform.apply_vector(u);
    c.v = ctx.transform.apply_vector(v);
    c.start = start;
    c.sweep = sweep;
    c.first = static_cast<std::uint32_t>(first);
    c.last = static_cast<std::uint32_t>(last);
    // The negated range refuses a NaN sweep as well as a negative one; arc_bounds needs start to
    // be the lower end.
    if (!internal::finite(c.centre) || !internal::finite(c.u) || !internal::finite(c.v) || !std::isfinite(start) ||
        !(sweep > 0.0 && sweep <= brivok_geom::kTau)) {
        return;
    }
    // The curve's own extremes count, whatever points stand in for it.
    const Bounds2 box = arc_bounds(c);
    // Finite inputs can still overflow when summed, so the box is tested before it reaches the
    // extents.
    if (box.is_empty() || !internal::finite(box.min) || !internal::finite(box.max)) return;
    list_.extents.add(box.min);
    list_.extents.add(box.max);
    list_.curves.push_back(c);
}

void Builder::shaped(const Ctx& ctx, Ink ink, float width, const brivok_fonts::Shaped& text) {
    // Brings the tolerance into the text's own units, as simplification runs before mapping: 0.1
    // at scale 20 becomes 0.005.
    const double tol = options_->chord_tolerance / ctx.scale();
    for (const auto& stroke : text.strokes) {
        simplify_stroke(stroke, tol, stroke_buf_, stroke_keep_, stroke_stack_);
        polyline(ctx, ink, width, stroke_buf_);
    }
    if (text.outlines.empty()) return;

    // Without fill, the contours are drawn as lines from their full, unsimplified points, and no
    // text records are made.
    if (!options_->fill || !vars_.textfill) {
        for (const auto& outline : text.outlines) {
            for (const auto& contour : outline) polyline(ctx, ink, width, contour);
        }
        return;
    }
    std::vector<std::span<const Vec2>> loops;
    std::size_t next_glyph = 0;
    for (std::size_t i = 0; i < text.outlines.size(); ++i) {
        const auto& outline = text.outlines[i];
        // Outlines come flattened finely in em units whatever size the text is drawn at: kept
        // as they are, the many small texts of a large sheet run the list out of room.
        if (contour_bufs_.size() < outline.size()) contour_bufs_.resize(outline.size());
        // loops will hold spans into contour_bufs_, so those buffers must stay unchanged until the
        // triangulation has read them.
        loops.clear();
        for (std::size_t k = 0; k < outline.size(); ++k) {
            simplify_stroke(outline[k], tol, contour_bufs_[k], stroke_keep_, stroke_stack_);
            loops.emplace_back(contour_bufs_[k]);
        }
        tri_buf_.clear();
        fill::triangulate_evenodd_into(loops, tri_buf_);
        if (tri_buf_.empty()) {
            // Simplified away (a glyph smaller than the tolerance): its own outline still fills.
            loops.assign(outline.begin(), outline.end());
            fill::triangulate_evenodd_into(loops, tri_buf_);
        }
        // The index the fill takes if it is appended; the size test further down tells whether it
        // was.
        const std::size_t fill_index = list_.prims.size();
        tris(ctx, ink, tri_buf_);
        if (!plot_) continue;

        while (next_glyph < text.glyphs.size() && text.glyphs[next_glyph].outline < i) ++next_glyph;
        // Walks glyphs and outlines together, which expects glyphs in ascending outline order.
        // With glyphs on outlines 0 and 2, outline 1 gets no record and next_glyph stays put for
        // outline 2.
        if (next_glyph >= text.glyphs.size() || text.glyphs[next_glyph].outline != i) continue;
        const brivok_fonts::TextGlyph& g = text.glyphs[next_glyph++];
        // The glyph has already been stepped past, so a fill that was not appended loses its own
        // record without shifting the later ones.
        if (list_.prims.size() <= fill_index || fill_index > kIndexLimit) continue;

        PlotText t;
        // Measured on the emitted vertices, so the box is already in mapped coordinates.
        t.bounds = Bounds2::from_points(list_.vertices_of(list_.prims[fill_index]));
        t.font = g.font;
        t.face = g.face;
        t.outline = g.outline;
        t.origin = ctx.transform.apply(g.origin);
        t.x_axis = ctx.transform.apply_vector(g.x_axis);
        t.y_axis = ctx.transform.apply_vector(g.y_axis);
        t.character = g.character;
        t.more = g.more;
        t.glyph = g.glyph;
        t.spaces_before = g.spaces_before;
        t.prim = static_cast<std::uint32_t>(fill_index);
        t.vertex_count = list_.prims[fill_index].count;
        list_.texts.push_back(std::move(t));
    }
}

}  // namespace brivok_render

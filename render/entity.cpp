#include "render/entity.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "doc/anno.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/prim.hpp"
#include "doc/tables/linetype.hpp"
#include "doc/tables/name.hpp"
#include "geom/curve.hpp"
#include "geom/polyline.hpp"
#include "render/builder.hpp"
#include "render/composite.hpp"
#include "render/fill.hpp"
#include "render/internal/draw.hpp"
#include "render/linetype.hpp"
#include "render/linetype_text.hpp"
#include "render/plotstyle.hpp"
#include "render/point.hpp"

namespace brivok_render {

namespace be = brivok_doc::entity;
using brivok_geom::Segment;
using brivok_geom::Vec3;
using Type = be::EntityKind::Type;

namespace internal {

void stroke_path(Builder& b, const Ctx& ctx, const Drawn& d, std::span<const Vec2> points) {
    const Ink ink = d.props.ink;
    if (!d.props.linetype) {
        b.polyline(ctx, ink, d.w, points);
        return;
    }
    linetype::Runs& runs = b.scratch.runs;
    runs.clear();
    linetype::apply_into(points, d.dashes, d.props.ltscale, d.m, runs);
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const std::span<const Vec2> run = runs[k];
        if (run.size() == 1) {
            b.point(ctx, ink, run[0]);
        } else {
            b.polyline(ctx, ink, d.w, run);
        }
    }
    if (b.options().text && ctx.drawing) {
        for (const brivok_fonts::Shaped& text :
             linetype_text::texts(*ctx.drawing, points, *d.props.linetype, d.props.ltscale, d.m)) {
            b.shaped(ctx, ink, d.w, text);
        }
    }
}

}  // namespace internal

namespace {

using internal::Drawn;
using internal::stroke_path;
using internal::xy;

// The chords of a full circle (entity decomposition's own rule, tolerance floor 1e-6 × r).
std::size_t circle_steps(double r, double t) {
    if (!std::isfinite(r) || r <= 1e-9) return 1;
    const double q = std::min(r, std::max(t, r * 1e-6)) / r;
    const double k = 2.0 * std::acos(std::clamp(1.0 - q, -1.0, 1.0));
    if (k <= 1e-6) return 4096;
    return static_cast<std::size_t>(std::clamp(std::ceil(brivok_geom::kTau / k), 1.0, 4096.0));
}

// The tolerance a curve of the radius is tessellated with. Where the list notes solid curves
// for writers that draw them natively, their points only stand in for curves too small or too
// flat to draw so: a large one needs no more than a coarse polygon.
double curve_tolerance(const Builder& b, const Drawn& d, double radius) {
    if (!b.options().curves || d.props.linetype || !std::isfinite(radius)) return d.t;
    return std::max(d.t, std::fabs(radius) / 64.0);
}

// The points of an elliptical arc (as in Curve), stroked; a solid one is noted as a curve.
void stroke_curve(Builder& b, const Ctx& ctx, const Drawn& d, std::span<const Vec2> pts, Vec2 c, Vec2 u, Vec2 v,
                  double start, double sweep) {
    const std::size_t before = b.list().prims.size();
    stroke_path(b, ctx, d, pts);
    if (!d.props.linetype) b.curve(ctx, before, c, u, v, start, sweep);
}

void stroke_segment(Builder& b, const Ctx& ctx, const Drawn& d, const Segment& seg) {
    std::vector<Vec2>& pts = b.scratch.points;
    pts.clear();
    seg.tessellate(d.t, pts);
    stroke_path(b, ctx, d, pts);
}

// An arc segment (of an arc entity or a primitive), noted as a curve.
void stroke_arc(Builder& b, const Ctx& ctx, const Drawn& d, const Segment& seg) {
    const Segment::Arc* a = seg.as_arc();
    if (a == nullptr) return stroke_segment(b, ctx, d, seg);
    std::vector<Vec2>& pts = b.scratch.points;
    pts.clear();
    seg.tessellate(curve_tolerance(b, d, a->arc.radius), pts);
    const double r = a->arc.radius;
    stroke_curve(b, ctx, d, pts, a->arc.center, Vec2(r, 0.0), Vec2(0.0, r), a->arc.start, a->arc.sweep());
}

// The cosines and sines of the n + 1 steps of a full turn, as stroke_circle takes them. Circles
// of a drawing come in few step counts: each thread keeps the last tables it made, one per slot.
std::span<const Vec2> unit_circle(std::size_t n) {
    struct Table {
        std::size_t n = 0;
        std::vector<Vec2> points;
    };
    constexpr std::size_t kSlots = 128;
    thread_local std::array<Table, kSlots> tables;
    Table& t = tables[n % kSlots];
    if (t.n != n || t.points.empty()) {
        t.n = n;
        t.points.clear();
        for (std::size_t i = 0; i <= n; ++i) {
            const double a = brivok_geom::kTau * static_cast<double>(i) / static_cast<double>(n);
            t.points.emplace_back(std::cos(a), std::sin(a));
        }
    }
    return t.points;
}

void stroke_circle(Builder& b, const Ctx& ctx, const Drawn& d, Vec2 c, double radius) {
    const double r = std::fabs(radius);
    const std::size_t n = circle_steps(r, curve_tolerance(b, d, r));
    std::vector<Vec2>& pts = b.scratch.points;
    pts.clear();
    for (const Vec2 u : unit_circle(n)) pts.push_back(c + u * r);
    stroke_curve(b, ctx, d, pts, c, Vec2(r, 0.0), Vec2(0.0, r), 0.0, brivok_geom::kTau);
}

void draw_prim(Builder& b, const Ctx& ctx, const Drawn& d, const be::Prim& p) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, be::Prim::Seg>) {
                stroke_arc(b, ctx, d, v.seg);
            } else if constexpr (std::is_same_v<T, be::Prim::Circle>) {
                stroke_circle(b, ctx, d, v.center, v.radius);
            } else if constexpr (std::is_same_v<T, be::Prim::Ellipse>) {
                std::vector<Vec2>& pts = b.scratch.points;
                pts.clear();
                const brivok_geom::curve::Ellipse& e = v.ellipse;
                e.tessellate(curve_tolerance(b, d, e.major.len()), pts);
                stroke_curve(b, ctx, d, pts, e.center, e.major, e.minor(), e.start,
                             brivok_geom::curve::full_sweep(e.start, e.end));
            } else if constexpr (std::is_same_v<T, be::Prim::Spline>) {
                stroke_path(b, ctx, d, v.spline.tessellate(d.t));
            } else if constexpr (std::is_same_v<T, be::Prim::Point>) {
                b.point(ctx, d.props.ink, v.p);
            } else if constexpr (std::is_same_v<T, be::Prim::Ray>) {
                b.infinite_line(ctx, d.props.ink, v.base, v.dir, v.ray);
            } else if constexpr (std::is_same_v<T, be::Prim::Polygon>) {
                b.tris(ctx, d.props.ink, fill::triangulate_loop(v.points));
            }
        },
        p.v);
}

void generic(Builder& b, const Ctx& ctx, const Drawn& d, const be::EntityKind& kind) {
    for (const be::Prim& p : kind.prims()) draw_prim(b, ctx, d, p);
}

void draw_point(Builder& b, const Ctx& ctx, const Drawn& d, const be::Point& p) {
    const DrawingVars& v = b.vars();
    const double reference = b.options().point_reference / d.s;
    double z = reference * 5.0 / 100.0;
    if (std::isfinite(v.pdsize) && v.pdsize > 0.0) {
        z = v.pdsize;
    } else if (std::isfinite(v.pdsize) && v.pdsize < 0.0) {
        z = reference * v.pdsize / -100.0;
    }
    const point::Figure f = point::figure(v.pdmode, z, p.p.x, p.p.y, p.angle, d.t);
    if (f.dot) b.point(ctx, d.props.ink, xy(p.p));
    for (const auto& line : f.lines) b.polyline(ctx, d.props.ink, d.w, line);
}

void draw_solid(Builder& b, const Ctx& ctx, const Drawn& d, const be::Solid& s) {
    const Vec2 c1 = xy(s.corners[0]);
    const Vec2 c2 = xy(s.corners[1]);
    const Vec2 c3 = xy(s.corners[2]);
    const Vec2 c4 = xy(s.corners[3]);
    if (b.options().fill && b.vars().fillmode) {
        const std::array<Vec2, 6> t{c1, c2, c4, c1, c4, c3};
        b.tris(ctx, d.props.ink, t);
    } else {
        const std::array<Vec2, 5> outline{c1, c2, c4, c3, c1};
        b.polyline(ctx, d.props.ink, d.w, outline);
    }
}

// A solid polyline stroked as Polyline::tessellate gives its points, each arc piece noted as a
// curve over the vertices that trace it.
void stroke_with_arcs(Builder& b, const Ctx& ctx, const Drawn& d, const brivok_geom::Polyline& poly) {
    struct Piece {
        std::size_t first, last;
        const Segment::Arc* arc;
    };
    std::vector<Piece> pieces;
    std::vector<Vec2> pts;
    std::vector<Vec2> piece;
    const std::vector<Segment> segments = poly.segments();
    for (const Segment& s : segments) {
        piece.clear();
        const Segment::Arc* arc = s.as_arc();
        s.tessellate(arc != nullptr ? curve_tolerance(b, d, arc->arc.radius) : d.t, piece);
        auto first = piece.begin();
        if (!pts.empty() && first != piece.end() && pts.back().dist(*first) <= 1e-9) ++first;
        const std::size_t at = first == piece.begin() ? pts.size() : pts.size() - 1;
        pts.insert(pts.end(), first, piece.end());
        if (arc != nullptr && pts.size() > at + 1) pieces.push_back({at, pts.size() - 1, arc});
    }
    if (pts.empty() && !poly.vertices.empty()) pts.push_back(poly.vertices.front().p);
    const std::size_t before = b.list().prims.size();
    stroke_path(b, ctx, d, pts);
    for (const Piece& p : pieces) {
        const double r = p.arc->arc.radius;
        // Travelled clockwise: from the end angle back, which is the mirrored parameter forward.
        const bool ccw = p.arc->ccw;
        b.curve_piece(ctx, before, pts.size(), p.first, p.last, p.arc->arc.center, Vec2(r, 0.0),
                      Vec2(0.0, ccw ? r : -r), ccw ? p.arc->arc.start : -p.arc->arc.end, p.arc->arc.sweep());
    }
}

void draw_lwpolyline(Builder& b, const Ctx& ctx, const Drawn& d, const be::LwPolyline& pl) {
    const bool wide = pl.has_width();
    const brivok_geom::Polyline poly = pl.polyline();
    if (wide && b.options().fill && b.vars().fillmode) {
        if (!d.props.linetype) {
            b.tris(ctx, d.props.ink, fill::wide_polyline(pl, d.t));
            // The pieces without width are drawn as lines, as on a polyline with no widths.
            for (const auto& run : fill::thin_runs(pl, d.t)) stroke_path(b, ctx, d, run);
            return;
        }
        const wide::Dashed dashed = wide::dashed(pl, d.t, d.dashes, d.props.ltscale, d.m);
        b.tris(ctx, d.props.ink, dashed.tris);
        for (const auto& mark : dashed.marks) {
            if (mark.size() == 1) {
                b.point(ctx, d.props.ink, mark[0]);
            } else {
                b.polyline(ctx, d.props.ink, d.w, mark);
            }
        }
        return;
    }
    if (!wide && !d.props.linetype && b.options().curves) {
        stroke_with_arcs(b, ctx, d, poly);
        return;
    }
    if (wide || !d.props.linetype || pl.plinegen) {
        stroke_path(b, ctx, d, poly.tessellate(d.t));
        return;
    }
    // Thin with a linetype and plinegen clear: the pattern restarts at every vertex.
    for (const Segment& seg : poly.segments()) stroke_segment(b, ctx, d, seg);
}

void draw_image(Builder& b, const Ctx& ctx, const Drawn& d, const be::Image& im) {
    const Vec2 p0 = xy(im.insert);
    const Vec2 u = xy(im.u);
    const Vec2 v = xy(im.v);
    const Vec2 p1 = p0 + u * im.size.x;
    const Vec2 p3 = p0 + v * im.size.y;
    const Vec2 p2 = p1 + v * im.size.y;
    const std::array<Vec2, 5> frame{p0, p1, p2, p3, p0};
    const std::array<Vec2, 2> diag1{p0, p2};
    const std::array<Vec2, 2> diag2{p1, p3};
    b.polyline(ctx, d.props.ink, d.w, frame);
    b.polyline(ctx, d.props.ink, d.w, diag1);
    b.polyline(ctx, d.props.ink, d.w, diag2);
}

void draw_wipeout(Builder& b, const Ctx& ctx, const Drawn& d, const be::Wipeout& w) {
    if (b.options().fill) {
        const std::size_t before = b.list().prims.size();
        b.tris(ctx, d.props.ink, fill::triangulate_loop(w.boundary));
        if (b.list().prims.size() > before) b.list().prims.back().kind = PrimKind::BackgroundTriangles;
    }
    const std::optional<std::int64_t> frame = b.vars().wipeoutframe;
    if (frame == 0 || (frame == 2 && b.plot()) || w.boundary.empty()) return;
    std::vector<Vec2>& pts = b.scratch.points;
    pts.assign(w.boundary.begin(), w.boundary.end());
    pts.push_back(w.boundary.front());
    b.polyline(ctx, d.props.ink, d.w, pts);
}

void draw_face3d(Builder& b, const Ctx& ctx, const Drawn& d, const be::Face3d& f) {
    // Edges flagged invisible are not drawn (the primitives keep all four for snapping).
    for (std::size_t k = 0; k < 4; ++k) {
        if ((f.hidden_edges >> k) & 1u) continue;
        stroke_segment(b, ctx, d, Segment::line(xy(f.corners[k]), xy(f.corners[(k + 1) % 4])));
    }
}

// The layer table index of the entity's effective layer, kNoLayer when it is not in the table.
std::uint32_t layer_index(const Ctx& ctx, const be::Common& common) {
    if (!ctx.drawing) return kNoLayer;
    const std::string_view layer = ctx.effective_layer(common.layer);
    const auto& layers = ctx.drawing->layers;
    for (std::size_t i = 0; i < layers.size() && i < kNoLayer; ++i) {
        if (brivok_doc::tables::same_name(layers[i].name, layer)) return static_cast<std::uint32_t>(i);
    }
    return kNoLayer;
}

// The annotation factor a top-level entity is seen at: drawn directly in its space (a tag), the
// drawing's current annotation scale, and none in a layout's paper space, where it is drawn as
// stored; seen through a viewport (no tag), the viewport's scale takes the current scale's place.
std::optional<double> view_factor(const Builder& b, const Ctx& ctx, const be::Entity& e) {
    if (ctx.tag == 0) return 1.0 / ctx.scale();
    const std::optional<brivok_doc::Space> space = ctx.drawing->space_of(e.handle);
    if (space && !space->is_model()) return std::nullopt;
    return b.vars().anno_factor;
}

// How an annotative top-level entity is drawn.
brivok_doc::anno::AnnoDraw anno_decision(const Builder& b, const Ctx& ctx, const be::Entity& e) {
    const auto factor = view_factor(b, ctx, e);
    if (!factor) return brivok_doc::anno::AnnoDraw::scaled(1.0);
    return brivok_doc::anno::anno_draw(e, *factor, b.vars().annoallvisible != 0);
}

}  // namespace

double anno_view_factor(const Builder& b, const Ctx& ctx, const be::Entity& e) {
    if (ctx.depth != 0 || !ctx.drawing) return 1.0;
    return view_factor(b, ctx, e).value_or(1.0);
}

void entity_parts(Builder& b, const Ctx& ctx, const be::Entity& e) {
    if (ctx.depth == 0 && ctx.drawing && brivok_doc::anno::is_annotative(e)) {
        const brivok_doc::anno::AnnoDraw how = anno_decision(b, ctx, e);
        using Kind = brivok_doc::anno::AnnoDraw::Kind;
        if (how.kind == Kind::Hidden) return;
        if (how.kind == Kind::Scaled) {
            be::Entity copy = brivok_doc::anno::anno_scaled(e, how.factor);
            copy.common.annoScales.clear();
            entity_parts(b, ctx, copy);
            return;
        }
    }

    Drawn d;
    d.props = resolve_common(ctx, e.common, b.plot(), &b.vars(), &b.layers);
    if (!d.props.visible) return;
    if (const Styler* styler = b.styler()) {
        // A plot style with a linetype of its own replaces the entity's.
        if (const auto over = styler->linetype(d.props.ink, b.named_style)) d.props.linetype = *over;
    }
    d.s = ctx.scale();
    d.t = b.options().chord_tolerance / d.s;
    d.m = b.options().min_pattern_length / d.s;
    d.w = b.options().lineweights ? d.props.lineweight : 0.0f;
    if (d.props.linetype) d.dashes = linetype::lengths(*d.props.linetype);

    const be::EntityKind& k = e.kind;
    switch (k.type()) {
        case Type::Line: {
            // Lines, circles and arcs are most of a drawing: they skip building their primitive
            // list, and draw exactly what the generic path would.
            const be::Line& l = *k.get_if<Type::Line>();
            const std::array<Vec2, 2> pts{xy(l.a), xy(l.b)};
            stroke_path(b, ctx, d, pts);
            break;
        }
        case Type::Circle: {
            const be::Circle& c = *k.get_if<Type::Circle>();
            stroke_circle(b, ctx, d, xy(c.center), c.radius);
            break;
        }
        case Type::Arc: {
            const be::Arc& a = *k.get_if<Type::Arc>();
            const brivok_geom::curve::Arc arc{xy(a.center), std::fabs(a.radius), brivok_geom::norm_angle(a.start),
                                              brivok_geom::norm_angle(a.end)};
            stroke_arc(b, ctx, d, Segment::arc(arc, true));
            break;
        }
        case Type::Point: draw_point(b, ctx, d, *k.get_if<Type::Point>()); break;
        case Type::LwPolyline: draw_lwpolyline(b, ctx, d, *k.get_if<Type::LwPolyline>()); break;
        case Type::Solid: draw_solid(b, ctx, d, *k.get_if<Type::Solid>()); break;
        case Type::Trace: draw_solid(b, ctx, d, *k.get_if<Type::Trace>()); break;
        case Type::Face3d: draw_face3d(b, ctx, d, *k.get_if<Type::Face3d>()); break;
        case Type::Image: draw_image(b, ctx, d, *k.get_if<Type::Image>()); break;
        case Type::Wipeout: draw_wipeout(b, ctx, d, *k.get_if<Type::Wipeout>()); break;
        case Type::Unknown: break;
        case Type::Ellipse:
        case Type::Polyline3d:
        case Type::Spline:
        case Type::Helix:
        case Type::Ray:
        case Type::XLine:
        case Type::Region:
        case Type::Viewport: generic(b, ctx, d, k); break;
        default: composite(b, ctx, e, d); break;
    }
}

void entity(Builder& b, const Ctx& ctx, const be::Entity& e) {
    if (ctx.drawing && ctx.drawing->is_hidden_object(e.handle)) return;
    const std::optional<std::size_t> outer = b.named_style;
    b.named_style = b.styler() ? b.styler()->named_index(ctx, e.common) : std::nullopt;
    entity_parts(b, ctx, e);
    b.named_style = outer;

    // Nested entities record their own layers first; what is left is this entity's.
    DisplayList& l = b.list();
    if (b.plot() && l.prims.size() > l.layers.size()) {
        const std::uint32_t index = layer_index(ctx, e.common);
        if (ctx.tag == 0) {
            for (std::size_t i = l.layers.size(); i < l.prims.size(); ++i) l.prims[i].tag = index;
        }
        l.layers.resize(l.prims.size(), index);
    }
}

}  // namespace brivok_render

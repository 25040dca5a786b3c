#include "render/space.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

#include "base/pages.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/viewport_view.hpp"
#include "doc/extents.hpp"
#include "doc/plot_style_lookup.hpp"
#include "render/builder.hpp"
#include "render/context.hpp"
#include "render/entity.hpp"
#include "render/insert.hpp"
#include "render/internal/finite.hpp"
#include "render/internal/pieces.hpp"
#include "render/paper.hpp"
#include "render/pen.hpp"
#include "render/plotstyle.hpp"

namespace brivok_render {

namespace be = brivok_doc::entity;
using brivok_doc::Drawing;
using brivok_geom::Mat3;
using Type = be::EntityKind::Type;

namespace {

constexpr std::size_t kMaxViewports = 256;
// Viewport content is left out once this many block references have been expanded.
constexpr std::uint64_t kMaxInsertsForContent = 1'999'999;
constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
// Texts moved into the main list carry their index + 1 in the upper half of a primitive's tag.
constexpr std::size_t kMaxMovedTexts = PlotText::kClipped;

using brivok_render::internal::finite;
bool positive(double v) { return v > 0.0 && std::isfinite(v); }

// The layout of a paper space: the exact name first, then ignoring ASCII case.
const brivok_doc::tables::Layout* layout_of(const Drawing& d, const brivok_doc::Space& space) {
    if (space.is_model()) return nullptr;
    for (const auto& l : d.layouts) {
        if (l.name == space.layout()) return &l;
    }
    return d.layout(space.layout());
}

bool meets(const Bounds2& a, const Bounds2& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

// The corners of two boxes agree within a tolerance relative to the primitive's size.
bool same_box(const Bounds2& prim, const Bounds2& text) {
    auto close = [](Vec2 p, Vec2 q) { return p.dist(q) <= (p.len() + 1.0) * 1e-9; };
    return close(prim.min, text.min) && close(prim.max, text.max);
}

class SpaceBuild {
public:
    SpaceBuild(const Drawing& d, const RenderOptions& o, const Styler* styler, bool plot, DisplayList list)
        : d_(d), o_(o), content_o_(content_options(o)), styler_(styler), plot_(plot), b_(d, o, styler, plot, std::move(list)) {}

    // An entity of the space; paper: the space is a layout's, whose viewports show model space.
    void draw(const be::Entity& e, bool paper) {
        if (paper && e.kind.type() == Type::Viewport) {
            viewport(e, *e.kind.get_if<Type::Viewport>());
            return;
        }
        const Ctx ctx = top_ctx(d_, Mat3::identity(), e.handle.value(), {}, {});
        entity(b_, ctx, e);
    }

    DisplayList take() { return b_.take(); }

private:
    void viewport(const be::Entity& e, const be::Viewport& v) {
        if (viewports_ == kMaxViewports) return;
        ++viewports_;
        if (v.id == 1 || !e.common.visible || d_.is_hidden_object(e.handle)) return;
        if (const auto* layer = d_.layer(e.common.layer); layer != nullptr && layer->frozen) return;

        std::optional<PolyClip> clip = viewport_clip(d_, e.handle, v);
        if (!clip) entity(b_, top_ctx(d_, Mat3::identity(), e.handle.value(), {}, {}), e);

        DisplayList& main = b_.list();
        const Vec2 centre{v.center.x, v.center.y};
        const double scale = v.height / v.viewHeight;
        if (main.inserts > kMaxInsertsForContent || !v.on || !positive(v.width) || !positive(v.height) ||
            !positive(v.viewHeight) || !finite(centre) || !finite(v.viewCenter) || !positive(scale)) {
            return;
        }

        const Vec2 half{v.width / 2.0, v.height / 2.0};
        const Bounds2 paper = clip ? clip->bounds() : Bounds2::of(centre - half, centre + half);
        const be::ViewportView view(v);
        const Mat3 transform = view.model_to_paper();

        const Bounds2 window = view.model_box(paper.center(), Vec2(paper.width(), paper.height()) * 0.5, 0.1);

        // The content may use what the main list has left of its budget, no more.
        DisplayList content;
        const std::uint64_t held = std::uint64_t{main.vertices.size()} + main.triangles.size();
        content.budget.vertices = main.budget.vertices > held ? main.budget.vertices - held : 0;
        content.budget.prims = main.budget.prims > main.prims.size() ? main.budget.prims - main.prims.size() : 0;
        Builder inner(d_, content_o_, styler_, plot_, std::move(content));
        Ctx ctx = top_ctx(d_, transform, 0, v.frozenLayers, v.layerColors);
        ctx.ltscale = d_.header.i64("PSLTSCALE", 1) != 0 ? 1.0 / scale : 1.0;

        const std::vector<Bounds2>& boxes = model_boxes();
        std::size_t i = 0;
        for (const auto& m : d_.model) {
            const Bounds2& box = boxes[i++];
            const Type t = m->kind.type();
            if (t == Type::Viewport) continue;
            if (t != Type::Ray && t != Type::XLine && !box.is_empty() && !meets(box, window)) continue;
            entity(inner, ctx, *m);
            move_texts(inner.list(), main);
        }

        DisplayList drawn = inner.take();
        main.nesting_cut = main.nesting_cut || drawn.nesting_cut;
        main.inserts_cut = main.inserts_cut || drawn.inserts_cut;
        main.hatch_cut = main.hatch_cut || drawn.hatch_cut;
        main.hatch_rescaled = main.hatch_rescaled || drawn.hatch_rescaled;
        main.inserts = drawn.inserts > std::numeric_limits<std::uint64_t>::max() - main.inserts
                           ? std::numeric_limits<std::uint64_t>::max()
                           : main.inserts + drawn.inserts;
        // The content is in paper units now; its pens are stroked before the clip cuts it, as wide
        // as the page they land on asks.
        const double enlarged = std::isfinite(o_.paper_scale) && o_.paper_scale > 0.0 ? o_.paper_scale : 1.0;
        pen::apply(drawn, paper::paper_unit_mm(d_) * enlarged);
        const ClipRegion region = clip ? ClipRegion(std::move(*clip)) : ClipRegion(paper);
        append_clipped(main, drawn, region);
        if (plot_) relink(main);
    }

    // The glyphs of the entity just drawn move to the main list at once; the fill primitive
    // remembers which text it carries, so that the link can be made again after clipping.
    static void move_texts(DisplayList& content, DisplayList& main) {
        for (PlotText& t : content.texts) {
            if (t.prim >= content.prims.size() || main.texts.size() >= kMaxMovedTexts) continue;
            std::uint64_t& tag = content.prims[t.prim].tag;
            tag = (tag & kU32Max) | ((std::uint64_t{main.texts.size()} + 1) << 32);
            t.prim = PlotText::kUnlinked;
            main.texts.push_back(std::move(t));
        }
        content.texts.clear();
    }

    // Plot mode, for the primitives appended from a viewport (those past the layer indices):
    // their layer indices, the links of the texts whose fills came through the clip unchanged,
    // and their tags cleared.
    static void relink(DisplayList& main) {
        for (std::size_t i = main.layers.size(); i < main.prims.size(); ++i) {
            DPrim& p = main.prims[i];
            main.layers.push_back(static_cast<std::uint32_t>(p.tag & kU32Max));
            const std::uint64_t k = p.tag >> 32;
            if (k != 0 && k - 1 < main.texts.size()) {
                PlotText& t = main.texts[k - 1];
                const bool unchanged = t.prim == PlotText::kUnlinked && p.kind == PrimKind::Triangles &&
                                       p.count == t.vertex_count &&
                                       same_box(Bounds2::from_points(main.vertices_of(p)), t.bounds);
                t.prim = !unchanged ? PlotText::kClipped : i <= kU32Max ? static_cast<std::uint32_t>(i) : PlotText::kUnlinked;
            }
            p.tag = 0;
        }
    }

    // The boxes of the model-space entities in store order, measured once for all viewports.
    const std::vector<Bounds2>& model_boxes() {
        if (!model_boxes_) {
            model_boxes_.emplace();
            model_boxes_->reserve(static_cast<std::size_t>(d_.model.len()));
            brivok_doc::extents::Measurer measure(d_);
            for (const auto& m : d_.model) model_boxes_->push_back(measure.entity_bounds(*m));
        }
        return *model_boxes_;
    }

    // The clip drops the curves noted for writers that draw them natively, so content is
    // tessellated to the list's tolerance instead of standing in for a curve coarsely.
    static RenderOptions content_options(const RenderOptions& o) {
        RenderOptions c = o;
        c.curves = false;
        return c;
    }

    const Drawing& d_;
    const RenderOptions& o_;
    RenderOptions content_o_;
    const Styler* styler_;
    bool plot_;
    Builder b_;
    std::size_t viewports_ = 0;
    std::optional<std::vector<Bounds2>> model_boxes_;
};

// ---- Model space in parallel ----

// Entities per piece of a parallel build; a drawing of fewer than two pieces is built on one thread.
constexpr std::size_t kPieceEntities = 4096;

unsigned build_threads(const RenderOptions& o, std::size_t entities) {
    const unsigned cores = internal::threads_for(o.threads);
    const std::size_t pieces = (entities + kPieceEntities - 1) / kPieceEntities;
    return static_cast<unsigned>(std::min<std::size_t>(cores, pieces));
}

std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Where a piece's primitives and vertices go in the joined list.
struct PieceAt {
    std::size_t prim = 0;
    std::size_t vertex = 0;
    std::size_t triangle = 0;
};

// Copies a piece's primitives and vertices to their places in the joined list (sized already),
// their indices moved by what comes before them.
void copy_piece(DisplayList& out, const DisplayList& piece, const PieceAt& at) {
    for (std::size_t i = 0; i < piece.prims.size(); ++i) {
        DPrim p = piece.prims[i];
        p.first += static_cast<std::uint32_t>(uses_triangle_pool(p.kind) ? at.triangle : at.vertex);
        out.prims[at.prim + i] = p;
    }
    std::copy(piece.vertices.begin(), piece.vertices.end(), out.vertices.begin() + static_cast<std::ptrdiff_t>(at.vertex));
    std::copy(piece.triangles.begin(), piece.triangles.end(),
              out.triangles.begin() + static_cast<std::ptrdiff_t>(at.triangle));
}

// Appends the rest of a piece (what is small or sparse) to the joined list.
void join_rest(DisplayList& out, DisplayList& piece, const PieceAt& at) {
    const auto prim_base = static_cast<std::uint32_t>(at.prim);
    out.layers.insert(out.layers.end(), piece.layers.begin(), piece.layers.end());
    for (PlotText& t : piece.texts) {
        if (t.prim != PlotText::kUnlinked && t.prim != PlotText::kClipped) t.prim += prim_base;
        out.texts.push_back(std::move(t));
    }
    if (!piece.pens.empty()) {
        out.pens.resize(at.prim);
        out.pens.insert(out.pens.end(), piece.pens.begin(), piece.pens.end());
    }
    for (Curve& c : piece.curves) {
        c.prim += prim_base;
        out.curves.push_back(c);
    }
    if (!piece.extents.is_empty()) out.extents = out.extents.union_with(piece.extents);
    out.inserts = saturating_sum(out.inserts, piece.inserts);
    out.nesting_cut = out.nesting_cut || piece.nesting_cut;
    out.inserts_cut = out.inserts_cut || piece.inserts_cut;
    out.hatch_cut = out.hatch_cut || piece.hatch_cut;
    out.hatch_rescaled = out.hatch_rescaled || piece.hatch_rescaled;
}

// Model space built in pieces of consecutive entities on several threads and joined in order:
// the same list as one builder makes, as long as no piece meets a limit that depends on what
// came before it (the list's budget, the expansion count of block references). None when one
// does, or when a piece fails: the caller builds on one thread then.
//
// The joined pools are made as large as the budget allows without being written, so that their
// pages are only backed where a piece is copied in. Each piece goes to its place as soon as the
// pieces before it are done, by the thread that finished last, while its vertices are still in
// the caches; its pools then go to the next piece built, so that their pages are written again
// rather than fresh ones taken for every piece.
std::optional<DisplayList> build_model_parallel(const Drawing& d, const RenderOptions& o, const Styler* styler,
                                                bool plot, unsigned threads) {
    std::vector<const be::Entity*> entities;
    entities.reserve(static_cast<std::size_t>(d.model.len()));
    for (const auto& e : d.model) entities.push_back(e.get());
    const std::size_t pieces = (entities.size() + kPieceEntities - 1) / kPieceEntities;

    const Budget budget;
    constexpr std::uint64_t kIndexLimit = std::numeric_limits<std::uint32_t>::max();
    const auto vertex_room = static_cast<std::size_t>(std::min(budget.vertices, kIndexLimit));
    DisplayList out;
    try {
        out.prims.resize(static_cast<std::size_t>(budget.prims));
        out.vertices.resize(vertex_room);
        out.triangles.resize(vertex_room);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }

    std::vector<DisplayList> lists(pieces);
    std::vector<PieceAt> at(pieces);
    std::vector<char> built(pieces, 0);
    std::mutex lock;
    std::size_t placed = 0;     // pieces [0, placed) have their places in the joined list
    PieceAt end;                // where the next piece placed begins
    bool too_big = false;       // some piece did not fit the budget: nothing more is placed
    std::vector<DisplayList> spare;  // pools of pieces copied, for the next pieces to fill
    const bool done = internal::run_pieces(pieces, threads, [&](std::size_t k) {
        DisplayList start;
        {
            const std::lock_guard<std::mutex> hold(lock);
            if (!spare.empty()) {
                start = std::move(spare.back());
                spare.pop_back();
            }
        }
        Builder b(d, o, styler, plot, std::move(start));
        const std::size_t last = std::min(entities.size(), (k + 1) * kPieceEntities);
        for (std::size_t i = k * kPieceEntities; i < last; ++i) {
            const be::Entity& e = *entities[i];
            entity(b, top_ctx(d, Mat3::identity(), e.handle.value(), {}, {}), e);
        }
        // The pieces this one completes the run of, placed now and copied below, outside the lock.
        std::vector<std::size_t> mine;
        {
            DisplayList l = b.take();
            const std::lock_guard<std::mutex> hold(lock);
            lists[k] = std::move(l);
            built[k] = 1;
            while (placed < pieces && built[placed] && !too_big) {
                const DisplayList& p = lists[placed];
                const PieceAt next{end.prim + p.prims.size(), end.vertex + p.vertices.size(),
                                   end.triangle + p.triangles.size()};
                if (next.prim > budget.prims || next.vertex + next.triangle > budget.vertices || next.vertex > vertex_room ||
                    next.triangle > vertex_room) {
                    too_big = true;
                    break;
                }
                at[placed] = end;
                end = next;
                mine.push_back(placed++);
            }
        }
        for (const std::size_t j : mine) {
            DisplayList& p = lists[j];
            copy_piece(out, p, at[j]);
            // Swapped out, so that the piece is left with none.
            DisplayList pools;
            pools.prims.swap(p.prims);
            pools.vertices.swap(p.vertices);
            pools.triangles.swap(p.triangles);
            pools.prims.clear();
            pools.vertices.clear();
            pools.triangles.clear();
            const std::lock_guard<std::mutex> hold(lock);
            spare.push_back(std::move(pools));
        }
        return true;
    });
    // The pools left for reuse hold pages that nothing needs any more.
    for (DisplayList& pools : spare) {
        brivok_base::release_pages(pools.prims.data(), pools.prims.capacity() * sizeof(DPrim));
        brivok_base::release_pages(pools.vertices.data(), pools.vertices.capacity() * sizeof(Vec2));
        brivok_base::release_pages(pools.triangles.data(), pools.triangles.capacity() * sizeof(Vec2));
    }
    spare.clear();
    if (!done || too_big || placed != pieces) return std::nullopt;

    std::uint64_t inserts = 0;
    for (const DisplayList& l : lists) {
        if (l.exhausted) return std::nullopt;
        inserts = saturating_sum(inserts, l.inserts);
    }
    if (inserts > kMaxExpansions) return std::nullopt;
    out.prims.resize(end.prim);
    out.vertices.resize(end.vertex);
    out.triangles.resize(end.triangle);
    for (std::size_t k = 0; k < pieces; ++k) join_rest(out, lists[k], at[k]);
    return out;
}

void draw_each(const Drawing& d, Builder& b, const be::Entity& e) {
    entity(b, top_ctx(d, Mat3::identity(), e.handle.value(), {}, {}), e);
}

template <class Entities, class Get>
DisplayList build_each(const Drawing& d, const Entities& entities, const RenderOptions& options, Get get) {
    bool points = false;
    for (const auto& e : entities) points = points || get(e).kind.type() == Type::Point;
    const RenderOptions o = points ? with_point_view(d, brivok_doc::Space::model(), options) : options;
    Builder b(d, o, nullptr, false);
    for (const auto& e : entities) draw_each(d, b, get(e));
    return b.take();
}

}  // namespace

RenderOptions with_point_view(const Drawing& d, const brivok_doc::Space& space, const RenderOptions& options) {
    if (const auto* pdsize = d.header.get("PDSIZE")) {
        if (const auto v = pdsize->as_f64(); v && positive(*v)) return options;
    }
    const auto* pdmode = d.header.get("PDMODE");
    if (pdmode == nullptr) return options;
    const std::int64_t mode = pdmode->as_i64().value_or(0);
    const std::int64_t shape = mode % 32;
    const bool figure = shape == 2 || shape == 3 || shape == 4 || (mode & 96) != 0;
    if (!figure || positive(options.point_reference)) return options;
    RenderOptions out = options;
    const brivok_doc::tables::Layout* layout = layout_of(d, space);
    const Bounds2 ext = space.is_model() ? d.extents(space)
                        : layout         ? d.extents(brivok_doc::Space::paper(layout->name))
                                         : Bounds2{};
    out.point_reference = ext.is_empty() ? 0.0 : std::max(ext.height(), 0.001 * ext.width());
    return out;
}

DisplayList build_space(const Drawing& d, const brivok_doc::Space& space, const RenderOptions& options, bool plot) {
    const RenderOptions o = with_point_view(d, space, options);
    const brivok_doc::tables::Layout* layout = layout_of(d, space);

    std::optional<Styler> styler;
    if (o.plot_style_table) {
        styler.emplace(d, o.plot_style_table);
    } else if (!plot && layout != nullptr && layout->pageSetup.showPlotStyles) {
        if (auto table = brivok_doc::plotstyle::plot_style_table(d, layout->pageSetup.plotStyleTable)) {
            styler.emplace(d, std::move(table));
        }
    }

    if (space.is_model()) {
        if (const unsigned threads = build_threads(o, static_cast<std::size_t>(d.model.len())); threads > 1) {
            if (auto built = build_model_parallel(d, o, styler ? &*styler : nullptr, plot, threads)) return std::move(*built);
        }
    }

    DisplayList list;
    if (!space.is_model()) list.sheet = paper::sheet(d, space.layout());
    SpaceBuild build(d, o, styler ? &*styler : nullptr, plot, std::move(list));
    if (const auto* entities = space.is_model() ? &d.model : layout ? &layout->entities : nullptr) {
        for (const auto& e : *entities) build.draw(*e, !space.is_model());
    }
    // The pens of the list itself are left to the writers (PDF sheets, plots): only they know
    // the scale the sheet is printed at, and a stroke made now would grow and shrink with it.
    return build.take();
}

DisplayList build_entities(const Drawing& d, std::span<const be::Entity> entities, const RenderOptions& options) {
    return build_each(d, entities, options, [](const be::Entity& e) -> const be::Entity& { return e; });
}

DisplayList build_entities(const Drawing& d, std::span<const std::shared_ptr<const be::Entity>> entities,
                           const RenderOptions& options) {
    return build_each(d, entities, options, [](const auto& e) -> const be::Entity& { return *e; });
}

std::optional<PolyClip> viewport_clip(const Drawing& d, brivok_doc::Handle viewport, const be::Viewport& record) {
    if (!record.clip || *record.clip == viewport) return std::nullopt;
    brivok_doc::store::EntityPtr boundary = d.model.get(*record.clip);
    for (std::size_t i = 0; !boundary && i < d.layouts.size(); ++i) boundary = d.layouts[i].entities.get(*record.clip);
    if (!boundary) return std::nullopt;
    // Only a boundary on the viewport's own sheet clips it (one moved to another space does not).
    if (const auto at = d.space_of(viewport); at && d.space_of(*record.clip) != at) return std::nullopt;
    const std::optional<std::vector<Vec2>> ring = clip::boundary_polygon(boundary->kind);
    if (!ring) return std::nullopt;
    return PolyClip::make(*ring);
}

void append_clipped(DisplayList& dst, const DisplayList& src, const ClipRegion& region) {
    const Bounds2* rect = std::get_if<Bounds2>(&region);
    const PolyClip* poly = std::get_if<PolyClip>(&region);
    const Bounds2& box = rect ? *rect : poly->bounds();
    auto push_pieces = [&](const DPrim& p, const std::vector<clip::Piece>& pieces) {
        for (const clip::Piece& piece : pieces) push_raw(dst, p, PrimKind::Polyline, piece);
    };
    for (const DPrim& p : src.prims) {
        const std::span<const Vec2> v = src.vertices_of(p);
        switch (p.kind) {
            case PrimKind::Polyline:
                push_pieces(p, rect ? clip::clip_polyline(v, *rect) : poly->clip_polyline(v));
                break;
            case PrimKind::ConstructionLine:
            case PrimKind::Ray: {
                if (v.size() < 2) break;
                const auto seg = clip::clip_infinite(v[0], v[1], p.kind == PrimKind::Ray, box);
                if (!seg) break;
                if (rect) {
                    push_raw(dst, p, PrimKind::Polyline, *seg);
                } else {
                    push_pieces(p, poly->clip_polyline(*seg));
                }
                break;
            }
            case PrimKind::Point: {
                if (v.empty()) break;
                const Vec2 q = v[0];
                const bool in = rect ? rect->min.x <= q.x && q.x <= rect->max.x && rect->min.y <= q.y && q.y <= rect->max.y
                                     : poly->contains(q);
                if (in) push_raw(dst, p, PrimKind::Point, v.first(1));
                break;
            }
            case PrimKind::Triangles:
            case PrimKind::BackgroundTriangles: {
                const std::vector<Vec2> tris = rect ? clip::clip_triangles(v, *rect) : poly->clip_triangles(v);
                push_raw(dst, p, p.kind, tris);
                break;
            }
        }
    }
}

}  // namespace brivok_render

// The object snap search: guards, the index, the space itself and the viewports of a layout.
#include <cmath>
#include <limits>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/select/select.hpp"
#include "engine/snap/checks.hpp"
#include "engine/snap/modes.hpp"
#include "engine/snap/reach.hpp"
#include "engine/snap/sink.hpp"
#include "engine/snap/snap.hpp"
#include "engine/snap/viewport.hpp"
#include "engine/spatial/index.hpp"
#include "render/clip.hpp"
#include "render/space.hpp"

namespace brivok_engine::snap {

using brivok_doc::entity::Entity;
using brivok_doc::entity::EntityKind;
using brivok_geom::Vec3;
using Type = EntityKind::Type;

namespace {

// The radius test is written so that NaN fails it as well as zero and negative values. An empty
// mask and the kOff bit both switch the search off.
bool usable(Vec2 cursor, double radius, std::uint32_t modes) {
    return modes != 0 && (modes & kOff) == 0 && finite(cursor) && radius > 0.0 && std::isfinite(radius);
}

// Collects insertion points from the entity's own record. Kinds not listed have none, and a
// multileader may give one for its text, one for its block, both or neither.
void insertion_points(Sink& sink, const EntityKind& kind) {
    switch (kind.type()) {
        case Type::Text: sink.add(kInsertion, text_insertion(*kind.get_if<Type::Text>())); break;
        case Type::AttDef: sink.add(kInsertion, text_insertion(kind.get_if<Type::AttDef>()->text)); break;
        case Type::MText: sink.add(kInsertion, kind.get_if<Type::MText>()->insert.xy()); break;
        case Type::Tolerance: sink.add(kInsertion, kind.get_if<Type::Tolerance>()->insert.xy()); break;
        case Type::Insert: {
            const auto& ins = *kind.get_if<Type::Insert>();
            sink.add(kInsertion, ins.insert.xy());
            for (const auto& a : ins.attribs) {
                // Attributes carry their own text placement, so each visible one is a snap point
                // apart from the block's.
                if (!a.invisible) sink.add(kInsertion, text_insertion(a.text));
            }
            break;
        }
        case Type::MLeader: {
            const auto& ml = *kind.get_if<Type::MLeader>();
            if (ml.text) sink.add(kInsertion, ml.text->insert.xy());
            if (ml.block) sink.add(kInsertion, ml.block->insert.xy());
            break;
        }
        default: break;
    }
}

// One entity of the searched space.
void gather_in(const brivok_doc::Drawing& drawing, const Entity& e, Sink& sink, Budget& budget,
               std::span<const std::string> frozen) {
    if (sink.wants(kInsertion)) insertion_points(sink, e.kind);
    // The entity's own geometry needs no transform. Geometry nested in a block reaches the same
    // sink through the callback below, with the matrix that places it.
    sink.object(e.kind, std::nullopt);
    if (const auto* ins = e.kind.get_if<Type::Insert>()) {
        // The budget is shared by all entities of one search, so a few heavy blocks use up what
        // later ones can spend. The layers frozen for this search apply inside blocks too.
        block_leaves(drawing, *ins, Mat3::identity(), 0, budget, frozen, sink,
                     [](Sink& s, const EntityKind& kind, const Mat3& m) { s.object(kind, m); });
    } else if (e.kind.get_if<Type::Dimension>() != nullptr) {
        sink.dimension(drawing, e, budget, frozen);
    }
}

// Ranks results from different spaces, lower being better. Nothing found scores infinity, so
// whatever is found with a finite score wins against it.
double score(const SnapResult& r, Vec2 cursor, double radius) {
    if (!r.found()) return std::numeric_limits<double>::infinity();
    // Endpoints and intersections are favoured by 15 percent of the radius. With radius 10, an
    // endpoint 4 away scores 2.5 and beats a midpoint 3 away.
    const double bonus = r.mode == kEndpoint || r.mode == kIntersection ? 0.15 * radius : 0.0;
    return r.point.dist(cursor) - bonus;
}

bool inside(const Bounds2& b, Vec2 p) { return p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y; }

// A model-space result of a viewport brought onto the paper; none when it falls outside the
// viewport or does not map to finite values.
std::optional<SnapResult> to_paper(const SnapResult& found, const viewport::Projection& proj) {
    const Vec2 p = proj.to_paper(found.point);
    // The search in model space uses a radius around the cursor, so near the viewport's edge it
    // can hit points that land beyond the edge on paper.
    if (!finite(p) || !inside(proj.paper, p)) return std::nullopt;
    SnapResult r = found;
    if (found.deferred) {
        // A deferred snap carries geometry of its own, which must move to paper together with the
        // point or the two would be in different coordinates.
        DeferredSnap d = *found.deferred;
        d.a = proj.to_paper(d.a);
        if (d.shape == DeferredSnap::Shape::Circle) {
            // A circle needs its centre mapped and its radius scaled. The other shapes are given
            // by two points, and both are mapped.
            d.radius *= proj.scale;
            if (!(d.radius > 0.0) || !std::isfinite(d.radius) || !finite(d.a)) return std::nullopt;
        } else {
            d.b = proj.to_paper(d.b);
            if (!finite(d.a) || !finite(d.b)) return std::nullopt;
        }
        d.pick = p;
        r.deferred = d;
    }
    r.status = Status::Viewport;
    // The model point is kept next to the paper point, with the viewport's handle and scale, so
    // the result still tells what was hit in model space.
    r.viewport = ViewportPoint{found.point, proj.handle, proj.scale};
    r.point = p;
    return r;
}

// The outline of a clipped viewport taken into model space; none for a viewport without one.
// False when the outline does not survive the mapping (nothing is then shown through it).
bool model_outline(const brivok_doc::Drawing& drawing, const viewport::Projection& proj,
                   std::optional<brivok_render::PolyClip>& region) {
    region.reset();
    const auto outline = brivok_render::viewport_clip(drawing, proj.handle, *proj.record);
    if (!outline) return true;
    std::vector<Vec2> ring;
    ring.reserve(outline->ring().size());
    // The clip is tested against model-space results, so the ring is mapped point by point before
    // the clip is built.
    for (const Vec2 q : outline->ring()) ring.push_back(proj.to_model(q));
    region = brivok_render::PolyClip::make(ring);
    return region.has_value();
}

}  // namespace

// Picks which of a text's two stored points counts as its insertion. Left baseline text uses the
// insert point, and so do Aligned and Fit text even when an alignment point is present. Other
// justifications use the alignment point, or the insert point when there is none.
Vec2 text_insertion(const brivok_doc::entity::Text& t) {
    using brivok_doc::entity::HAlign;
    const bool left_baseline = t.halign == HAlign::Left && t.valign == brivok_doc::entity::VAlign::Baseline;
    if (left_baseline || t.halign == HAlign::Aligned || t.halign == HAlign::Fit || !t.alignPt) return t.insert.xy();
    return t.alignPt->xy();
}

// Searches one space in that space's own coordinates. Candidates are filtered and gathered into a
// sink, and finish then chooses among them and applies the clip and the region. Sink and budget
// are created per call, so each viewport searched by osnap starts with a fresh budget.
SnapResult osnap_in(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                    const spatial::SpatialIndex* index, Vec2 cursor, double radius, std::uint32_t modes,
                    std::optional<Vec2> base, bool deferral, std::span<const std::string> frozen,
                    const std::optional<Bounds2>& clip, const brivok_render::PolyClip* region) {
    if (!usable(cursor, radius, modes)) return {};
    Sink sink(cursor, radius, modes);
    Budget budget;
    OutlyingBoxes outlying(drawing);
    std::size_t taken = 0;
    select::reaching_candidates(drawing, space, index, sink.box, [&](const select::Candidate& c) {
        const Entity& e = *c.entity;
        // Visibility belongs to the drawing, while the frozen list belongs to the viewport
        // searched through. It is empty when a space is searched directly.
        if (!drawing.is_visible(e) || frozen_in(frozen, e.common.layer)) return true;
        const Type t = e.kind.type();
        // Centres and insertion points may lie off what the entity draws; an entity that draws
        // nothing (an annotative one hidden at this scale) offers none.
        if (t != Type::Ray && t != Type::XLine) {
            const Bounds2 drawn = select::bounds_of(drawing, e, c.bounds);
            // An entity whose drawn box is out of reach gets a second chance with its outlying
            // box. One with an empty drawn box does not.
            if (!sink.near(drawn) && (drawn.is_empty() || !sink.near(outlying.of(e)))) return true;
        }
        // Only entities that pass the tests above count towards the limit. When it is reached the
        // search stops, and finish still works on what was gathered.
        if (++taken > kMaxEntities) return false;
        gather_in(drawing, e, sink, budget, frozen);
        return true;
    });
    return finish(sink, cursor, base, deferral, clip, region);
}

SnapResult osnap(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space, Vec2 cursor, double radius,
                 std::uint32_t modes, std::optional<Vec2> base, bool deferral) {
    // osnap_in makes the same test, but failing here avoids fetching an index for nothing.
    if (!usable(cursor, radius, modes)) return {};
    const auto index = select::index_for(drawing, space);
    // The space itself is searched first. Its result is the one to beat, and the comparison below
    // is strict, so on equal scores it stays.
    SnapResult best = osnap_in(drawing, space, index.get(), cursor, radius, modes, base, deferral, {}, std::nullopt);
    // Viewports are followed only from a layout, so a model space search ends here.
    if (space.is_model()) return best;
    const auto* layout = drawing.space(space);
    if (layout == nullptr) return best;

    const Bounds2 box = Bounds2::of(cursor - Vec2{radius, radius}, cursor + Vec2{radius, radius});
    const auto projections = viewport::near(drawing, *layout, box);
    if (projections.empty()) return best;
    // One model index serves every viewport in the loop, and it is fetched only once a viewport is
    // known to be near.
    const auto model_index = select::index_for(drawing, brivok_doc::Space::model());
    double best_score = score(best, cursor, radius);
    for (const auto& proj : projections) {
        const Vec2 mc = proj.to_model(cursor);
        // The scale is paper units per model unit, so a radius of 10 on paper is 20 in the model
        // at scale 0.5.
        const double mr = radius / proj.scale;
        std::optional<Vec2> mb;
        if (base) mb = proj.to_model(*base);
        // A viewport that cannot map the input is passed over, and the others are still tried.
        if (!(mr > 0.0) || !std::isfinite(mr) || !finite(mc) || (mb && !finite(*mb))) continue;
        // A clipped viewport shows model space only inside its outline, taken into model space.
        std::optional<brivok_render::PolyClip> region;
        if (!model_outline(drawing, proj, region)) continue;
        const SnapResult found = osnap_in(drawing, brivok_doc::Space::model(), model_index.get(), mc, mr, modes, mb,
                                          deferral, proj.record->frozenLayers, proj.model, region ? &*region : nullptr);
        if (!found.found()) continue;
        auto mapped = to_paper(found, proj);
        if (!mapped) continue;
        // Scored after mapping, with the paper cursor and radius. Model distances of viewports
        // with different scales could not be compared.
        const double s = score(*mapped, cursor, radius);
        if (s < best_score) {
            best = *mapped;
            best_score = s;
        }
    }
    return best;
}

// Searches model space as seen through one viewport, without projecting anything: cursor, radius
// and base must already be model coordinates, and the result is in them too. Only the viewport's
// frozen layers are applied, not its bounds or outline.
SnapResult osnap_through(const brivok_doc::Drawing& drawing, Handle viewport, Vec2 cursor, double radius,
                         std::uint32_t modes, std::optional<Vec2> base, bool deferral) {
    if (!usable(cursor, radius, modes)) return {};
    const auto e = drawing.entity(viewport);
    const auto* vp = e ? e->kind.get_if<Type::Viewport>() : nullptr;
    // A handle that names no viewport falls back to a plain model space search.
    if (vp == nullptr) return osnap(drawing, brivok_doc::Space::model(), cursor, radius, modes, base, deferral);
    const auto index = select::index_for(drawing, brivok_doc::Space::model());
    return osnap_in(drawing, brivok_doc::Space::model(), index.get(), cursor, radius, modes, base, deferral,
                    vp->frozenLayers, std::nullopt);
}

}  // namespace brivok_engine::snap

#include "engine/cmd/kit/transform.hpp"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "base/parallel.hpp"
#include "base/slab.hpp"
#include "doc/constraint.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/layer.hpp"
#include "engine/assoc/copies.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/cmd/kit/drawing_access.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::kit {

namespace ent = brivok_doc::entity;

bool transformable(const ent::EntityKind& kind) { return kind.type() != ent::EntityKind::Type::Unknown; }
bool block_content(const ent::EntityKind& kind) { return kind.type() != ent::EntityKind::Type::Viewport; }

namespace {

bool transformable(const ent::Entity& e) { return kit::transformable(e.kind); }

// A curve that runs counter-clockwise from a start to an end, which a mirror swaps.
bool has_ends(const ent::Entity& e) {
    return e.kind.type() == ent::EntityKind::Type::Arc || e.kind.type() == ent::EntityKind::Type::Ellipse;
}

// A turn or mirror of arcs carries the dimension points tied at an angle on them; a move or a
// scale alone leaves the angles exactly as they were.
void turn_arc_angles(brivok_doc::Drawing& drawing, std::span<const Handle> arcs, const brivok_geom::Mat3& m) {
    if (arcs.empty() || (m.b == 0.0 && m.c == 0.0 && m.a == m.d && m.a > 0.0)) return;
    const std::unordered_set<Handle> turned(arcs.begin(), arcs.end());
    assoc::turn_angles(drawing, turned, m.apply_vector({1.0, 0.0}), m.apply_vector({0.0, 1.0}));
}

// Lists from this long are looked up, tested and transformed side by side; shorter ones one after
// the other.
constexpr std::size_t kSideBySideFrom = 4096;
constexpr std::size_t kRun = 1024;

// Each entity not on a locked layer copied and transformed, by the store's workers side by side;
// each worker keeps its copies together in a room of its own. The layers are found through one
// index of the table, shared by the workers.
class TransformEach final : public brivok_doc::store::EntityStore::EntityEdit {
public:
    TransformEach(const brivok_doc::Drawing& drawing, const brivok_geom::Mat3& matrix, ent::TextMirror text)
        : layers_(drawing), matrix_(matrix), text_(text) {}

    void workers(std::size_t n) override {
        rooms_ = std::make_unique<brivok_base::SlabRoom[]>(n);
        passed_ = std::vector<std::vector<std::size_t>>(n);
        arcs_ = std::vector<std::vector<Handle>>(n);
    }
    brivok_doc::store::EntityPtr edit(std::size_t worker, std::size_t index, const ent::Entity& source) override {
        if (!transformable(source)) {
            passed_[worker].push_back(index);
            return nullptr;
        }
        if (const auto* layer = layers_.any_locked() ? layers_.find(source.common.layer) : nullptr;
            layer != nullptr && layer->locked) {
            passed_[worker].push_back(index);
            return nullptr;
        }
        auto e = brivok_base::make_shared_in<ent::Entity>(rooms_[worker], source);
        e->kind.transform(matrix_, text_);
        if (has_ends(source)) arcs_[worker].push_back(source.handle);
        return e;
    }
    // The arcs and elliptical arcs transformed.
    std::vector<Handle> arcs() const {
        std::vector<Handle> out;
        for (const auto& part : arcs_) out.insert(out.end(), part.begin(), part.end());
        return out;
    }
    // The list indexes of the entities left as they were (on locked layers, or not transformable),
    // ascending.
    std::vector<std::size_t> passed() const {
        std::vector<std::size_t> out;
        for (const auto& part : passed_) out.insert(out.end(), part.begin(), part.end());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    const LayerIndex layers_;
    const brivok_geom::Mat3& matrix_;
    const ent::TextMirror text_;
    std::unique_ptr<brivok_base::SlabRoom[]> rooms_;
    std::vector<std::vector<std::size_t>> passed_;
    std::vector<std::vector<Handle>> arcs_;
};

// The clip boundary that goes along with `viewport` under a matrix: the one clipping it in its
// own space, which a matrix can take, unless `skipped` says it is handled otherwise (listed
// itself, edited apart, done already). None for anything else.
template <class Skipped>
brivok_doc::store::EntityPtr going_along(const brivok_doc::Drawing& drawing, Handle viewport, Skipped&& skipped) {
    const auto e = drawing.entity(viewport);
    const auto* vp = e ? e->kind.get_if<ent::EntityKind::Type::Viewport>() : nullptr;
    if (vp == nullptr || !vp->clip || *vp->clip == viewport || skipped(*vp->clip)) return nullptr;
    auto boundary = drawing.entity(*vp->clip);
    const auto space = boundary ? drawing.space_of(*vp->clip) : std::nullopt;
    if (!space || drawing.space_of(viewport) != space || !transformable(*boundary)) return nullptr;
    return boundary;
}

// The clip boundaries of the viewports moved in place without them: a boundary is what shows its
// viewport, so it takes the viewport's own matrix (turned or mirrored with it, not only shifted).
// Each is transformed once, whatever its layer, and added to `arcs` when a mirror swaps its ends.
std::vector<Handle> carry_clip_boundaries(DrawingAccess& access, std::span<const Handle> moved,
                                          std::span<const Handle> apart, const brivok_geom::Mat3& matrix,
                                          const ent::TextMirror text, std::vector<Handle>& arcs) {
    // The layouts' clipped viewports, found first: most drawings have none, and then the list
    // moved is not looked through.
    std::vector<Handle> clipped;
    for (const auto& layout : access.read().layouts) {
        for (const auto& e : layout.entities) {
            const auto* vp = e->kind.get_if<ent::EntityKind::Type::Viewport>();
            if (vp != nullptr && vp->clip) clipped.push_back(e->handle);
        }
    }
    std::vector<Handle> boundaries;
    if (clipped.empty()) return boundaries;
    std::unordered_set<Handle> listed(moved.begin(), moved.end());
    for (const Handle viewport : clipped) {
        if (!listed.contains(viewport)) continue;
        const auto b = going_along(access.read(), viewport, [&](Handle h) {
            return listed.contains(h) || std::ranges::find(apart, h) != apart.end() ||
                   std::ranges::find(boundaries, h) != boundaries.end();
        });
        if (b == nullptr) continue;
        const Handle boundary = b->handle;
        if (has_ends(*b)) arcs.push_back(boundary);
        boundaries.push_back(boundary);
        (void)access.write().modify_entity(boundary, [&](ent::Entity& e) { e.kind.transform(matrix, text); });
    }
    if (!boundaries.empty()) access.write().transform_kept(boundaries, matrix);
    return boundaries;
}

// The viewports copied without the boundary that clips them: each copy is clipped by a copy of
// that boundary made with the same matrix, as a viewport moved alone takes its boundary along, so
// the copy shows what its source shows. A boundary copied in the same call already clips its
// viewport's copy. Gives the boundaries' copies.
std::expected<std::vector<Handle>, EngineError> copy_clip_boundaries(brivok_doc::Drawing& drawing,
                                                                     std::span<const assoc::CopyPair> copies,
                                                                     std::span<const Handle> listed,
                                                                     const brivok_geom::Mat3& matrix,
                                                                     const ent::TextMirror text) {
    std::vector<assoc::CopyPair> made;
    for (const auto& [source, copy] : copies) {
        const auto b = going_along(drawing, source, [&](Handle h) { return std::ranges::find(listed, h) != listed.end(); });
        if (b == nullptr) continue;
        const Handle boundary = b->handle;
        ent::EntityKind kind = b->kind;
        kind.transform(matrix, text);
        auto added = drawing.add_as_is(*drawing.space_of(boundary), b->common, std::move(kind));
        if (!added) return std::unexpected(EngineError::from(added.error()));
        made.emplace_back(boundary, *added);
        auto clipped = drawing.modify_entity(copy, [&](ent::Entity& c) {
            if (auto* v = c.kind.get_if<ent::EntityKind::Type::Viewport>()) v->clip = *added;
        });
        if (!clipped) return std::unexpected(EngineError::from(clipped.error()));
    }
    std::vector<Handle> boundaries;
    if (made.empty()) return boundaries;
    drawing.carry_kept(made);
    for (const auto& pair : made) boundaries.push_back(pair.second);
    drawing.transform_kept(boundaries, matrix);
    return boundaries;
}

// The in-place transform of a long list all in one space, side by side: the handles acted on in
// list order. None (nothing changed) when a handle is not in the space of the first, or is listed
// twice; the caller then takes them one after the other.
std::optional<std::vector<Handle>> transform_in_place_side_by_side(DrawingAccess& access, std::span<const Handle> handles,
                                                                   const brivok_geom::Mat3& matrix,
                                                                   const ent::TextMirror text, std::vector<Handle>& arcs) {
    // The store of the first handle: 0 for model space, 1 + k for layout k.
    const brivok_doc::Drawing& drawing = access.read();
    std::size_t store = 0;
    if (!drawing.model.contains(handles.front())) {
        while (store < drawing.layouts.size() && !drawing.layouts[store].entities.contains(handles.front())) ++store;
        if (store == drawing.layouts.size()) return std::nullopt;
        ++store;
    }
    brivok_doc::Drawing& written = access.write();
    brivok_doc::store::EntityStore& target = store == 0 ? written.model : written.layouts[store - 1].entities;
    TransformEach each(written, matrix, text);
    if (!target.edit_many(handles, each)) return std::nullopt;
    arcs = each.arcs();
    const std::vector<std::size_t> passed = each.passed();
    // Mostly every entity listed is acted on: the list is then copied whole.
    if (passed.empty()) return std::vector<Handle>(handles.begin(), handles.end());
    std::vector<Handle> out;
    out.reserve(handles.size() - passed.size());
    for (std::size_t i = 0, k = 0; i < handles.size(); ++i) {
        if (k < passed.size() && passed[k] == i) {
            ++k;
        } else {
            out.push_back(handles[i]);
        }
    }
    return out;
}

}  // namespace

std::expected<std::vector<Handle>, EngineError> transform_entities(Session& session, std::span<const Handle> handles,
                                                                   const brivok_geom::Mat3& matrix, bool copy,
                                                                   std::span<const Handle> edited_apart) {
    auto access = DrawingAccess::of(session);
    if (!access) return std::unexpected(access.error());
    const bool mirrored = matrix.det() < 0.0;
    if (!copy && handles.size() >= kSideBySideFrom) {
        std::vector<Handle> arcs;
        const ent::TextMirror text = ent::text_mirror(access->read().header);
        if (auto moved = transform_in_place_side_by_side(*access, handles, matrix, text, arcs)) {
            (void)carry_clip_boundaries(*access, *moved, edited_apart, matrix, text, arcs);
            if (mirrored) swap_turned_ends(access->write(), arcs);
            turn_arc_angles(access->write(), arcs, matrix);
            access->write().transform_kept(*moved, matrix);
            if (!matrix.shifts_only()) settle_dim_texts(access->write(), *moved);
            return std::move(*moved);
        }
    }
    LockTest locks;
    const ent::TextMirror text = ent::text_mirror(access->read().header);
    std::vector<Handle> out;
    out.reserve(handles.size());
    std::vector<assoc::CopyPair> copies;
    std::vector<Handle> arcs;
    // Copies are made in the draw order of their sources, whatever order they were picked in, so
    // that they cover one another as the sources do; a handle listed twice is still copied twice.
    std::vector<Handle> drawn;
    std::vector<Handle> boundary_copies;
    // The copies of clipped viewports, whose boundaries go along: most copies have none.
    std::vector<assoc::CopyPair> clipped_copies;
    if (copy) {
        std::unordered_map<Handle, std::size_t> times;
        for (Handle h : handles) ++times[h];
        for (Handle h : access->read().in_draw_order(handles)) drawn.insert(drawn.end(), times[h], h);
    }
    for (Handle h : copy ? std::span<const Handle>(drawn) : handles) {
        const brivok_doc::Drawing& drawing = access->read();
        auto space = drawing.space_of(h);
        if (!space) continue;
        // The space's own store: the handle index says which one holds it.
        const auto source = drawing.space(*space)->get(h);
        if (!transformable(*source)) continue;
        if (copy) {
            const auto* vp = source->kind.get_if<ent::EntityKind::Type::Viewport>();
            const bool clipped = vp != nullptr && vp->clip;
            ent::EntityKind kind = source->kind;
            kind.transform(matrix, text);
            auto made = access->write().add_as_is(*space, source->common, std::move(kind));
            if (!made) return std::unexpected(EngineError::from(made.error()));
            out.push_back(*made);
            copies.emplace_back(h, *made);
            if (clipped) clipped_copies.emplace_back(h, *made);
            continue;
        }
        if (locks.locked(drawing, source->common.layer)) continue;
        if (has_ends(*source)) arcs.push_back(h);
        auto changed = access->write().modify_entity(h, [&](ent::Entity& e) { e.kind.transform(matrix, text); });
        if (!changed) return std::unexpected(EngineError::from(changed.error()));
        out.push_back(h);
    }
    // A dimension or hatch copied with what it follows follows the copy.
    if (!copies.empty()) {
        assoc::repoint_copies(access->write(), copies);
        access->write().carry_kept(copies);
        if (!clipped_copies.empty()) {
            auto carried = copy_clip_boundaries(access->write(), clipped_copies, drawn, matrix, text);
            if (!carried) return std::unexpected(std::move(carried.error()));
            boundary_copies = std::move(*carried);
        }
    }
    // What other applications keep of each follows it (of a copy: what it took of its source).
    access->write().transform_kept(out, matrix);
    if (!copy) (void)carry_clip_boundaries(*access, out, edited_apart, matrix, text, arcs);
    if (mirrored) swap_turned_ends(access->write(), arcs);
    turn_arc_angles(access->write(), arcs, matrix);
    // A dimension's text keeps its size and gap under a turn, scale or mirror, so it is drawn where
    // its mapped points put it, which the mapped text point need not be.
    if (!matrix.shifts_only()) settle_dim_texts(access->write(), out);
    out.insert(out.end(), boundary_copies.begin(), boundary_copies.end());
    return out;
}

std::size_t boundaries_copied_along(const brivok_doc::Drawing& drawing, std::span<const Handle> handles) {
    std::size_t n = 0;
    for (Handle h : handles)
        if (going_along(drawing, h, [&](Handle b) { return std::ranges::find(handles, b) != handles.end(); })) ++n;
    return n;
}

void swap_turned_ends(brivok_doc::Drawing& drawing, std::span<const Handle> turned) {
    using Kind = brivok_doc::constraint::Sub::Kind;
    if (turned.empty()) return;
    const std::unordered_set<Handle> objects(turned.begin(), turned.end());
    assoc::swap_ends(drawing, objects);
    if (drawing.constraints.empty()) return;
    auto end = [&](const brivok_doc::constraint::GeomRef& r) {
        return objects.contains(r.handle) && (r.sub.kind == Kind::Start || r.sub.kind == Kind::End);
    };
    for (auto& c : drawing.constraints) {
        if (std::ranges::none_of(c->refs, end)) continue;
        brivok_doc::constraint::Constraint next = *c;
        for (auto& r : next.refs) {
            if (end(r)) r.sub.kind = r.sub.kind == Kind::Start ? Kind::End : Kind::Start;
        }
        c = std::make_shared<const brivok_doc::constraint::Constraint>(std::move(next));
    }
}

std::expected<std::size_t, EngineError> erase(Session& session, std::span<const Handle> handles) {
    auto access = DrawingAccess::of(session);
    if (!access) return std::unexpected(access.error());
    // Which entities go, tested side by side (the entity found, its layer not locked), then all
    // taken out at once; a handle listed twice is taken once.
    const brivok_doc::Drawing& drawing = access->read();
    const LayerIndex layers(drawing);
    if (!layers.any_locked()) {
        // Nothing is held back, and the stores pass over what they do not hold: the list goes as
        // it is. Only whether anything goes is asked, so that a call taking nothing changes nothing.
        const bool any = std::ranges::any_of(handles, [&](Handle h) { return drawing.entity(h) != nullptr; });
        const std::size_t removed = any ? access->write().remove_entities(handles) : 0;
        session.set_selection({});
        return removed;
    }
    std::vector<char> goes(handles.size(), 0);
    std::vector<brivok_doc::store::EntityPtr> in_model = drawing.model.get_many(handles);
    brivok_base::parallel_runs(handles.size(), handles.size() >= kSideBySideFrom ? kRun : handles.size(),
                               [&](std::size_t from, std::size_t to) {
                                   for (std::size_t i = from; i < to; ++i) {
                                       const auto e = in_model[i] ? std::move(in_model[i]) : drawing.entity(handles[i]);
                                       if (e == nullptr) continue;
                                       const auto* layer = layers.find(e->common.layer);
                                       goes[i] = layer == nullptr || !layer->locked;
                                   }
                               });
    std::vector<Handle> doomed;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (goes[i]) doomed.push_back(handles[i]);
    }
    const std::size_t removed = doomed.empty() ? 0 : access->write().remove_entities(doomed);
    session.set_selection({});
    return removed;
}

}  // namespace brivok_engine::cmd::kit

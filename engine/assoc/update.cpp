#include "engine/assoc/update.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <utility>

#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/assoc/index.hpp"
#include "engine/assoc/renumber.hpp"
#include "engine/session.hpp"
#include "engine/store_filter.hpp"

namespace brivok_engine::assoc {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::Vec2;
using brivok_geom::Vec3;

std::atomic<HatchStepFn> g_hatch_step{nullptr};
std::atomic<HatchRefitFn> g_hatch_refit{nullptr};
std::atomic<ViewportStepFn> g_viewport_step{nullptr};

// Existed before and is now gone or has another kind record. Geometry made by the command (no
// before) and changes of common properties alone do not count.
bool changed(const brivok_doc::Drawing& before, const brivok_doc::Drawing& now, Handle h) {
    const auto was = before.entity(h);
    if (!was) return false;
    const auto is = now.entity(h);
    if (!is) return true;
    if (was == is) return false;
    return !(was->kind == is->kind);
}

// An object outside the dimension's own space (moved to another one) is no object of it.
bool in_space(const DimAssoc& a, const brivok_doc::store::EntityStore& space) {
    if (!space.contains(a.handle)) return false;
    return a.snap.tag != AssocSnap::Tag::Intersection || space.contains(a.snap.other);
}

bool due(const ent::Dimension& d, const brivok_doc::Drawing& before, const brivok_doc::Drawing& now,
         const brivok_doc::store::EntityStore& space, bool existed) {
    for (const auto& a : d.assoc) {
        if (changed(before, now, a.handle)) return true;
        // Tied by the command to a piece it made of its object (a trim, a break, a join).
        if (existed && !before.entity(a.handle) && now.entity(a.handle)) return true;
        if (a.snap.tag == AssocSnap::Tag::Intersection && changed(before, now, a.snap.other)) return true;
        // Held by another space now (moved there).
        if (!space.contains(a.handle) && now.entity(a.handle)) return true;
        if (a.snap.tag == AssocSnap::Tag::Intersection && !space.contains(a.snap.other) && now.entity(a.snap.other))
            return true;
    }
    return false;
}

// The position of the named point, "text" standing for the text's middle.
std::optional<Vec2> named_xy(const ent::Dimension& d, std::string_view name) {
    if (name == "text") return d.textMid.xy();
    if (const Vec3* p = point_named(d, name)) return p->xy();
    return std::nullopt;
}

bool any_carried(const ent::Dimension& d, const brivok_doc::Drawing& now) {
    return std::ranges::any_of(d.assoc, [&](const DimAssoc& a) { return carried_snap(d, a, now).has_value(); });
}

bool known_name(std::string_view name) {
    return name == "defpt" || name == "text" || name == "p13" || name == "p14" || name == "p15" || name == "p16";
}

void shift(Vec3& p, Vec2 d) {
    p.x += d.x;
    p.y += d.y;
}

// The marks placed on the dimension's lines (jogs, breaks) go where its lines go, as when the
// dimension itself is moved.
void shift_marks(ent::DimMarks& m, Vec2 d) {
    if (m.jogLine) shift(*m.jogLine, d);
    if (m.jogged) {
        shift(m.jogged->center, d);
        shift(m.jogged->jog, d);
    }
    for (auto& b : m.breaks) shift(b.at, d);
}

// The association's snap once its object was edited from `was` to `is` (see renumbered_point).
std::optional<AssocSnap> renumbered(const AssocSnap& snap, const ent::EntityKind& was, const ent::EntityKind& is) {
    using Tag = AssocSnap::Tag;
    const std::size_t n = numbered_points(was);
    const std::size_t m = numbered_points(is);
    if (n < 2 || m < 2) return snap;
    std::size_t k = 0;
    switch (snap.tag) {
        case Tag::Start: k = 0; break;
        case Tag::End: k = n - 1; break;
        case Tag::Vertex:
            if (snap.index >= n) return snap;
            k = snap.index;
            break;
        default: return snap;
    }
    const auto j = renumbered_point(was, is, k);
    if (!j) return std::nullopt;
    const bool last = *j + 1 == m;
    if (is.type() == ent::EntityKind::Type::Line) return AssocSnap::of(*j == 0 ? Tag::Start : Tag::End);
    if (snap.tag != Tag::Vertex && (*j == 0 || last)) return AssocSnap::of(*j == 0 ? Tag::Start : Tag::End);
    return AssocSnap::vertex(*j);
}

}  // namespace

std::optional<AssocSnap> carried_snap(const ent::Dimension& d, const DimAssoc& a, const brivok_doc::Drawing& now) {
    const auto at = named_xy(d, a.point);
    if (!at) return std::nullopt;
    // Where the tie still lands (to rounding), nothing was carried: an edit of the dimension alone
    // (a mark, its text) must not retag it, or the rounding of a new angle shifts its points. Not
    // the closeness rule: far from the origin it would take a small circle's turn for none.
    if (const auto held = snap_point(now, a)) {
        const double rounding = (std::max(std::fabs(at->x), std::fabs(at->y)) + 1.0) * 1e-10;
        if ((*held - *at).len() <= rounding) return std::nullopt;
    }
    auto snap = reread(now, a, *at);
    if (!snap || *snap == a.snap) return std::nullopt;
    return snap;
}

Vec3* def_point_mut(ent::Dimension& d, std::string_view name) {
    if (name == "defpt") return &d.defpt;
    if (name == "p13") return &d.p13;
    if (name == "p14") return &d.p14;
    if (name == "p15") return &d.p15;
    if (name == "p16") return &d.p16;
    return nullptr;
}

ent::Dimension recompute(const ent::Dimension& dim, const ent::Dimension* before_dim, const brivok_doc::Drawing& before,
                         const brivok_doc::Drawing& drawing, const brivok_doc::store::EntityStore& space) {
    ent::Dimension out = dim;
    const ent::Dimension& ref = before_dim != nullptr ? *before_dim : dim;
    // Moved by the command itself, not only retied by it (a turn of its arc alone retags the
    // angle it is tied at, and reading that again at the old point would undo it).
    const bool moved_itself = before_dim != nullptr && [&] {
        if (before_dim->assoc == dim.assoc) return !(*before_dim == dim);
        ent::Dimension untied = *before_dim;
        untied.assoc = dim.assoc;
        return !(untied == dim);
    }();
    // Keep the associations that held before the command and can still be evaluated. One whose
    // object could not be measured before either (geometry of an xref that is not loaded) and is
    // still there stays, its point moved as the unrecorded ones are: nothing says it no longer holds.
    std::vector<std::pair<DimAssoc, std::optional<Vec2>>> kept;
    for (const auto& held : dim.assoc) {
        if (!known_name(held.point) || !in_space(held, space)) continue;
        // Where the point was tied before the command: as the association read then, which the
        // command may have retagged (a mirror swaps an arc's ends).
        const DimAssoc* prior = &held;
        // Tied by the command to the object it merged the old one into (a join onto a polyline
        // that keeps its handle): it held where the old tie was, and its snap already names the
        // point as the object now numbers it.
        bool retied = false;
        if (before_dim != nullptr) {
            const DimAssoc* elsewhere = nullptr;
            for (const auto& b : before_dim->assoc) {
                if (b.point != held.point) continue;
                if (b.handle == held.handle) {
                    prior = &b;
                } else if (elsewhere == nullptr && !drawing.entity(b.handle)) {
                    elsewhere = &b;
                }
            }
            if (prior == &held && elsewhere != nullptr) {
                prior = elsewhere;
                retied = true;
            }
        }
        const auto s = snap_point(before, *prior);
        if (s) {
            auto r = named_xy(ref, held.point);
            if (!r || !close(*s, *r)) continue;
        }
        DimAssoc a = held;
        const auto was = before.entity(a.handle);
        const auto is = drawing.entity(a.handle);
        if (was && is && was != is && !retied) {
            auto snap = renumbered(a.snap, was->kind, is->kind);
            if (!snap) continue;
            a.snap = *snap;
        }
        if (moved_itself) {
            if (auto snap = carried_snap(dim, a, drawing)) a.snap = *snap;
        }
        auto t = snap_point(drawing, a);
        if (!t && (s || is == nullptr)) continue;
        kept.emplace_back(a, t);
    }
    out.assoc.clear();
    std::vector<Vec2> deltas;
    std::vector<std::string_view> recorded;
    for (const auto& [a, t] : kept) {
        out.assoc.push_back(a);
        if (!t) continue;
        deltas.push_back(*t - *named_xy(dim, a.point));
        recorded.push_back(a.point);
    }
    for (const auto& [a, t] : kept) {
        if (Vec3* p = t ? def_point_mut(out, a.point) : nullptr) {
            p->x = t->x;
            p->y = t->y;
        }
    }
    if (!deltas.empty()) {
        const Vec2 d0 = deltas.front();
        const double tol = (d0.len() + 1.0) * 1e-9;
        const bool together = std::ranges::all_of(deltas, [&](Vec2 d) { return (d - d0).len() <= tol; });
        if (together && d0.len() > 0.0) {
            using DTag = ent::DimKind::Tag;
            const auto tag = dim.kind.tag;
            const bool linear = tag == DTag::Linear || tag == DTag::Aligned;
            auto unrecorded = [&](std::string_view n) { return std::ranges::find(recorded, n) == recorded.end(); };
            if (tag != DTag::Ordinate && unrecorded("defpt")) shift(out.defpt, d0);
            if (!linear && unrecorded("p13")) shift(out.p13, d0);
            if (!linear && unrecorded("p14")) shift(out.p14, d0);
            if (unrecorded("p15")) shift(out.p15, d0);
            if (unrecorded("p16")) shift(out.p16, d0);
            shift(out.textMid, d0);
            shift_marks(out.marks, d0);
        }
    }
    // A change of associations alone leaves the picture, and so the block, as it was.
    ent::Dimension drawn = out;
    drawn.assoc = dim.assoc;
    if (!(drawn == dim)) out.block.reset();
    return out;
}

std::size_t update(DrawingPtr& drawing, const brivok_doc::Drawing& before) {
    const brivok_doc::Drawing& now = *drawing;
    std::vector<std::pair<Handle, ent::Dimension>> moved;
    auto visit = [&](const brivok_doc::store::EntityStore& store) {
        // The associative dimensions found side by side (a whole drawing's entities are met here
        // after a command over all of them), then each looked at in store order.
        const auto dims = filter_entities(store, [](const ent::Entity& e) {
            const auto* d = e.kind.get_if<ent::EntityKind::Type::Dimension>();
            return d != nullptr && !d->assoc.empty();
        });
        for (const auto& e : dims) {
            const auto* d = e->kind.get_if<ent::EntityKind::Type::Dimension>();
            const auto was = before.entity(e->handle);
            const ent::Dimension* before_dim = was ? was->kind.get_if<ent::EntityKind::Type::Dimension>() : nullptr;
            // Due when its objects changed, or when the command turned or mirrored it with them.
            if (!due(*d, before, now, store, was != nullptr)) {
                const bool itself = before_dim != nullptr && was != e && !(*before_dim == *d);
                if (!itself || !any_carried(*d, now)) continue;
            }
            ent::Dimension next = recompute(*d, before_dim, before, now, store);
            if (!(next == *d)) moved.emplace_back(e->handle, std::move(next));
        }
    };
    visit(now.model);
    for (const auto& layout : now.layouts) visit(layout.entities);
    if (moved.empty()) return 0;
    brivok_doc::Drawing* d = brivok_doc::cow::make_mut(drawing);
    for (auto& [h, dim] : moved) {
        // A handle that vanished meanwhile is passed over.
        (void)d->modify_entity(h, [&](ent::Entity& e) { e.kind = ent::EntityKind(std::move(dim)); });
    }
    return moved.size();
}

void after_command(Session& session, const DrawingPtr& before, std::optional<std::uint64_t> doc_uid) {
    if (!before) return;
    auto state = session.state();
    if (!state) return;
    DocState& doc = **state;
    // The command switched documents: `before` belongs to another one.
    if (doc_uid && *doc_uid != doc.uid()) return;
    // Every change makes a new drawing value, so the same value means nothing changed.
    if (doc.current == before) return;
    update(doc.current, *before);
    if (ViewportStepFn step = viewport_step()) step(*before, doc.current);
    if (HatchStepFn step = hatch_step()) {
        for (auto& line : step(*before, doc.current)) session.echo(std::move(line));
    }
}

void set_hatch_step(HatchStepFn fn) {
    HatchStepFn expected = nullptr;
    g_hatch_step.compare_exchange_strong(expected, fn, std::memory_order_acq_rel);
}

HatchStepFn hatch_step() { return g_hatch_step.load(std::memory_order_acquire); }

void set_hatch_refit(HatchRefitFn fn) {
    HatchRefitFn expected = nullptr;
    g_hatch_refit.compare_exchange_strong(expected, fn, std::memory_order_acq_rel);
}

HatchRefitFn hatch_refit() { return g_hatch_refit.load(std::memory_order_acquire); }

void set_viewport_step(ViewportStepFn fn) {
    ViewportStepFn expected = nullptr;
    g_viewport_step.compare_exchange_strong(expected, fn, std::memory_order_acq_rel);
}

ViewportStepFn viewport_step() { return g_viewport_step.load(std::memory_order_acquire); }

const Vec3* point_named(const ent::Dimension& d, std::string_view name) {
    return def_point_mut(const_cast<ent::Dimension&>(d), name);
}

}  // namespace brivok_engine::assoc

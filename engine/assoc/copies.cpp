#include "engine/assoc/copies.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/assoc/index.hpp"
#include "engine/assoc/update.hpp"
#include "engine/helpers.hpp"
#include "engine/store_filter.hpp"

namespace brivok_engine::assoc {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

namespace {

using CopyMap = std::unordered_map<Handle, Handle>;

// The entities of every space, model space then each layout, for which keep(entity) holds.
template <class Keep>
std::vector<brivok_doc::store::EntityPtr> in_every_space(const brivok_doc::Drawing& drawing, const Keep& keep) {
    std::vector<brivok_doc::store::EntityPtr> out = filter_entities(drawing.model, keep);
    for (const auto& layout : drawing.layouts) {
        for (auto& e : filter_entities(layout.entities, keep)) out.push_back(std::move(e));
    }
    return out;
}

// Replaces a handle that the map holds; true when it did.
bool repoint(Handle& h, const CopyMap& map) {
    const auto it = map.find(h);
    if (it == map.end()) return false;
    h = it->second;
    return true;
}

// Whether the kind names a source of the map in a tie (without changing it).
bool names_source(const ent::EntityKind& kind, const CopyMap& map) {
    if (const auto* d = kind.get_if<Type::Dimension>()) {
        for (const ent::DimAssoc& a : d->assoc) {
            if (map.contains(a.handle)) return true;
            if (a.snap.tag == ent::AssocSnap::Tag::Intersection && map.contains(a.snap.other)) return true;
        }
    } else if (const auto* h = kind.get_if<Type::Hatch>()) {
        for (const ent::HatchLoop& l : h->loops) {
            for (Handle s : l.sources) {
                if (map.contains(s)) return true;
            }
        }
    } else if (const auto* v = kind.get_if<Type::Viewport>()) {
        // A copied viewport's clip moves to the copy of its boundary or goes: it is never shared.
        return v->clip.has_value();
    }
    return false;
}

void repoint_kind(ent::EntityKind& kind, const CopyMap& map) {
    if (auto* d = kind.get_if<Type::Dimension>()) {
        for (ent::DimAssoc& a : d->assoc) {
            repoint(a.handle, map);
            if (a.snap.tag == ent::AssocSnap::Tag::Intersection) repoint(a.snap.other, map);
        }
    } else if (auto* h = kind.get_if<Type::Hatch>()) {
        for (ent::HatchLoop& l : h->loops) {
            for (Handle& s : l.sources) repoint(s, map);
        }
    } else if (auto* v = kind.get_if<Type::Viewport>()) {
        if (v->clip && !repoint(*v->clip, map)) v->clip.reset();
    }
}

// A point at an angle on a circle or arc replaced by arcs of its circle (TRIM, BREAK) keeps its
// angle on the piece that holds it, else on the first piece of that circle: no piece has such a
// point among its candidates, so it would otherwise be left to go.
std::optional<std::pair<Handle, ent::AssocSnap>> on_circle_piece(const brivok_doc::Drawing& drawing,
                                                                  const ent::DimAssoc& a,
                                                                  std::span<const Handle> pieces,
                                                                  const ent::EntityKind& was) {
    const auto circle = helpers::circle_of(was);
    if (!circle) return std::nullopt;
    std::optional<Handle> first;
    for (Handle h : pieces) {
        const auto e = drawing.entity(h);
        const auto c = e ? helpers::circle_of(e->kind) : std::nullopt;
        // The same stored radius, sign included: the angle is read along it.
        if (!c || !close(circle->center, c->center) || !close_radius(circle->radius, c->radius)) continue;
        const auto* arc = e->kind.get_if<Type::Arc>();
        const auto at = snap_point(drawing, ent::DimAssoc{a.point, h, a.snap});
        if (arc == nullptr || (at && arc_geom(*arc).contains_angle((*at - arc_geom(*arc).center).angle()))) {
            return std::pair{h, a.snap};
        }
        if (!first) first = h;
    }
    if (first) return std::pair{*first, a.snap};
    return std::nullopt;
}

// A copied dimension's tie to an object that was not copied with it holds only while the copy's
// point still lies where the tie puts it (a copy made in place): elsewhere the copy would be
// written as bound to that object, and follow it, though it measures something else.
bool tie_kept_by_copy(const ent::Dimension& d, const ent::DimAssoc& a, const std::unordered_set<Handle>& made,
                      const brivok_doc::Drawing& drawing) {
    const bool partner_copied = a.snap.tag != ent::AssocSnap::Tag::Intersection || made.contains(a.snap.other);
    if (made.contains(a.handle) && partner_copied) return true;
    const brivok_geom::Vec3* at = point_named(d, a.point);
    if (at == nullptr) return true;
    const auto held = snap_point(drawing, a);
    return held && close(*held, at->xy());
}

}  // namespace

std::size_t repoint_copies(brivok_doc::Drawing& drawing, std::span<const CopyPair> copies) {
    CopyMap map;
    std::unordered_set<Handle> made;
    for (const auto& [source, copy] : copies) {
        map.emplace(source, copy);
        made.insert(copy);
    }
    std::size_t changed = 0;
    for (const auto& [source, copy] : copies) {
        const auto e = drawing.entity(copy);
        if (!e) continue;
        const auto* tied = e->kind.get_if<Type::Dimension>();
        const bool named = names_source(e->kind, map);
        if (!named && (tied == nullptr || tied->assoc.empty())) continue;
        ent::EntityKind kind = e->kind;
        if (named) repoint_kind(kind, map);
        if (auto* d = kind.get_if<Type::Dimension>()) {
            // A copy turned or mirrored with its object reads its angles and arc ends again there.
            for (ent::DimAssoc& a : d->assoc) {
                if (auto snap = carried_snap(*d, a, drawing)) a.snap = *snap;
            }
            std::erase_if(d->assoc, [&](const ent::DimAssoc& a) { return !tie_kept_by_copy(*d, a, made, drawing); });
        }
        if (kind == e->kind) continue;
        if (drawing.modify_entity(copy, [&](ent::Entity& x) { x.kind = std::move(kind); })) ++changed;
    }
    return changed;
}

std::expected<std::vector<CopyPair>, brivok_doc::DocError> fresh_handles(std::span<ent::Entity> entities,
                                                                         brivok_doc::HandleCounter& counter) {
    CopyMap map;
    std::vector<CopyPair> pairs;
    pairs.reserve(entities.size());
    for (ent::Entity& e : entities) {
        auto h = counter.take();
        if (!h) return std::unexpected(h.error());
        map.emplace(e.handle, *h);
        pairs.emplace_back(e.handle, *h);
        e.handle = *h;
    }
    for (ent::Entity& e : entities) {
        if (names_source(e.kind, map)) repoint_kind(e.kind, map);
    }
    // A block's contents cannot follow an object outside them: each reference would be dragged
    // back to that one object.
    keep_ties_among(entities);
    return pairs;
}

void swap_ends(brivok_doc::Drawing& drawing, const std::unordered_set<Handle>& turned) {
    using Tag = ent::AssocSnap::Tag;
    // An arc length measures from its arc's start to its end, whichever points those are now:
    // its ends keep their roles where every other tie follows the point it was on.
    auto end = [&](const ent::Dimension& d, const ent::DimAssoc& a) {
        if (d.kind.tag == ent::DimKind::Tag::ArcLength && (a.point == "p13" || a.point == "p14")) return false;
        return turned.contains(a.handle) && (a.snap.tag == Tag::Start || a.snap.tag == Tag::End);
    };
    const auto tied = in_every_space(drawing, [&](const ent::Entity& e) {
        const auto* d = e.kind.get_if<Type::Dimension>();
        return d != nullptr && std::ranges::any_of(d->assoc, [&](const ent::DimAssoc& a) { return end(*d, a); });
    });
    for (const auto& e : tied) {
        (void)drawing.modify_entity(e->handle, [&](ent::Entity& x) {
            auto& d = *x.kind.get_if<Type::Dimension>();
            for (auto& a : d.assoc) {
                if (end(d, a)) a.snap.tag = a.snap.tag == Tag::Start ? Tag::End : Tag::Start;
            }
        });
    }
}

void turn_angles(brivok_doc::Drawing& drawing, const std::unordered_set<Handle>& turned, brivok_geom::Vec2 x_axis,
                 brivok_geom::Vec2 y_axis) {
    using brivok_geom::Vec2;
    using Tag = ent::AssocSnap::Tag;
    auto on = [&](const ent::DimAssoc& a) { return a.snap.tag == Tag::OnCircle && turned.contains(a.handle); };
    const auto tied = in_every_space(drawing, [&](const ent::Entity& e) {
        const auto* d = e.kind.get_if<Type::Dimension>();
        return d != nullptr && std::ranges::any_of(d->assoc, on);
    });
    for (const auto& e : tied) {
        (void)drawing.modify_entity(e->handle, [&](ent::Entity& x) {
            for (auto& a : x.kind.get_if<Type::Dimension>()->assoc) {
                if (!on(a)) continue;
                const Vec2 u = Vec2::from_angle(a.snap.angle);
                a.snap.angle = (x_axis * u.x + y_axis * u.y).angle();
            }
        });
    }
}

namespace {

// A hatch loop bounded by a replaced object is bounded by its pieces, each named once; the
// hatch step then refills the loop from them.
void follow_pieces_hatches(brivok_doc::Drawing& drawing,
                           const std::unordered_map<Handle, const Replaced*>& by_source) {
    auto names = [&](const ent::Entity& e) {
        const auto* h = e.kind.get_if<Type::Hatch>();
        return h != nullptr && std::ranges::any_of(h->loops, [&](const ent::HatchLoop& l) {
                   return std::ranges::any_of(l.sources, [&](Handle s) { return by_source.contains(s); });
               });
    };
    const auto tied = in_every_space(drawing, names);
    for (const auto& e : tied) {
        ent::EntityKind kind = e->kind;
        for (ent::HatchLoop& l : kind.get_if<Type::Hatch>()->loops) {
            std::vector<Handle> sources;
            auto add = [&](Handle h) {
                if (std::ranges::find(sources, h) == sources.end()) sources.push_back(h);
            };
            for (Handle s : l.sources) {
                const auto r = by_source.find(s);
                if (r == by_source.end()) {
                    add(s);
                } else {
                    for (Handle p : r->second->pieces) add(p);
                }
            }
            l.sources = std::move(sources);
        }
        (void)drawing.modify_entity(e->handle, [&](ent::Entity& x) { x.kind = std::move(kind); });
    }
}

}  // namespace

void follow_pieces(brivok_doc::Drawing& drawing, std::span<const Replaced> replaced) {
    using Tag = ent::AssocSnap::Tag;
    std::unordered_map<Handle, const Replaced*> everything;
    for (const Replaced& r : replaced) {
        if (r.was && !r.pieces.empty()) everything.emplace(r.was->handle, &r);
    }
    follow_pieces_hatches(drawing, everything);
    // A dimension on a block reference keeps its tie: its points are not those of the pieces.
    std::unordered_map<Handle, const Replaced*> by_source;
    for (const auto& [h, r] : everything) {
        if (r->was->kind.type() != Type::Insert) by_source.emplace(h, r);
    }
    if (by_source.empty()) return;
    auto names = [&](const ent::Entity& e) {
        const auto* d = e.kind.get_if<Type::Dimension>();
        return d != nullptr && std::ranges::any_of(d->assoc, [&](const ent::DimAssoc& a) {
                   return by_source.contains(a.handle) || (a.snap.tag == Tag::Intersection && by_source.contains(a.snap.other));
               });
    };
    const auto tied = in_every_space(drawing, names);
    if (tied.empty()) return;
    // The piece's point where the tie's point was: of the same sort first, then of any.
    auto follow = [&](const ent::DimAssoc& a, const Replaced& r) -> std::optional<std::pair<Handle, ent::AssocSnap>> {
        if (a.snap.tag == Tag::OnCircle) return on_circle_piece(drawing, a, r.pieces, r.was->kind);
        const std::vector<Candidate> before = candidates(r.was->kind);
        const auto at = std::ranges::find_if(before, [&](const Candidate& c) { return c.snap == a.snap; });
        if (at == before.end()) return std::nullopt;
        std::vector<std::pair<Handle, std::vector<Candidate>>> after;
        for (Handle h : r.pieces) {
            if (const auto e = drawing.entity(h)) after.emplace_back(h, candidates(e->kind));
        }
        if (after.empty()) return std::nullopt;
        // The nearest, the first among equally near: far out the tolerance spans a small piece.
        for (bool same : {true, false}) {
            std::optional<std::pair<Handle, ent::AssocSnap>> best;
            Vec2 best_at;
            for (const auto& [h, points] : after) {
                for (const Candidate& c : points) {
                    if ((same && c.snap.tag != a.snap.tag) || !close(at->point, c.point)) continue;
                    if (!best || nearer(at->point, c.point, best_at)) {
                        best = std::pair{h, c.snap};
                        best_at = c.point;
                    }
                }
            }
            if (best) return best;
        }
        auto has = [](const std::vector<Candidate>& points, Tag tag) {
            return std::ranges::any_of(points, [&](const Candidate& c) { return c.snap.tag == tag; });
        };
        if (a.snap.tag == Tag::Start && has(after.front().second, Tag::Start))
            return std::pair{after.front().first, a.snap};
        if (a.snap.tag == Tag::End && has(after.back().second, Tag::End)) return std::pair{after.back().first, a.snap};
        return std::nullopt;
    };
    // A crossing with a replaced object follows the piece that still crosses where the point is.
    auto cross = [&](ent::DimAssoc& a, Vec2 at) {
        bool moved = false;
        for (Handle* side : {&a.handle, &a.snap.other}) {
            const auto r = by_source.find(*side);
            if (r == by_source.end()) continue;
            const Handle was = *side;
            const auto hit = std::ranges::find_if(r->second->pieces, [&](Handle h) {
                *side = h;
                const auto p = snap_point(drawing, a);
                return p && close(at, *p);
            });
            *side = hit != r->second->pieces.end() ? *hit : was;
            moved = moved || hit != r->second->pieces.end();
        }
        return moved;
    };
    for (const auto& e : tied) {
        ent::EntityKind kind = e->kind;
        auto& dim = *kind.get_if<Type::Dimension>();
        bool moved = false;
        for (ent::DimAssoc& a : dim.assoc) {
            if (a.snap.tag == Tag::Intersection) {
                if (const brivok_geom::Vec3* at = def_point_mut(dim, a.point)) moved = cross(a, at->xy()) || moved;
                continue;
            }
            const auto r = by_source.find(a.handle);
            if (r == by_source.end()) continue;
            if (auto to = follow(a, *r->second)) {
                a.handle = to->first;
                a.snap = to->second;
                moved = true;
            }
        }
        if (moved) (void)drawing.modify_entity(e->handle, [&](ent::Entity& x) { x.kind = std::move(kind); });
    }
}

void bridge_ties(brivok_doc::Drawing& drawing, Handle a, Handle b, Handle bridge) {
    auto bridged = [&](const ent::HatchLoop& l) {
        return std::ranges::find(l.sources, a) != l.sources.end() && std::ranges::find(l.sources, b) != l.sources.end() &&
               std::ranges::find(l.sources, bridge) == l.sources.end();
    };
    auto names = [&](const ent::Entity& e) {
        const auto* h = e.kind.get_if<Type::Hatch>();
        return h != nullptr && std::ranges::any_of(h->loops, bridged);
    };
    const auto tied = in_every_space(drawing, names);
    for (const auto& e : tied) {
        (void)drawing.modify_entity(e->handle, [&](ent::Entity& x) {
            for (ent::HatchLoop& l : x.kind.get_if<Type::Hatch>()->loops) {
                if (bridged(l)) l.sources.push_back(bridge);
            }
        });
    }
}

std::vector<brivok_doc::store::EntityPtr> tied_to(const brivok_doc::Drawing& drawing, std::span<const Handle> objects) {
    if (objects.empty()) return {};
    const std::unordered_set<Handle> named(objects.begin(), objects.end());
    auto names = [&](const ent::Entity& e) {
        const auto* d = e.kind.get_if<Type::Dimension>();
        return d != nullptr && std::ranges::any_of(d->assoc, [&](const ent::DimAssoc& a) {
                   return named.contains(a.handle) ||
                          (a.snap.tag == ent::AssocSnap::Tag::Intersection && named.contains(a.snap.other));
               });
    };
    return in_every_space(drawing, names);
}

void keep_ties_among(std::span<ent::Entity> entities) {
    std::unordered_set<Handle> held;
    for (const ent::Entity& e : entities) held.insert(e.handle);
    for (ent::Entity& e : entities) {
        if (auto* d = e.kind.get_if<Type::Dimension>()) {
            std::erase_if(d->assoc, [&](const ent::DimAssoc& a) {
                return !held.contains(a.handle) ||
                       (a.snap.tag == ent::AssocSnap::Tag::Intersection && !held.contains(a.snap.other));
            });
        } else if (auto* h = e.kind.get_if<Type::Hatch>()) {
            // A loop refilled from only some of its objects would not close: it keeps none. A
            // hatch left following nothing is no longer associative.
            bool any = false;
            for (ent::HatchLoop& l : h->loops) {
                if (std::ranges::any_of(l.sources, [&](Handle s) { return !held.contains(s); })) l.sources.clear();
                any = any || !l.sources.empty();
            }
            if (!any) h->associative = false;
        }
    }
}

}  // namespace brivok_engine::assoc

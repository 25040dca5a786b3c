// The associative hatch step. It decides by shared-pointer identity before comparing records, so
// a command that touched no boundary object costs one look-up per linked object.
#include "engine/cmd/hatch/assoc/assoc.hpp"


#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "engine/cmd/hatch/hatch.hpp"
#include "engine/cmd/hatch/msg.hpp"
#include "engine/store_filter.hpp"
#include "geom/mat.hpp"
#include "geom/region.hpp"

namespace brivok_engine::cmd::hatch::assoc {

namespace ent = brivok_doc::entity;
using brivok_geom::Bounds2;
using Type = ent::EntityKind::Type;

namespace {

// The objects' box, and with it their reach: the box with construction lines and rays by their
// base points too, as the box their pieces were cut to when the area was found.
struct ObjectBoxes {
    Bounds2 box;
    Bounds2 reach;
};
ObjectBoxes boxes_of(const brivok_doc::Drawing& d, std::span<const Handle> handles) {
    ObjectBoxes b;
    for (Handle h : handles) {
        const auto e = d.entity(h);
        if (!e) continue;
        const Bounds2 eb = brivok_doc::extents::entity_bounds(d, *e, 0);
        if (!eb.is_empty()) {
            b.box = b.box.union_with(eb);
            b.reach = b.reach.union_with(eb);
        }
        add_line_base(b.reach, *e);
    }
    return b;
}

bool linked(const ent::Hatch& h) {
    return h.associative && std::any_of(h.loops.begin(), h.loops.end(), [](const auto& l) { return !l.sources.empty(); });
}

// Loop geometry only: outer flags and sources don't count.
bool same_vertices(const HatchLoop& a, const HatchLoop& b) { return a.vertices == b.vertices; }

bool same_loops(const ent::Hatch& was, const ent::Hatch& now) {
    if (was.loops.size() == now.loops.size()) {
        for (std::size_t i = 0; i < now.loops.size(); ++i) {
            if (!same_vertices(was.loops[i], now.loops[i])) return false;
        }
        return true;
    }
    if (was.loops.empty() || was.loops.size() * now.loops.size() > kMaxLoopPairs) return false;
    return std::all_of(now.loops.begin(), now.loops.end(), [&](const HatchLoop& l) {
        return std::any_of(was.loops.begin(), was.loops.end(), [&](const HatchLoop& w) { return same_vertices(w, l); });
    });
}

// Of objects several loops name, those whose linework ran along this loop where it was: an
// exploded block's pieces all bound each of its loops, and the others would shape it anew.
std::vector<Handle> along_loop(const brivok_doc::Drawing& old, const brivok_doc::Drawing& current,
                               std::span<const Handle> objects, const HatchLoop& loop, const Bounds2& ob,
                               double tol) {
    const double tt = pick_tolerance(ob);
    const auto outline = outline_of(loop.vertices, tt);
    const Bounds2 lb = Bounds2::from_points(outline);
    std::vector<Handle> kept;
    for (Handle h : objects) {
        // A piece the command itself made is taken where it is now.
        const brivok_doc::Drawing& d = old.entity(h) ? old : current;
        const auto e = d.entity(h);
        const Bounds2 eb = brivok_doc::extents::entity_bounds(d, *e, 0);
        if (eb.is_empty() || lb.is_empty() || eb.max.x < lb.min.x - tol || eb.min.x > lb.max.x + tol ||
            eb.max.y < lb.min.y - tol || eb.min.y > lb.max.y + tol) {
            continue;
        }
        const auto polys = object_polys(d, *e, tt, ob);
        const bool along = std::ranges::any_of(outline, [&](Vec2 p) {
            return std::ranges::any_of(polys, [&](const std::vector<Vec2>& poly) {
                for (std::size_t i = 0; i + 1 < poly.size(); ++i) {
                    if (brivok_geom::curve::Line{poly[i], poly[i + 1]}.dist(p) <= tol) return true;
                }
                return poly.size() == 1 && (poly.front() - p).len() <= tol;
            });
        });
        if (along) kept.push_back(h);
    }
    return kept;
}

// The part of `q` in box `from`, placed at the same part of box `to`, axis by axis.
double map_axis(double q, double from_min, double from_size, double to_min, double to_size) {
    if (std::abs(from_size) > 1e-12 && std::isfinite(to_size)) return to_min + (q - from_min) / from_size * to_size;
    return q + (to_min - from_min);
}

// The one plane map that took all the objects from where they were to where they are, when
// their linework fits one within `tol`: turned or mirrored with them, the area inside them went
// the same way, which laying their boxes onto each other can't follow. `now_polys` holds each
// object's linework where it is, as the refill has just cut it.
std::optional<brivok_geom::Mat3> objects_motion(const brivok_doc::Drawing& old, const brivok_doc::Drawing& current,
                                                std::span<const Handle> objects,
                                                std::span<const std::vector<std::vector<Vec2>>> now_polys, double tt,
                                                double tol) {
    std::vector<Vec2> from;
    std::vector<Vec2> to;
    // The same with arcs run backwards, as a mirrored arc runs.
    std::vector<Vec2> reversed;
    // Linework only run the other way (a reversed polyline) stayed where it was: it gives a
    // mirror that would send the area to its mirror image.
    bool moved = false;
    if (now_polys.size() != objects.size()) return std::nullopt;
    for (std::size_t j = 0; j < objects.size(); ++j) {
        const Handle h = objects[j];
        const auto was = old.entity(h);
        const auto now = current.entity(h);
        if (!was || !now) return std::nullopt;
        const Type t = now->kind.type();
        // Cut to the box they lie in, or cut from the circle's angle 0 whichever way it turned.
        if (t == Type::XLine || t == Type::Ray || t == Type::Circle) continue;
        const auto a = object_polys(old, *was, tt, Bounds2{});
        const auto& b = now_polys[j];
        if (a.size() != b.size()) return std::nullopt;
        const bool runs = t == Type::Arc || t == Type::Ellipse;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::size_t n = a[i].size();
            if (b[i].size() != n) return std::nullopt;
            moved = moved || (a[i] != b[i] && !std::equal(a[i].begin(), a[i].end(), b[i].rbegin()));
            for (std::size_t k = 0; k < n; ++k) {
                from.push_back(a[i][k]);
                to.push_back(b[i][k]);
                reversed.push_back(runs ? b[i][n - 1 - k] : b[i][k]);
            }
        }
    }
    if (!moved) return std::nullopt;
    for (const std::vector<Vec2>* target : {&to, &reversed}) {
        if (target == &reversed && reversed == to) break;
        const auto m = brivok_geom::Mat3::through(from, *target);
        if (!m) continue;
        bool fits = true;
        for (std::size_t i = 0; i < from.size() && fits; ++i) fits = (m->apply(from[i]) - (*target)[i]).len() <= tol;
        if (fits) return m;
    }
    return std::nullopt;
}

}  // namespace

bool changed(const brivok_doc::Drawing& a, const brivok_doc::Drawing& b, Handle h) {
    const auto was = a.entity(h);
    if (!was) return false;
    const auto now = b.entity(h);
    if (!now) return true;
    if (was == now) return false;
    return !(was->kind == now->kind);
}

std::vector<Handle> follow(std::span<const Handle> sources, const brivok_doc::Drawing& drawing,
                           const brivok_doc::store::EntityStore& space) {
    std::vector<Handle> out;
    for (Handle h : sources) {
        if (out.size() >= kMaxSources) break;
        const auto e = space.contains(h) ? drawing.entity(h) : nullptr;
        if (e && e->kind.type() != Type::Hatch) out.push_back(h);
    }
    return out;
}

std::vector<Vec2> outline_of(std::span<const PolyVertex> vertices, double tolerance) {
    return brivok_geom::Polyline{std::vector<PolyVertex>(vertices.begin(), vertices.end()), true}.tessellate(tolerance);
}

double HatchLoops::pick() const {
    if (!pick_) pick_ = measure_();
    return *pick_;
}

const Bounds2& HatchLoops::box(std::size_t i) const {
    if (boxes_.empty()) {
        boxes_.reserve(loops.size());
        for (const HatchLoop& l : loops)
            boxes_.push_back(l.vertices.empty() ? Bounds2() : brivok_geom::Polyline{l.vertices, true}.bounds());
    }
    return boxes_[i];
}

HatchLoops::HatchLoops(std::span<const HatchLoop> l, std::function<double()> measure)
    : loops(l), measure_(std::move(measure)) {
    std::vector<Handle> named;
    for (const HatchLoop& loop : loops) {
        // Each loop counts once, however often it names the object.
        named.assign(loop.sources.begin(), loop.sources.end());
        std::ranges::sort(named);
        named.erase(std::unique(named.begin(), named.end()), named.end());
        for (Handle h : named) ++naming[h];
    }
}

Refill refill(const brivok_doc::Drawing& old, const brivok_doc::Drawing& current, const HatchLoop& loop,
              const brivok_doc::store::EntityStore& space, const HatchLoops* hatch) {
    std::vector<Handle> objects = follow(loop.sources, current, space);
    if (objects.empty()) return Erased{};
    if (objects.size() == 1) {
        if (auto closed = closed_loop(current.entity(objects.front())->kind)) return std::move(*closed);
    }
    // A block reference draws a hole as it draws the area around it, so its outline is the outer
    // boundary: an island it bounds is found, like an outer loop, around a point of the old one,
    // kept out of the holes it draws. An island of several objects is their figure's outline, as
    // without a block: around one point it would be only the face there.
    const bool by_block = std::ranges::any_of(
        objects, [&](Handle h) { return current.entity(h)->kind.type() == Type::Insert; });
    const bool around_point = loop.outer || (by_block && objects.size() == 1);
    // The pieces a block was exploded into each bound every loop it bounded.
    const bool shared = hatch != nullptr && std::ranges::any_of(objects, [&](Handle h) {
        const auto n = hatch->naming.find(h);
        return n != hatch->naming.end() && n->second > 1;
    });
    if (shared && objects.size() > 1) {
        // The closed one whose outline the loop was is the loop still.
        for (Handle h : objects) {
            const auto was = old.entity(h);
            const auto before = was ? closed_loop(was->kind) : std::nullopt;
            if (!before || !same_shape(*before, loop.vertices, hatch->pick() + closed_loop_chord(was->kind))) continue;
            if (auto after = closed_loop(current.entity(h)->kind)) return std::move(*after);
        }
        // Else the loop is what those that ran along it make.
        if (!by_block) {
            const Bounds2 box = boxes_of(old, objects).box;
            const double tol = 2.0 * hatch->pick() + gap_tolerance(current) +
                               std::max((box.width() + box.height()) * 1e-9, 1e-9);
            auto along = along_loop(old, current, objects, loop, box, tol);
            if (!along.empty()) objects = std::move(along);
        }
    }
    const ObjectBoxes now_boxes = boxes_of(current, objects);
    const Bounds2& nb = now_boxes.box;
    const Bounds2& reach = now_boxes.reach;
    if (reach.is_empty()) return Open{};
    // Construction lines and rays alone have only their base points to be placed by.
    const bool lines_only = nb.is_empty();
    const double size = lines_only ? 0.0 : nb.width() + nb.height();
    const double tt = pick_tolerance(nb);
    std::vector<std::vector<Vec2>> pieces;
    std::vector<std::vector<Round>> rounds;
    // Each object's linework as cut here, kept for the motion that carries an old area along:
    // the box cuts only construction lines and rays, which the motion passes over.
    const bool carries = around_point && &old != &current;
    std::vector<std::vector<std::vector<Vec2>>> now_polys;
    for (Handle h : objects) {
        const auto e = current.entity(h);
        const auto round = object_rounds(current, *e);
        auto polys = object_polys(current, *e, tt, reach);
        if (carries) now_polys.push_back(polys);
        for (auto& p : polys) {
            pieces.push_back(std::move(p));
            rounds.push_back(round);
        }
    }
    add_contacts(pieces, rounds, tt);
    const double gap = gap_tolerance(current);
    const double gt = std::max(size * 1e-9, 1e-9);
    std::optional<std::vector<Vec2>> polygon;
    // The old area carried to where the objects are now, when it has an inside.
    std::vector<Vec2> carried;
    std::optional<Vec2> at;
    if (around_point) {
        const ObjectBoxes old_boxes = boxes_of(old, objects);
        Bounds2 ob = lines_only ? old_boxes.reach : old_boxes.box;
        if (ob.is_empty()) ob = lines_only ? reach : nb;
        const Bounds2& to = lines_only ? reach : nb;
        const double ot = pick_tolerance(ob);
        const auto was = outline_of(loop.vertices, ot);
        std::vector<std::vector<Vec2>> holes;
        if (by_block && hatch != nullptr) {
            const Bounds2 wb = Bounds2::from_points(was);
            for (std::size_t i = 0; i < hatch->loops.size(); ++i) {
                const HatchLoop& other = hatch->loops[i];
                if (&other == &loop || other.vertices.empty()) continue;
                const Bounds2& box = hatch->box(i);
                if (box.is_empty() || box.max.x < wb.min.x || box.min.x > wb.max.x || box.max.y < wb.min.y ||
                    box.min.y > wb.max.y) {
                    continue;
                }
                auto ring = outline_of(other.vertices, ot);
                if (brivok_geom::region::loop_nesting(ring, was, wb) == brivok_geom::region::Nesting::Inside) {
                    holes.push_back(std::move(ring));
                }
            }
        }
        if (const auto q = brivok_geom::region::interior_point(was, holes)) {
            const auto motion =
                carries ? objects_motion(old, current, objects, now_polys, tt, std::max(tt, gt)) : std::nullopt;
            const auto carry = [&](Vec2 v) {
                if (motion) return motion->apply(v);
                return Vec2{map_axis(v.x, ob.min.x, ob.width(), to.min.x, to.width()),
                            map_axis(v.y, ob.min.y, ob.height(), to.min.y, to.height())};
            };
            at = carry(*q);
            // The loop a pick there gives, without the runs out along a line and back.
            polygon = brivok_geom::region::enclosing_face_gap(pieces, *at, gt, gap);
            if (!polygon) std::ranges::transform(was, std::back_inserter(carried), carry);
        }
    }
    if (!polygon) {
        polygon = brivok_geom::region::outline(pieces, gt, gap);
        // The figure's outline stands in for the area only where the two overlap: an area opened
        // to the outside would otherwise become another area its objects still close.
        if (polygon && at) {
            const auto inner = brivok_geom::region::interior_point(*polygon);
            if (!inside(*polygon, *at) && !(inner && inside(carried, *inner))) polygon.reset();
        }
    }
    if (!polygon) return Open{};
    return straight(*polygon);
}

namespace {

double perimeter(std::span<const Vec2> polygon) {
    double sum = 0.0;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) sum += (polygon[i] - polygon[j]).len();
    return sum;
}

}  // namespace

bool same_shape(std::span<const PolyVertex> a, std::span<const PolyVertex> b, double slack) {
    const auto oa = outline_of(a, loop_tolerance(a));
    const auto ob = outline_of(b, loop_tolerance(b));
    const Bounds2 ba = Bounds2::from_points(oa);
    const Bounds2 bb = Bounds2::from_points(ob);
    if (ba.is_empty() || bb.is_empty()) return false;
    const double m = ba.width() + ba.height() + 1.0;
    const double t = 1e-4 * m;
    if (!(slack >= 0.0) || !std::isfinite(slack)) slack = 0.0;
    // Chords cut at `slack` move an extreme point inward by at most that on each axis, and cut
    // off at most that times the length of the outline from its area.
    const double corner = t + 2.0 * slack;
    if (!((ba.min - bb.min).len() <= corner) || !((ba.max - bb.max).len() <= corner)) return false;
    const double cut = slack > 0.0 ? slack * std::max(perimeter(oa), perimeter(ob)) : 0.0;
    return std::abs(area(oa) - area(ob)) <= t * m + cut;
}

double loop_slack(const brivok_doc::Drawing& drawing, const HatchLoop& loop, double pick,
                  const brivok_doc::store::EntityStore& space) {
    const std::vector<Handle> objects = follow(loop.sources, drawing, space);
    if (objects.size() != 1) return pick;
    const auto e = drawing.entity(objects.front());
    return e ? pick + closed_loop_chord(e->kind) : pick;
}

void detach(ent::Hatch& hatch) {
    hatch.associative = false;
    for (auto& l : hatch.loops) l.sources.clear();
}

void refit(brivok_doc::Drawing& drawing, Handle handle) {
    const auto space = drawing.space_of(handle);
    const auto* store = space ? drawing.space(*space) : nullptr;
    const auto e = drawing.entity(handle);
    const auto* h = e ? e->kind.get_if<Type::Hatch>() : nullptr;
    if (store == nullptr || h == nullptr || !linked(*h)) return;
    ent::Hatch next = *h;
    const HatchLoops all(h->loops, [&] { return pick_tolerance(drawing.extents(*space)); });
    for (std::size_t i = 0; i < h->loops.size(); ++i) {
        if (h->loops[i].sources.empty()) continue;
        const Refill r = refill(drawing, drawing, h->loops[i], *store, &all);
        if (const auto* v = std::get_if<std::vector<PolyVertex>>(&r)) next.loops[i].vertices = *v;
    }
    if (next == *h) return;
    (void)drawing.modify_entity(handle,
                                [&](ent::Entity& x) { x.kind = ent::EntityKind::of<Type::Hatch>(std::move(next)); });
}

std::vector<std::string> update(const brivok_doc::Drawing& before, DrawingPtr& drawing) {
    const brivok_doc::Drawing& now = *drawing;
    std::vector<std::pair<Handle, ent::Hatch>> replaced;
    std::vector<std::string> lines;
    std::size_t new_hatches = 0;
    auto release = [&](Handle h, ent::Hatch hatch) {
        detach(hatch);
        replaced.emplace_back(h, std::move(hatch));
    };
    auto visit = [&](const brivok_doc::store::EntityStore& store, const brivok_doc::Space& space) {
        // The tolerance a pick point in this space cuts linework at, measured once and only when
        // a new hatch asks.
        std::optional<double> pick;
        // Whether the vertices its objects give are the loop's outline: exactly, as most give it,
        // else within the slack of a loop found around a pick point (the space measured then).
        auto gives = [&](std::span<const PolyVertex> vertices, const HatchLoop& l) {
            if (same_shape(vertices, l.vertices)) return true;
            if (!pick) pick = pick_tolerance(now.extents(space));
            return same_shape(vertices, l.vertices, loop_slack(now, l, *pick, store));
        };
        // The linked hatches found side by side, then each looked at in store order.
        const auto hatches = brivok_engine::filter_entities(store, [](const ent::Entity& e) {
            const auto* hp = e.kind.get_if<Type::Hatch>();
            return hp != nullptr && linked(*hp);
        });
        for (const auto& e : hatches) {
            const auto* hp = e->kind.get_if<Type::Hatch>();
            const ent::Hatch& h = *hp;
            // Built once for the hatch, and only when a loop is refilled.
            std::optional<HatchLoops> siblings;
            auto all = [&]() -> const HatchLoops* {
                if (!siblings) {
                    siblings.emplace(h.loops, [&] {
                        if (!pick) pick = pick_tolerance(now.extents(space));
                        return *pick;
                    });
                }
                return &*siblings;
            };
            const auto was_entity = before.entity(e->handle);
            const ent::Hatch* was = was_entity ? was_entity->kind.get_if<Type::Hatch>() : nullptr;
            bool touched = false;
            for (const auto& l : h.loops) {
                // Changed, or held by another space now; or, for a hatch that was there, made by
                // the command (the pieces an object was cut or joined into).
                touched = std::any_of(l.sources.begin(), l.sources.end(), [&](Handle s) {
                    if (changed(before, now, s)) return true;
                    if (!store.contains(s) && now.entity(s) != nullptr) return true;
                    return was != nullptr && was_entity != e && before.entity(s) == nullptr &&
                           now.entity(s) != nullptr;
                });
                if (touched) break;
            }
            if (!touched) {
                if (was_entity == e) continue;
                if (was != nullptr) {
                    if (!same_loops(*was, h)) release(e->handle, h);
                    continue;
                }
                if (++new_hatches > kMaxNewHatches) {
                    release(e->handle, h);
                    continue;
                }
                const bool fits = std::all_of(h.loops.begin(), h.loops.end(), [&](const HatchLoop& l) {
                    if (l.sources.empty()) return true;
                    const Refill r = refill(now, now, l, store, all());
                    const auto* v = std::get_if<std::vector<PolyVertex>>(&r);
                    return v != nullptr && gives(*v, l);
                });
                if (!fits) release(e->handle, h);
                continue;
            }
            const brivok_doc::Drawing& old = was != nullptr ? before : now;
            // Changed by the command along with its objects (moved, turned, scaled or mirrored
            // with them), the hatch's loops already stand where the objects went: the area is
            // found from them where they are. Carried over from the objects' old box instead, a
            // mirrored area landed on its mirror image, in a corner another object cuts off.
            const bool moved_along = was != nullptr && was_entity != e && !(*was == h);
            std::vector<HatchLoop> loops;
            std::string_view failed;
            for (const auto& l : h.loops) {
                if (l.sources.empty()) {
                    loops.push_back(l);
                    continue;
                }
                Refill r = moved_along ? refill(now, now, l, store, all()) : Refill{Open{}};
                if (!std::holds_alternative<std::vector<PolyVertex>>(r)) r = refill(old, now, l, store, all());
                if (const auto* v = std::get_if<std::vector<PolyVertex>>(&r)) {
                    loops.push_back(HatchLoop{*v, l.outer, follow(l.sources, now, store)});
                } else if (std::holds_alternative<Erased>(r) && !l.outer) {
                    continue;  // an erased island just goes
                } else {
                    failed = std::holds_alternative<Erased>(r) ? msg::kErased : msg::kOpen;
                    break;
                }
            }
            if (!failed.empty()) {
                lines.push_back(msg::detached(e->handle.hex(), failed));
                release(e->handle, h);
                continue;
            }
            // A hatch the command changed along with its objects (moved, turned or scaled with
            // them) keeps its loops as the command made them while they are the outline the
            // objects give: refilled, a loop would start elsewhere and lose its curves' exact form.
            // Only a hatch the command changed: one it wrote back as it was (STRETCH missing the
            // hatch's grip) stayed behind, by less than the shape test's slack when nudged.
            if (was != nullptr && was_entity != e && !(*was == h) && loops.size() == h.loops.size()) {
                auto as_made = [&](const HatchLoop& l, const HatchLoop& r) {
                    return l.sources.empty() || (r.sources == l.sources && gives(r.vertices, l));
                };
                if (std::equal(h.loops.begin(), h.loops.end(), loops.begin(), as_made)) continue;
            }
            // Nothing left to fill: released, the present loops kept.
            if (loops.empty()) {
                release(e->handle, h);
                continue;
            }
            ent::Hatch next = h;
            next.loops = std::move(loops);
            if (!(next == h)) replaced.emplace_back(e->handle, std::move(next));
        }
    };
    visit(now.model, brivok_doc::Space::model());
    for (const auto& layout : now.layouts) visit(layout.entities, brivok_doc::Space::paper(layout.name));
    if (replaced.empty()) return lines;
    brivok_doc::Drawing* d = brivok_doc::cow::make_mut(drawing);
    for (auto& [h, hatch] : replaced) {
        // A handle that vanished meanwhile is passed over.
        (void)d->modify_entity(h, [&](ent::Entity& x) { x.kind = ent::EntityKind::of<Type::Hatch>(std::move(hatch)); });
    }
    return lines;
}

}  // namespace brivok_engine::cmd::hatch::assoc

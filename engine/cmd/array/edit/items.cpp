// Finding an array, placing its items and picking the item under a point.
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "engine/cmd/array/edit/edit.hpp"
#include "engine/cmd/array/edit/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::array::edit {

namespace ent = brivok_doc::entity;
using brivok_geom::Bounds2;
using brivok_geom::Mat3;
using brivok_geom::Vec2;

// Reads through `block`, so it needs a Found whose block is set. array_of keeps that rule by
// refusing an array without one.
brivok_geom::Mat3 Found::transform() const { return ref.transform(block->base.xy()); }

// Example: an item elevation of 5, a reference at z 10 with z scale 2 and a block base z of 3 give
// 5 + 10 - 2 * 3 = 9.
double Found::height(Triple item) const {
    const auto it = params.item(item[0], item[1], item[2]);
    return (it ? it->elevation : 0.0) + ref.insert.z - ref.scale.z * block->base.z;
}

std::expected<Found, EngineError> array_of(const brivok_doc::Drawing& drawing, Handle h) {
    const auto e = drawing.entity(h);
    if (!e) return std::unexpected(kit::message(msg::kNoSuchObject));
    const auto* ref = e->kind.get_if<ent::EntityKind::Type::Insert>();
    auto params = drawing.array_params(*e);
    if (ref == nullptr || !params) return std::unexpected(kit::message(msg::kNotArray));
    auto block = drawing.block(ref->block);
    if (!block) return std::unexpected(kit::message(msg::kNoArrayBlock));
    // The reference record is copied because `ref` points into the entity held by `e`, which this
    // function lets go on return.
    return Found{h, *ref, std::move(*params), std::move(block)};
}

std::expected<Mat3, EngineError> item_place(const brivok_doc::ArrayParams& params, Triple item) {
    const auto it = params.item(item[0], item[1], item[2]);
    if (!it) return std::unexpected(kit::message(msg::kNoSuchItem));
    // The order matters: for a quarter turn and position (10, 0), the point (1, 0) turns to (0, 1)
    // and lands at (10, 1). Offsetting first would swing the position round the origin too and
    // give (0, 11).
    return Mat3::rotate_about({0.0, 0.0}, it->rotation).then(Mat3::translation(it->position));
}

namespace {

// The box of the corners mapped by the matrix, corners that leave the doubles left out.
Bounds2 mapped_box(const Bounds2& local, const Mat3& m) {
    Bounds2 out;
    // Two opposite corners are not enough under rotation: the unit square turned by 45 degrees has
    // both on one vertical line, which would give a box of no width.
    for (const Vec2 c : {local.min, Vec2{local.max.x, local.min.y}, local.max, Vec2{local.min.x, local.max.y}}) {
        const Vec2 p = m.apply(c);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        out = out.union_with(Bounds2{p, p});
    }
    return out;
}

}  // namespace

std::optional<Triple> item_at(const Session& session, Handle array, Vec2 point, double tolerance) {
    auto drawing = session.doc();
    if (!drawing) return std::nullopt;
    const brivok_doc::Drawing& d = **drawing;
    auto found = array_of(d, array);
    if (!found || found->params.item_count() > session.settings().maxarray) return std::nullopt;
    const Mat3 outer = found->transform();

    struct Measured {
        Vec2 base;
        Bounds2 local;
    };
    // Every item of a large array repeats the same few blocks: each is measured once.
    std::unordered_map<std::string_view, Measured> measured;
    brivok_doc::extents::BlockCache cache;
    // Set when an item's block can't be found. It overrides `best` after the visit, so a match
    // found earlier is dropped too.
    bool missing = false;
    std::optional<Triple> best;
    double best_distance = 0.0;
    found->params.visit_items([&](const brivok_doc::ArrayItem& item, const std::string& name) {
        auto at = measured.find(name);
        if (at == measured.end()) {
            const auto block = d.block(name);
            if (!block) {
                missing = true;
                return false;
            }
            // The box stays in the block's own coordinates. The base is kept beside it and taken
            // off in the matrix below, so one measurement serves items at different places and
            // angles.
            Measured m{block->base.xy(), {}};
            for (const auto& e : block->entities) m.local = m.local.union_with(brivok_doc::extents::bounds_in(d, e->kind, 1, cache));
            at = measured.emplace(name, m).first;
        }
        // A block without extents can't be picked, but it doesn't stop the search among the other
        // items.
        if (at->second.local.is_empty()) return true;
        const Mat3 w = Mat3::translation(-at->second.base)
                           .then(Mat3::rotate_about({0.0, 0.0}, item.rotation))
                           .then(Mat3::translation(item.position))
                           .then(outer);
        // The box is square to the drawing's axes, so for a turned item it also covers points
        // beside the objects themselves.
        const Bounds2 box = mapped_box(at->second.local, w);
        if (box.is_empty()) return true;
        if (point.x < box.min.x - tolerance || point.x > box.max.x + tolerance || point.y < box.min.y - tolerance ||
            point.y > box.max.y + tolerance) {
            return true;
        }
        const double dist = (point - box.center()).len();
        // Of boxes with centres equally far away, the item visited first stays. The small margin
        // keeps rounding noise from changing that choice.
        if (!best || dist < best_distance - 1e-12) {
            best = Triple{item.i, item.j, item.level};
            best_distance = dist;
        }
        return true;
    });
    if (missing) return std::nullopt;
    return best;
}

Vec2 centroid(const brivok_doc::Drawing& drawing, std::span<const Handle> handles) {
    Bounds2 box;
    for (Handle h : handles) {
        // Handles the drawing doesn't have are skipped and add nothing to the box.
        if (auto e = drawing.entity(h)) box = box.union_with(brivok_doc::extents::entity_bounds(drawing, *e, 0));
    }
    const Vec2 c = box.center();
    return std::isfinite(c.x) && std::isfinite(c.y) ? c : Vec2{0.0, 0.0};
}

}  // namespace brivok_engine::cmd::array::edit

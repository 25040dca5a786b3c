// Splitting a hatch into its separate areas: loops grouped by how deeply other loops enclose
// them, each group written back as a hatch of its own.
#include <algorithm>
#include <cmath>
#include <unordered_map>


#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/hatch/assoc/assoc.hpp"
#include "engine/cmd/hatch/edit/edit.hpp"
#include "engine/cmd/hatch/hatch.hpp"
#include "engine/cmd/hatch/msg.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"
#include "geom/bounds.hpp"
#include "geom/region.hpp"

namespace brivok_engine::cmd::hatch::edit {

namespace ent = brivok_doc::entity;
using brivok_geom::Bounds2;
using Type = ent::EntityKind::Type;

std::vector<Vec2> outline(const HatchLoop& loop) {
    return assoc::outline_of(loop.vertices, loop_tolerance(loop.vertices));
}

std::vector<std::vector<HatchLoop>> areas(std::span<const HatchLoop> loops) {
    const std::size_t n = loops.size();
    std::vector<std::vector<Vec2>> outlines;
    std::vector<Bounds2> boxes;
    outlines.reserve(n);
    boxes.reserve(n);
    for (const auto& l : loops) {
        outlines.push_back(outline(l));
        boxes.push_back(Bounds2::from_points(outlines.back()));
    }
    // Containers of each loop, in ascending index order: the outlines that enclose it.
    std::vector<std::vector<std::size_t>> containers(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (outlines[i].empty()) continue;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i) continue;
            if (brivok_geom::region::loop_inside(outlines[i], i, outlines[j], j, boxes[j])) containers[i].push_back(j);
        }
    }
    auto even = [&](std::size_t i) { return containers[i].size() % 2 == 0; };

    std::vector<std::vector<HatchLoop>> pieces;
    std::unordered_map<std::size_t, std::size_t> piece_of;  // first loop -> piece
    auto start = [&](std::size_t i) {
        piece_of.emplace(i, pieces.size());
        HatchLoop l = loops[i];
        l.outer = true;
        pieces.push_back({std::move(l)});
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (even(i)) start(i);
    }
    std::vector<double> areas_of(n, -1.0);
    auto area_of = [&](std::size_t j) {
        if (areas_of[j] < 0) areas_of[j] = area(outlines[j]);
        return areas_of[j];
    };
    // Smallest first; an area that is no number sorts after every number.
    auto smaller = [&](std::size_t a, std::size_t b) {
        const double x = area_of(a), y = area_of(b);
        if (std::isnan(x)) return false;
        if (std::isnan(y)) return true;
        return x < y;
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (even(i)) continue;
        std::vector<std::size_t> sorted = containers[i];
        std::stable_sort(sorted.begin(), sorted.end(), smaller);
        // The smallest container at even depth: the smallest one itself unless it is a hole
        // too (crossing or doubly nested holes), so that no loop is left out of every piece.
        const auto owner = std::find_if(sorted.begin(), sorted.end(), even);
        if (owner == sorted.end()) {
            start(i);
            continue;
        }
        HatchLoop l = loops[i];
        l.outer = false;
        pieces[piece_of.at(*owner)].push_back(std::move(l));
    }
    return pieces;
}

std::expected<std::vector<Handle>, EngineError> separate(Session& session, Handle handle) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& d = **doc;
    const auto e = d.entity(handle);
    const auto* hatch = e ? e->kind.get_if<Type::Hatch>() : nullptr;
    if (hatch == nullptr) return std::vector<Handle>{};
    if (hatch->loops.size() > kMaxSeparateLoops) {
        return std::unexpected(bad("hatchedit", msg::too_many_loops(kMaxSeparateLoops)));
    }
    const auto space = d.space_of(handle);
    auto pieces = areas(hatch->loops);
    if (pieces.size() < 2 || !space) return std::vector<Handle>{};
    const ent::Common common = e->common;
    const ent::Hatch record = *hatch;

    auto w = session.doc_mut();
    if (!w) return std::unexpected(w.error());
    brivok_doc::Drawing& out = **w;
    std::vector<Handle> made;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        ent::Hatch piece = record;
        piece.associative = record.associative && std::all_of(pieces[i].begin(), pieces[i].end(),
                                                              [](const HatchLoop& l) { return !l.sources.empty(); });
        piece.loops = std::move(pieces[i]);
        // A piece of an existing hatch keeps its layer name as it is.
        auto h = out.add_as_is(*space, common, ent::EntityKind::of<Type::Hatch>(std::move(piece)));
        if (!h) return std::unexpected(EngineError::from(h.error()));
        if (auto* store = out.space_mut(*space)) store->send_to_back(*h);
        made.push_back(*h);
    }
    auto first = std::move(pieces.front());
    auto kept = out.modify_entity(handle, [&](ent::Entity& x) {
        if (auto* h = x.kind.get_if<Type::Hatch>()) h->loops = std::move(first);
    });
    if (!kept) return std::unexpected(EngineError::from(kept.error()));
    return made;
}

}  // namespace brivok_engine::cmd::hatch::edit

// PEDIT's Join: lines, arcs and open polylines grown onto the ends of an open polyline.
#include <algorithm>
#include <list>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/cmd/modify/pedit/msg.hpp"
#include "engine/cmd/modify/pedit/pedit.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify2 {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::Segment;
using Type = ent::EntityKind::Type;

struct Candidate {
    Handle handle;
    curves::Chain chain;
};

}  // namespace

std::expected<std::size_t, EngineError> pedit_join(Session& session, Handle target, std::span<const Handle> others,
                                                   double fuzz) {
    auto found = curves::entity(session, target);
    if (!found) return std::unexpected(found.error());
    auto poly = as_lwpoly(found->kind);
    if (!poly) return std::unexpected(other(pedit_msg::kSelectPolyline));
    if (poly->closed) return std::unexpected(other(pedit_msg::kClosedTarget));
    const double tol = std::max(fuzz, 1e-6);

    std::list<Candidate> candidates;
    for (Handle h : others) {
        if (h == target) continue;
        auto e = curves::entity(session, h);
        // Objects the user locked are neither absorbed nor erased.
        if (!e || curves::is_locked(session, h)) continue;
        const Type t = e->kind.type();
        const auto* p = e->kind.get_if<Type::LwPolyline>();
        if (t != Type::Line && t != Type::Arc && !(p != nullptr && !p->closed)) continue;
        auto chain = curves::Chain::of(e->kind);
        if (!chain) continue;
        candidates.push_back({h, std::move(*chain)});
    }

    std::vector<Segment> main;
    if (auto chain = curves::Chain::of(*poly)) main = std::move(chain->segments);
    std::vector<Handle> joined;
    const auto near = [tol](Vec2 a, Vec2 b) { return a.dist(b) <= tol; };
    while (!main.empty()) {
        const Vec2 start = main.front().start();
        const Vec2 end = main.back().end();
        auto it = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) {
            if (c.chain.segments.empty()) return false;
            const Vec2 cs = c.chain.segments.front().start();
            const Vec2 ce = c.chain.segments.back().end();
            return near(cs, end) || near(ce, end) || near(cs, start) || near(ce, start);
        });
        if (it == candidates.end()) break;
        const curves::Chain& c = it->chain;
        const Vec2 cs = c.segments.front().start();
        const Vec2 ce = c.segments.back().end();
        if (near(cs, end)) {
            main.insert(main.end(), c.segments.begin(), c.segments.end());
        } else if (near(ce, end)) {
            const auto piece = c.reversed().segments;
            main.insert(main.end(), piece.begin(), piece.end());
        } else if (near(ce, start)) {
            main.insert(main.begin(), c.segments.begin(), c.segments.end());
        } else {
            const auto piece = c.reversed().segments;
            main.insert(main.begin(), piece.begin(), piece.end());
        }
        joined.push_back(it->handle);
        candidates.erase(it);
    }
    if (joined.empty()) return 0;

    curves::Chain chain;
    chain.closed = main.size() > 1 && near(main.front().start(), main.back().end());
    chain.segments = std::move(main);
    LwPolyline out;
    // Each junction takes the later segment's start point, so a gap within the tolerance is
    // closed by the earlier segment.
    out.vertices = chain.vertices();
    out.closed = chain.closed;
    out.const_width = poly->const_width;
    out.elevation = poly->elevation;
    out.plinegen = poly->plinegen;
    if (auto w = set_kind(session, target, std::move(out)); !w) return std::unexpected(w.error());
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    for (Handle h : joined) (void)(*drawing)->remove_entity(h);
    return joined.size();
}

}  // namespace brivok_engine::cmd::modify2

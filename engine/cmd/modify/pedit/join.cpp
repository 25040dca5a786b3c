// PEDIT's Join: lines, arcs and open polylines grown onto the ends of an open polyline.
#include <algorithm>
#include <list>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/assoc/copies.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/plane.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/cmd/modify/trim.hpp"
#include "engine/cmd/modify/pedit/msg.hpp"
#include "engine/cmd/modify/pedit/pedit.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify2 {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::Segment;
using Type = ent::EntityKind::Type;

using modify::HeldEnds;
using modify::Widths;

// A run of pieces with the widths of each, as a polyline's vertices give them (0 for a line or an
// arc).
struct Run {
    std::vector<Segment> pieces;
    std::vector<Widths> widths;
    // Per piece: drawn at widths of its own (a polyline taken in), not at the target's.
    std::vector<bool> own;
    // Per piece: the ends and bulge its object stores (none for an arc's).
    std::vector<std::optional<HeldEnds>> held;

    static std::optional<Run> of(const ent::EntityKind& kind) {
        if (const auto* p = kind.get_if<Type::LwPolyline>()) {
            modify::WidePieces w = modify::wide_pieces(*p);
            const std::size_t n = w.pieces.size();
            return Run{std::move(w.pieces), std::move(w.widths), std::vector<bool>(n),
                       std::vector<std::optional<HeldEnds>>(w.held.begin(), w.held.end())};
        }
        auto chain = curves::Chain::of(kind);
        if (!chain) return std::nullopt;
        const std::size_t n = chain->segments.size();
        std::vector<std::optional<HeldEnds>> held(n);
        if (const auto* l = kind.get_if<Type::Line>(); l != nullptr && n == 1) held[0] = HeldEnds{l->a.xy(), l->b.xy(), 0.0};
        return Run{std::move(chain->segments), std::vector<Widths>(n), std::vector<bool>(n), std::move(held)};
    }
    // Travelled the other way: each piece and its widths turned round.
    Run reversed() const {
        Run r;
        for (std::size_t i = pieces.size(); i-- > 0;) {
            r.pieces.push_back(pieces[i].reversed());
            r.widths.push_back({widths[i].end, widths[i].start});
            r.own.push_back(own[i]);
            const std::optional<HeldEnds>& h = held[i];
            r.held.push_back(h ? std::optional{HeldEnds{h->end, h->start, -h->bulge}} : std::nullopt);
        }
        return r;
    }
};

struct Candidate {
    Handle handle;
    Run run;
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

    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    std::vector<Handle> listed{target};
    listed.insert(listed.end(), others.begin(), others.end());
    listed = modify::internal::in_first_space(**current, listed);
    current->reset();

    std::list<Candidate> candidates;
    for (Handle h : listed) {
        if (h == target) continue;
        auto e = curves::entity(session, h);
        // Objects the user locked are neither absorbed nor erased.
        if (!e || curves::is_locked(session, h)) continue;
        const Type t = e->kind.type();
        const auto* p = e->kind.get_if<Type::LwPolyline>();
        if (t != Type::Line && t != Type::Arc && !(p != nullptr && !p->closed)) continue;
        // Only what lies level at the polyline's height: the rest would be flattened onto it.
        const auto z = curves::level_height(e->kind);
        if (!z || !curves::same_height(poly->elevation, *z)) continue;
        auto run = Run::of(e->kind);
        if (!run) continue;
        // A polyline taken in is drawn at its constant width: its pieces keep that width as
        // their own, where the joined polyline's constant width (the target's) does not cover it.
        if (p != nullptr && p->const_width > 0.0) {
            for (Widths& w : run->widths) w = {p->const_width, p->const_width};
        }
        if (p != nullptr) run->own.assign(run->own.size(), true);
        candidates.push_back({h, std::move(*run)});
    }

    Run grown = Run::of(*poly).value_or(Run{});
    std::vector<Segment>& main = grown.pieces;
    std::vector<Widths>& widths = grown.widths;
    std::vector<bool>& own = grown.own;
    std::vector<std::optional<HeldEnds>>& held = grown.held;
    std::vector<Handle> joined;
    const auto near = [tol](Vec2 a, Vec2 b) { return a.dist(b) <= tol; };
    while (!main.empty()) {
        const Vec2 start = main.front().start();
        const Vec2 end = main.back().end();
        auto it = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) {
            if (c.run.pieces.empty()) return false;
            const Vec2 cs = c.run.pieces.front().start();
            const Vec2 ce = c.run.pieces.back().end();
            return near(cs, end) || near(ce, end) || near(cs, start) || near(ce, start);
        });
        if (it == candidates.end()) break;
        const Run& c = it->run;
        const Vec2 cs = c.pieces.front().start();
        const Vec2 ce = c.pieces.back().end();
        const bool at_end = near(cs, end) || near(ce, end);
        const bool turned = at_end ? !near(cs, end) : !near(ce, start);
        const Run piece = turned ? c.reversed() : c;
        const auto where = at_end ? main.size() : 0;
        main.insert(main.begin() + static_cast<std::ptrdiff_t>(where), piece.pieces.begin(), piece.pieces.end());
        widths.insert(widths.begin() + static_cast<std::ptrdiff_t>(where), piece.widths.begin(), piece.widths.end());
        own.insert(own.begin() + static_cast<std::ptrdiff_t>(where), piece.own.begin(), piece.own.end());
        held.insert(held.begin() + static_cast<std::ptrdiff_t>(where), piece.held.begin(), piece.held.end());
        joined.push_back(it->handle);
        candidates.erase(it);
    }
    if (joined.empty()) return 0;

    const bool closed = main.size() > 1 && near(main.front().start(), main.back().end());
    LwPolyline out;
    out.const_width = poly->const_width;
    // The target's constant width is drawn over every vertex's own: a polyline taken in that is
    // drawn at other widths keeps them as its own, and the rest takes the constant width as theirs.
    const Widths constant{out.const_width, out.const_width};
    const auto drawn_alike = [&](std::size_t i) {
        return !own[i] || (widths[i].start == constant.start && widths[i].end == constant.end);
    };
    bool alike = true;
    for (std::size_t i = 0; i < widths.size(); ++i) alike = alike && drawn_alike(i);
    if (out.const_width > 0.0 && !alike) {
        for (std::size_t i = 0; i < widths.size(); ++i) {
            if (!own[i]) widths[i] = constant;
        }
        out.const_width = 0.0;
    }
    // Each junction takes the later segment's start point, so a gap within the tolerance is
    // closed by the earlier segment. The points and bulges the objects hold stay exact: found
    // again from an arc's centre and angles they come back a rounding off.
    out.vertices = modify::held_vertices(main, held, closed);
    for (std::size_t i = 0; i < widths.size() && i < out.vertices.size(); ++i) {
        out.vertices[i].start_width = widths[i].start;
        out.vertices[i].end_width = widths[i].end;
    }
    out.closed = closed;
    out.elevation = poly->elevation;
    out.plinegen = poly->plinegen;
    if (auto w = set_kind(session, target, std::move(out)); !w) return std::unexpected(w.error());
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    // Dimensions on the objects absorbed follow their points onto the polyline.
    std::vector<assoc::Replaced> replaced;
    for (Handle h : joined) {
        if (auto e = (*drawing)->remove_entity(h)) replaced.push_back({std::move(e), {target}});
    }
    assoc::follow_pieces(**drawing, replaced);
    return joined.size();
}

}  // namespace brivok_engine::cmd::modify2

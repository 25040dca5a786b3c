#include "engine/cmd/modify/join.hpp"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/assoc/copies.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/plane.hpp"
#include "engine/cmd/modify/curve_edits.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/cmd/modify/select_then.hpp"
#include "engine/cmd/modify/trim.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::Segment;
using Type = ent::EntityKind::Type;

// Ends closer than this meet.
constexpr double kMeet = 1e-6;

// The pieces a line, an arc or an open 2D polyline gives to the polyline way, with their widths;
// none for the rest.
WidePieces pieces_of(const ent::EntityKind& kind) {
    switch (kind.type()) {
        case Type::Line: {
            const auto& l = *kind.get_if<Type::Line>();
            return {{Segment::line(l.a.xy(), l.b.xy())}, {Widths{}}, {HeldEnds{l.a.xy(), l.b.xy(), 0.0}}};
        }
        case Type::Arc: {
            // As a chain gives it: an arc whose ends meet comes as two halves.
            auto chain = curves::Chain::of(kind);
            if (!chain) return {};
            const std::size_t n = chain->segments.size();
            return {std::move(chain->segments), std::vector<Widths>(n), {}};
        }
        case Type::LwPolyline: {
            const auto& p = *kind.get_if<Type::LwPolyline>();
            if (p.closed) return {};
            return wide_pieces(p);
        }
        default: return {};
    }
}

}  // namespace

std::expected<Handle, EngineError> join(Session& session, std::span<const Handle> handles) {
    std::vector<Handle> given;
    if (auto d = session.doc()) given = internal::in_first_space(**d, unique_handles(handles));
    auto curve = modify2::curve_edits::join_curves(session, given);
    if (!curve) return std::unexpected(curve.error());
    if (*curve) return **curve;

    auto access = internal::DrawingAccess::of(session);
    if (!access) return std::unexpected(access.error());
    const brivok_doc::Drawing& drawing = access->read();
    internal::LockTest locks;
    std::vector<Segment> pieces;
    std::vector<Widths> widths;  // of each piece
    std::vector<std::optional<HeldEnds>> held;  // of each piece whose object stores its ends
    std::vector<double> constant;  // the constant width of the polyline each piece comes from
    std::vector<Handle> source;  // of each piece
    std::unordered_map<Handle, std::size_t> piece_count;
    bool locked = false;
    // A polyline lies in one plane: objects at another height than the first (or sloped) stay
    // as they are rather than being flattened onto it.
    std::optional<std::optional<double>> plane;
    for (Handle h : given) {
        const auto e = drawing.entity(h);
        if (!e) continue;
        WidePieces some = pieces_of(e->kind);
        if (some.pieces.empty()) continue;
        const std::optional<double> level = curves::level_height(e->kind);
        if (!plane) plane = level;
        if (!*plane || !level || !curves::same_height(**plane, *level)) continue;
        locked = locked || locks.locked(drawing, e->common.layer);
        const auto* poly = e->kind.get_if<Type::LwPolyline>();
        for (std::size_t i = 0; i < some.pieces.size(); ++i) {
            pieces.push_back(some.pieces[i]);
            widths.push_back(some.widths[i]);
            held.push_back(i < some.held.size() ? std::optional{some.held[i]} : std::nullopt);
            constant.push_back(poly != nullptr ? poly->const_width : 0.0);
            source.push_back(h);
            ++piece_count[h];
        }
    }
    // Like the curve way, the polyline way leaves locked objects as they are.
    if (locked) return std::unexpected(modify2::other(msg::kObjectLocked));
    // The pieces of one object alone join nothing: a polyline would only come back under a new handle.
    if (piece_count.size() < 2) return std::unexpected(modify2::other(msg::kJoinTwoObjects));

    std::vector<internal::Ends> ends;
    ends.reserve(pieces.size());
    for (const Segment& s : pieces) ends.push_back({s.start(), s.end()});
    const std::vector<internal::Link> links = internal::grow_chain(ends, kMeet);
    if (links.size() < 2) return std::unexpected(modify2::other(msg::kNotConnected));
    std::unordered_map<Handle, std::size_t> used;
    for (const internal::Link& l : links) ++used[source[l.piece]];
    if (used.size() < 2) return std::unexpected(modify2::other(msg::kNotConnected));
    for (const auto& [h, n] : used) {
        if (n != piece_count[h]) return std::unexpected(modify2::other(msg::kPartOfPolyline));
    }

    std::vector<Segment> chain;
    std::vector<std::optional<HeldEnds>> chain_held;
    chain.reserve(links.size());
    chain_held.reserve(links.size());
    for (const internal::Link& l : links) {
        chain.push_back(l.reversed ? pieces[l.piece].reversed() : pieces[l.piece]);
        std::optional<HeldEnds> h = held[l.piece];
        if (h && l.reversed) h = HeldEnds{h->end, h->start, -h->bulge};
        chain_held.push_back(h);
    }
    ent::LwPolyline polyline;
    polyline.closed = chain.front().start().dist(chain.back().end()) <= kMeet;
    // The points and bulges the objects hold stay as they are: found again from an arc's centre
    // and angles they come back a rounding off.
    polyline.vertices = held_vertices(chain, chain_held, polyline.closed);
    // One constant width shared by every piece stays the polyline's; otherwise each piece drawn
    // at its object's constant width takes it as its own widths, so that neither a wide piece
    // loses its width nor a thin one gains another's.
    const double shared = constant[links.front().piece];
    const bool one_width =
        std::ranges::all_of(links, [&](const internal::Link& l) { return constant[l.piece] == shared; });
    // Each piece keeps its widths, turned round with a piece joined the other way.
    for (std::size_t i = 0; i < links.size() && i < polyline.vertices.size(); ++i) {
        Widths w = widths[links[i].piece];
        if (const double c = constant[links[i].piece]; !one_width && c > 0.0) w = {c, c};
        polyline.vertices[i].start_width = links[i].reversed ? w.end : w.start;
        polyline.vertices[i].end_width = links[i].reversed ? w.start : w.end;
    }

    // The first object joined lends its properties, its height and its space (the chain grows
    // from its first piece, so it is always part of the result).
    const Handle first = source.front();
    const auto donor = drawing.entity(first);
    const brivok_doc::Space space = *drawing.space_of(first);
    brivok_doc::Drawing& out = access->write();
    ent::EntityKind joined_kind = curves::on_plane_of(donor->kind, std::move(polyline));
    if (auto* p = joined_kind.get_if<Type::LwPolyline>()) p->const_width = one_width ? shared : 0.0;
    auto made = out.add_as_is(space, donor->common, std::move(joined_kind));
    if (!made) return std::unexpected(EngineError::from(made.error()));
    // Drawn and grouped where the first object was; the others go.
    out.replace_by_heirs(first, {&*made, 1});
    std::vector<brivok_doc::store::EntityPtr> joined;
    for (Handle h : given) {
        if (used.contains(h)) joined.push_back(h == first ? donor : out.remove_entity(h));
    }
    const std::pair<Handle, Handle> heir{first, *made};
    out.carry_kept({&heir, 1});
    // Dimensions on the objects joined follow their points onto the polyline.
    std::vector<assoc::Replaced> replaced;
    for (const auto& e : joined) {
        if (e) replaced.push_back({e, {*made}});
    }
    assoc::follow_pieces(out, replaced);
    session.set_selection({});
    return *made;
}

namespace {

constexpr kit::Param kJoinParams[] = {kit::handles()};

// {handles?} (default: the selection) -> {"handle": the joined object}.
std::expected<kit::Answer, EngineError> run_join(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    auto joined = join(session, *targets);
    if (!joined) return std::unexpected(joined.error());
    return kit::Answer::added(*joined);
}

MachineResult join_machine(Session&) { return std::make_unique<SelectThen>(ModifyOp::Join); }

}  // namespace

const kit::Register join_commands{
    kit::Command("join", "Join", kRowDefaults)
        .menu({"Modify", "Join"})
        .aliases({"j"})
        .params("{handles?}")
        .schema(kJoinParams)
        .machine(&join_machine)
        .run(&run_join),
};

}  // namespace brivok_engine::cmd::modify

// PEDIT's vertex editing: move, insert, straighten, break, width and regen of one vertex or a
// stretch between two.
#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/store.hpp"
#include "engine/assoc/copies.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/cmd/modify/pedit/msg.hpp"
#include "engine/cmd/modify/pedit/pedit.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify2::pedit_vertex {

namespace {

// A piece of a broken polyline: open, ending straight and without width.
LwPolyline piece_of(const LwPolyline& poly, std::vector<PolyVertex> vertices) {
    // The polyline's constant width, elevation and plinegen setting go to the piece; the rest
    // keeps the defaults of a new LwPolyline.
    LwPolyline out;
    // A vertex's bulge and widths describe the segment that leaves it, and after the cut none
    // leaves the last one. back() needs a vertex to be there: break_poly passes at least two.
    vertices.back().bulge = 0;
    vertices.back().start_width = vertices.back().end_width = 0;
    out.vertices = std::move(vertices);
    out.const_width = poly.const_width;
    out.elevation = poly.elevation;
    out.plinegen = poly.plinegen;
    return out;
}

// The pieces added after `pieces[0]` (the polyline, which keeps its handle) stand where it
// stands: next to it in its space's draw order and in every group that holds it, as the pieces of
// BREAK and TRIM do.
void keep_pieces_in_place(brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                          std::span<const Handle> pieces) {
    // A lone piece is the polyline itself, already in its place.
    if (pieces.size() < 2) return;
    if (brivok_doc::store::EntityStore* store = drawing.space_mut(space)) {
        // Each piece goes next to the one before it, not next to the first, so that the run keeps
        // the order of the list.
        for (std::size_t i = 1; i < pieces.size(); ++i) (void)store->move_next_to(pieces[i], pieces[i - 1], true);
    }
    // Members are looked up through a const view; the group is opened for writing only when it
    // holds the polyline.
    for (std::size_t g = 0; g < drawing.groups.size(); ++g) {
        const auto& members = std::as_const(drawing.groups)[g].members;
        const auto at = std::find(members.begin(), members.end(), pieces.front());
        if (at == members.end()) continue;
        // With the members A, P, B and the pieces P, Q, R the group becomes A, P, Q, R, B.
        std::vector<Handle> next(members.begin(), at + 1);
        next.insert(next.end(), pieces.begin() + 1, pieces.end());
        next.insert(next.end(), at + 1, members.end());
        drawing.groups[g].members = std::move(next);
    }
}

}  // namespace

// Drops the vertices strictly between the two and clears the bulge of the segment now joining
// them; the order of a and b doesn't matter. With 4 and 1, vertices 2 and 3 go and vertex 1 runs
// straight to the old 4. With a equal to b only the segment leaving that vertex is made straight.
// The stretch runs by index, so on a closed polyline it doesn't pass through the closing segment.
std::expected<void, EngineError> straighten(LwPolyline& poly, std::size_t a, std::size_t b) {
    const std::size_t n = poly.vertices.size();
    // Both indices are checked before anything changes, so a refusal leaves the polyline as it
    // was.
    if (a >= n || b >= n) return std::unexpected(bad(kPeditId, pedit_msg::kVertexRange));
    const std::size_t lo = std::min(a, b);
    const std::size_t hi = std::max(a, b);
    if (hi > lo + 1) {
        // The end of an erase range is exclusive: vertex hi stays.
        poly.vertices.erase(poly.vertices.begin() + static_cast<std::ptrdiff_t>(lo + 1),
                            poly.vertices.begin() + static_cast<std::ptrdiff_t>(hi));
    }
    poly.vertices[lo].bulge = 0;
    return {};
}

// Takes out the stretch from lo to hi and writes what is left to the drawing. The returned list
// starts with the polyline's own handle, followed by those of the new pieces. The refusals for a
// lock, a bad index or an empty result all come before the first edit.
std::expected<std::vector<Handle>, EngineError> break_poly(Session& session, Handle handle, const LwPolyline& poly,
                                                           std::size_t a, std::size_t b) {
    if (curves::is_locked(session, handle)) return std::unexpected(other(kit::msg::kLockedLayer));
    const std::size_t n = poly.vertices.size();
    if (a >= n || b >= n) return std::unexpected(bad(kPeditId, pedit_msg::kVertexRange));
    const std::size_t lo = std::min(a, b);
    const std::size_t hi = std::max(a, b);
    const auto& v = poly.vertices;
    std::vector<std::vector<PolyVertex>> pieces;
    if (poly.closed) {
        // A closed polyline stays in one piece, running from hi over the closing segment to lo. Of
        // five vertices broken at 1 and 3, the piece is 3, 4, 0, 1. Broken at the single vertex 2
        // it is 2, 3, 4, 0, 1, 2: opened there, with both ends on the same point.
        std::vector<PolyVertex> one(v.begin() + static_cast<std::ptrdiff_t>(hi), v.end());
        one.insert(one.end(), v.begin(), v.begin() + static_cast<std::ptrdiff_t>(lo + 1));
        pieces.push_back(std::move(one));
    } else {
        // Splitting an open polyline at its first or last vertex would separate nothing.
        if (lo == hi && (lo == 0 || lo == n - 1)) return std::unexpected(other(pedit_msg::kBreakAtEnd));
        // A side is kept only if it has a segment, that is two vertices. Of five vertices, 1 to 4
        // leaves just 0, 1, and 0 to 4 leaves nothing and is refused. When lo equals hi both sides
        // hold that vertex, so they still touch.
        if (lo >= 1) pieces.emplace_back(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(lo + 1));
        if (n - hi >= 2) pieces.emplace_back(v.begin() + static_cast<std::ptrdiff_t>(hi), v.end());
        if (pieces.empty()) return std::unexpected(other(pedit_msg::kBreakWhole));
    }
    // Read before the polyline is rewritten: its common properties go to the new pieces, and
    // dimensions are followed from the entity as it was before the break.
    auto found = curves::entity(session, handle);
    if (!found) return std::unexpected(found.error());
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    const auto space = (*drawing)->space_of(handle);
    // The drawing was needed only to find the space; it is let go before the edits start.
    drawing->reset();
    if (!space) return std::unexpected(other(pedit_msg::kNoSuchObject));
    std::vector<Handle> out{handle};
    // The first piece takes over the existing entity. When the break starts at vertex 0 of an open
    // polyline, that is the stretch after hi.
    if (auto w = set_kind(session, handle, piece_of(poly, std::move(pieces.front()))); !w) {
        return std::unexpected(w.error());
    }
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        auto h = push_entity(session, *space, found->common, piece_of(poly, std::move(pieces[i])));
        if (!h) return std::unexpected(h.error());
        out.push_back(*h);
    }
    // Dimensions on the vertices that went to a new piece follow them there; those on the part the
    // polyline keeps stay on it.
    if (out.size() > 1) {
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        keep_pieces_in_place(**d, *space, out);
        const assoc::Replaced split{std::make_shared<const ent::Entity>(*found), {out.begin() + 1, out.end()}};
        assoc::follow_pieces(**d, {&split, 1});
    }
    return out;
}

// Only "break" writes to the drawing here and returns handles. The other actions change just
// `poly`, or nothing for "regen", and return an empty optional, which tells the caller that `poly`
// is not yet stored.
std::expected<std::optional<std::vector<Handle>>, EngineError> apply(Session& session, Handle handle, LwPolyline& poly,
                                                                     const PeditRequest& request) {
    const std::size_t n = poly.vertices.size();
    if (request.index >= n) return std::unexpected(bad(kPeditId, pedit_msg::kVertexRange));
    const std::size_t i = static_cast<std::size_t>(request.index);
    const std::string& action = request.action;
    // Without a second index the stretch is the one vertex: "straighten" then acts on a single
    // segment and "break" splits there. The range of the second index is checked by those two
    // functions.
    const std::size_t second = static_cast<std::size_t>(request.index2.value_or(i));
    if (action == "move" || action == "insert") {
        if (!request.to) return std::unexpected(bad(kPeditId, kit::msg::required("to", "[x, y]")));
        if (action == "move") {
            poly.vertices[i].p = *request.to;
        } else {
            if (n >= kMaxPolylineVertices) return std::unexpected(bad(kPeditId, pedit_msg::kTooManyVertices));
            // The new vertex divides the segment leaving vertex i, and the old bulge was for the
            // undivided one. After the last vertex the new one is appended.
            poly.vertices[i].bulge = 0;
            poly.vertices.insert(poly.vertices.begin() + static_cast<std::ptrdiff_t>(i + 1), PolyVertex{*request.to});
        }
    } else if (action == "straighten") {
        if (auto r = straighten(poly, i, second); !r) return std::unexpected(r.error());
    } else if (action == "break") {
        auto pieces = break_poly(session, handle, poly, i, second);
        if (!pieces) return std::unexpected(pieces.error());
        return std::optional<std::vector<Handle>>(std::move(*pieces));
    } else if (action == "width") {
        // Negative widths become 0, and a missing end width repeats the start: 3 alone gives 3 to
        // 3.
        const double start = std::max(request.start_width, 0.0);
        const double end = std::max(request.end_width.value_or(start), 0.0);
        // A constant width is drawn over every vertex's own: it becomes theirs, so that the
        // segment's new widths show and the others keep the width they had.
        if (poly.const_width > 0.0) {
            // An open polyline has one segment fewer than vertices, so its last vertex is left
            // alone. The index check above ensures n is at least 1.
            const std::size_t segments = poly.closed ? n : n - 1;
            for (std::size_t k = 0; k < segments; ++k) {
                poly.vertices[k].start_width = poly.vertices[k].end_width = poly.const_width;
            }
            poly.const_width = 0.0;
        }
        // Set after the constant width has been spread, which would otherwise overwrite these
        // values.
        poly.vertices[i].start_width = start;
        poly.vertices[i].end_width = end;
    } else if (action != "regen") {
        return std::unexpected(bad(kPeditId, pedit_msg::kActionUnknown));
    }
    return std::optional<std::vector<Handle>>{};
}

}  // namespace brivok_engine::cmd::modify2::pedit_vertex

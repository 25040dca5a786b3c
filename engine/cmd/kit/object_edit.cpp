/*
 * Writes entity edits into the session's drawing and works out small geometric facts about curves.
 * The functions that write share one order: a read view from `session.doc()` answers the checks,
 * that view is reset, and only then is the drawing asked for through `session.doc_mut()`. Errors
 * of the document layer are turned into `EngineError` on the way out. The remaining functions work
 * only on the values passed in and need no session.
 */
#include "engine/cmd/kit/object_edit.hpp"

#include <limits>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/store.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::kit {

EngineError other(std::string_view text) { return message(text); }

std::expected<void, EngineError> set_kind(Session& session, Handle handle, brivok_doc::entity::EntityKind kind) {
    auto read = session.doc();
    if (!read) return std::unexpected(read.error());
    // Looked up before the drawing is taken for writing, so that a refusal copies nothing.
    if (!(*read)->space_of(handle)) return std::unexpected(EngineError::from(brivok_doc::DocError::no_entity(handle)));
    // The read hold is given up before write access is asked for, so this function keeps no second
    // hold on the drawing while it edits it.
    read->reset();
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    // Only `kind` is assigned, which is what leaves the entity's handle and common properties as
    // they were.
    auto r = (*drawing)->modify_entity(handle, [&](brivok_doc::entity::Entity& e) { e.kind = std::move(kind); });
    if (!r) return std::unexpected(EngineError::from(r.error()));
    return {};
}

std::expected<Handle, EngineError> push_entity(Session& session, const brivok_doc::Space& space,
                                               brivok_doc::entity::Common common,
                                               brivok_doc::entity::EntityKind kind) {
    auto read = session.doc();
    if (!read) return std::unexpected(read.error());
    if ((*read)->space(space) == nullptr) return std::unexpected(other(msg::kNoSuchSpace));
    read->reset();
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    // `add` can still fail although the space exists, so its error is passed on and the handle is
    // read only on success.
    auto h = (*drawing)->add(space, std::move(common), std::move(kind));
    if (!h) return std::unexpected(EngineError::from(h.error()));
    return *h;
}

std::expected<void, EngineError> beside_source(Session& session, Handle source, std::span<const Handle> made) {
    auto read = session.doc();
    if (!read) return std::unexpected(read.error());
    const auto target = (*read)->space_of(source);
    read->reset();
    // These cases return before `doc_mut`, so a call with nothing to move never opens the drawing
    // for writing.
    if (!target || *target == session.space() || made.empty()) return {};
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    auto* store = (*drawing)->space_mut(*target);
    if (store == nullptr) return std::unexpected(other(msg::kNoSuchSpace));
    for (Handle h : made) {
        auto e = (*drawing)->remove_entity(h);
        // A handle the drawing no longer holds is passed over and the rest still move.
        if (e == nullptr) continue;
        // The entity is copied whole, handle included, and pushed in the order of `made`.
        brivok_doc::entity::Entity moved = *e;
        if (!store->push(std::move(moved))) {
            return std::unexpected(EngineError::from(brivok_doc::DocError::no_entity(h)));
        }
    }
    return {};
}

std::optional<std::pair<Vec2, Vec2>> curve_end(const brivok_doc::entity::EntityKind& kind, Vec2 near) {
    auto chain = curves::Chain::of(kind);
    if (!chain || chain->closed || chain->segments.empty()) return std::nullopt;
    const brivok_geom::Segment& first = chain->segments.front();
    const brivok_geom::Segment& last = chain->segments.back();
    const Vec2 start = first.start();
    const Vec2 end = last.end();
    const bool at_end = near.dist(end) <= near.dist(start);
    // An ellipse's or spline's end chord leans off its tangent: the direction is the curve's own.
    if (chain->curve) {
        // NaN as the length asks for the far end and 0.0 for the start. When no point comes back,
        // the tangents of the end pieces below serve instead.
        if (const auto pd = chain->at_length(at_end ? std::numeric_limits<double>::quiet_NaN() : 0.0)) {
            return at_end ? std::pair{end, pd->second} : std::pair{start, -pd->second};
        }
    }
    if (at_end) return std::pair{end, last.tangent(1.0)};
    // For a line from (0, 0) to (10, 0) and `near` at (2, 0), the start is closer (2 against 8),
    // so the result is (0, 0) with direction (-1, 0).
    return std::pair{start, -first.tangent(0.0)};
}

std::vector<double> ellipse_samples(double start, double sweep, std::size_t n, std::size_t first, std::size_t last) {
    std::vector<double> out;
    // Testing `first > last` here also keeps the unsigned `last - first + 1` below from wrapping.
    // With start 0, sweep 90, n 4 and range 1 to 3 the samples are 22.5, 45 and 67.5.
    if (n == 0 || first > last) return out;
    out.reserve(last - first + 1);
    const double count = static_cast<double>(n);
    for (std::size_t i = first; i <= last; ++i) out.push_back(start + static_cast<double>(i) * sweep / count);
    return out;
}

void set_global_width(brivok_doc::entity::LwPolyline& poly, double width) {
    poly.const_width = width;
    for (brivok_geom::PolyVertex& v : poly.vertices) v.start_width = v.end_width = 0.0;
}

}  // namespace brivok_engine::cmd::kit

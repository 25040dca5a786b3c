// REVERSE: lines, polylines, 3D polylines and splines travelled the other way, each keeping its
// shape; other objects are passed over.
#include <algorithm>

#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/object_commands.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify2 {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

// Builds the turned geometry on a copy, so the entity changes only when the caller stores the
// result. An empty optional means that the type has no direction handled here.
std::optional<ent::EntityKind> reversed(const ent::EntityKind& kind) {
    switch (kind.type()) {
        case Type::Line: {
            ent::Line l = *kind.get_if<Type::Line>();
            std::swap(l.a, l.b);
            return ent::EntityKind(l);
        }
        case Type::LwPolyline: {
            ent::LwPolyline p = *kind.get_if<Type::LwPolyline>();
            // An open polyline's closing piece turns too: reversed twice it is as it was.
            p.vertices = curves::reverse_vertices(p.vertices, true);
            return ent::EntityKind(std::move(p));
        }
        case Type::Polyline3d: {
            ent::Polyline3d p = *kind.get_if<Type::Polyline3d>();
            // Turning the order of the points is enough: no data is moved between segments, unlike
            // in the polyline case above.
            std::reverse(p.points.begin(), p.points.end());
            return ent::EntityKind(std::move(p));
        }
        case Type::Spline: return ent::EntityKind(curves::reverse_spline(*kind.get_if<Type::Spline>()));
        default: return std::nullopt;
    }
}

}  // namespace

// Returns how many objects were turned. Locked, unreadable and unsupported ones are skipped
// without an error and not counted: a line, a circle and a line on a locked layer give 1. A handle
// listed twice is turned twice.
std::expected<std::size_t, EngineError> reverse(Session& session, std::span<const Handle> handles) {
    std::size_t count = 0;
    for (Handle h : handles) {
        if (curves::is_locked(session, h)) continue;
        auto e = curves::entity(session, h);
        if (!e) continue;
        auto kind = reversed(e->kind);
        if (!kind) continue;
        // A failed write, unlike a skipped object, stops the loop and is returned in place of the
        // count.
        if (auto r = set_kind(session, h, std::move(*kind)); !r) return std::unexpected(r.error());
        ++count;
    }
    return count;
}

namespace {

constexpr kit::Param kReverseParams[] = {kit::handles()};

// The answer holds only the count, so objects passed over show as a number lower than that of the
// handles given.
std::expected<kit::Answer, EngineError> run_reverse(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    auto n = reverse(session, *handles);
    if (!n) return std::unexpected(n.error());
    kit::Answer a = kit::Answer::object();
    a.set("reversed", *n);
    return a;
}

}  // namespace

// The two ways in meet in reverse(): `run` takes handles from parameters, while the machine
// gathers a selection first.
const kit::Register reverse_commands{
    kit::Command("reverse", "Reverse", modify::kRowDefaults)
        .params("{handles?} (lines, polylines, 3D polylines, splines)")
        .schema(kReverseParams)
        .machine(&reverse_machine)
        .run(&run_reverse),
};

}  // namespace brivok_engine::cmd::modify2

// FLATTEN: objects put into the plane z = 0 without thickness; 3D polylines become polylines and
// helices their plane splines.
#include <cmath>

#include "doc/entity/entity.hpp"
#include "doc/gdt.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/object_commands.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify2 {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
using brivok_geom::Vec3;

// Only z is cleared, so a point drops straight down. A vector treated this way keeps its x and y
// and gets shorter if it was tilted.
void flat(Vec3& p) { p.z = 0.0; }

void flat_text(ent::Text& t) {
    flat(t.insert);
    if (t.alignPt) flat(*t.alignPt);
}

// Attributes carry text positions of their own, so each has to go down with the insertion point or
// it would stay at its old height.
void flat_insert(ent::Insert& r) {
    flat(r.insert);
    for (ent::Attrib& a : r.attribs) flat_text(a.text);
}

}  // namespace

// Changes `kind` in place, or replaces it where the result is another type. False comes back only
// for a ray or construction line with no direction in the plane, and `kind` is then untouched.
// True does not mean that something moved: kinds without a case here also return it, so that the
// caller still clears their thickness.
bool flatten_kind(ent::EntityKind& kind) {
    switch (kind.type()) {
        case Type::Line: {
            auto& l = *kind.get_if<Type::Line>();
            flat(l.a);
            flat(l.b);
            return true;
        }
        case Type::Point: flat(kind.get_if<Type::Point>()->p); return true;
        case Type::Circle: flat(kind.get_if<Type::Circle>()->center); return true;
        case Type::Arc: flat(kind.get_if<Type::Arc>()->center); return true;
        // The axis vector is projected as well as the centre, so a tilted ellipse changes size: a
        // major axis of (3, 0, 4), length 5, becomes (3, 0, 0), length 3.
        case Type::Ellipse: {
            auto& e = *kind.get_if<Type::Ellipse>();
            flat(e.center);
            flat(e.major);
            return true;
        }
        // The vertices are plane points; the height of the whole polyline is this one number.
        case Type::LwPolyline: kind.get_if<Type::LwPolyline>()->elevation = 0.0; return true;
        // `p` refers into `kind`, so the new polyline is built completely before the assignment
        // destroys what `p` points at. Each point gives one vertex and none are merged: (1, 2, 0)
        // and (1, 2, 5) become two vertices at (1, 2).
        case Type::Polyline3d: {
            const auto& p = *kind.get_if<Type::Polyline3d>();
            ent::LwPolyline out;
            out.closed = p.closed;
            out.vertices.reserve(p.points.size());
            for (const Vec3& q : p.points) out.vertices.push_back(brivok_geom::PolyVertex{.p = q.xy()});
            kind = ent::EntityKind(std::move(out));
            return true;
        }
        case Type::Helix: kind = ent::EntityKind(kind.get_if<Type::Helix>()->spline3().first); return true;
        case Type::Ray:
        case Type::XLine: {
            auto& r = kind.type() == Type::Ray ? *kind.get_if<Type::Ray>() : *kind.get_if<Type::XLine>();
            // Length of the direction as seen from above, used to bring the projected direction
            // back to length 1: (0.6, 0, 0.8) gives 0.6 and ends as (1, 0, 0). The test below is
            // written as a negated comparison so that a NaN length is turned away too.
            const double len = std::hypot(r.dir.x, r.dir.y);
            // A line along z has no direction in the plane: it is left as it is.
            if (!(len > 1e-9)) return false;
            // Moved only after the direction has passed the test, so a refused object does not end
            // up with a lowered base.
            flat(r.base);
            r.dir = Vec3{r.dir.x / len, r.dir.y / len, 0.0};
            return true;
        }
        case Type::Text: flat_text(*kind.get_if<Type::Text>()); return true;
        case Type::AttDef: flat_text(kind.get_if<Type::AttDef>()->text); return true;
        case Type::MText: flat(kind.get_if<Type::MText>()->insert); return true;
        case Type::Insert: flat_insert(*kind.get_if<Type::Insert>()); return true;
        case Type::Dimension: {
            auto& d = *kind.get_if<Type::Dimension>();
            bool moved = false;
            for (Vec3* p : {&d.defpt, &d.textMid, &d.p13, &d.p14, &d.p15, &d.p16}) {
                // The height has to be read before `flat` clears it. One point off the plane is
                // enough to set `moved`, yet the loop still goes on to flatten the rest.
                moved = moved || p->z != 0.0;
                flat(*p);
            }
            // Its marks sit on its lines: left up there they would float above it.
            if (d.marks.jogLine) flat(*d.marks.jogLine);
            if (d.marks.jogged) {
                flat(d.marks.jogged->center);
                flat(d.marks.jogged->jog);
            }
            for (auto& b : d.marks.breaks) flat(b.at);
            // A dimension flat already is drawn as it was: its block still fits.
            if (moved) d.block.reset();
            return true;
        }
        case Type::MLine:
            for (auto& v : kind.get_if<Type::MLine>()->vertices) flat(v.p);
            return true;
        case Type::Leader:
            for (auto& v : kind.get_if<Type::Leader>()->vertices) flat(v);
            return true;
        case Type::MLeader: {
            auto& m = *kind.get_if<Type::MLeader>();
            for (auto& line : m.leaders) {
                for (auto& v : line) flat(v);
            }
            flat(m.landing);
            // The content goes down with its landing.
            if (m.text) flat(m.text->insert);
            if (m.block) flat(m.block->insert);
            return true;
        }
        case Type::Hatch: kind.get_if<Type::Hatch>()->elevation = 0.0; return true;
        case Type::Solid:
        case Type::Trace: {
            auto& s = kind.type() == Type::Solid ? *kind.get_if<Type::Solid>() : *kind.get_if<Type::Trace>();
            for (auto& c : s.corners) flat(c);
            return true;
        }
        case Type::Face3d:
            for (auto& c : kind.get_if<Type::Face3d>()->corners) flat(c);
            return true;
        // Both side vectors lose their z along with the insertion point, so a tilted image takes
        // the size of its outline seen from above.
        case Type::Image: {
            auto& i = *kind.get_if<Type::Image>();
            flat(i.insert);
            flat(i.u);
            flat(i.v);
            return true;
        }
        case Type::Table: flat(kind.get_if<Type::Table>()->insert); return true;
        case Type::Tolerance: {
            auto& t = *kind.get_if<Type::Tolerance>();
            flat(t.insert);
            flat(t.dir);
            return true;
        }
        // Splines, regions, viewports, wipeouts and unknown objects keep their geometry.
        default: return true;
    }
}

// Returns how many objects were written back, including those where only the thickness could
// change, such as splines. Handles that are locked or not found are passed over without an error,
// and a handle listed twice counts twice. An empty list gives 0 even without a document. An error
// from the write stops the loop at once; the objects already written are not restored here.
std::expected<std::size_t, EngineError> flatten(Session& session, std::span<const Handle> handles) {
    if (handles.empty()) return std::size_t{0};
    if (!session.doc()) return std::unexpected(session.doc().error());
    std::size_t count = 0;
    for (Handle h : handles) {
        if (curves::is_locked(session, h)) continue;
        auto e = curves::entity(session, h);
        if (!e) continue;
        // The work is done on a copy, so a refusal by `flatten_kind` leaves the stored object as
        // it was.
        ent::EntityKind kind = e->kind;
        if (!flatten_kind(kind)) continue;
        // Write access is asked for only once there is a result to store; a run in which every
        // handle is skipped never requests it.
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        // Of the common properties only the thickness is touched, and that for every kind. The
        // handle stays the same even when a 3D polyline has turned into a plane one.
        auto r = (*d)->modify_entity(h, [&](ent::Entity& stored) {
            stored.kind = std::move(kind);
            stored.common.thickness = 0.0;
        });
        if (!r) return std::unexpected(EngineError::from(r.error()));
        ++count;
    }
    return count;
}

namespace {

constexpr kit::Param kFlattenParams[] = {kit::handles()};

// Answers with the count from `flatten`, not the number of handles given: three handles with one
// locked give {"flattened": 2}.
std::expected<kit::Answer, EngineError> run_flatten(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    auto n = flatten(session, *handles);
    if (!n) return std::unexpected(n.error());
    kit::Answer a = kit::Answer::object();
    a.set("flattened", *n);
    return a;
}

}  // namespace

// Built during static initialisation. The parameter table it takes is constexpr and so is already
// in place by then.
const kit::Register flatten_commands{
    kit::Command("flatten", "Flatten Objects", modify::kRowDefaults)
        .menu({"Modify", "Flatten Objects"})
        .params("{handles?} (z = 0, 3D polylines become polylines)")
        .schema(kFlattenParams)
        .machine(&flatten_machine)
        .run(&run_flatten),
};

}  // namespace brivok_engine::cmd::modify2

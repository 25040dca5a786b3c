// LWPOLYLINE, POLYLINE (3D, with VERTEX and SEQEND) and HELIX.
#include <algorithm>
#include <cmath>

#include "io/dxf_write/internal_kinds.hpp"
#include "dxf/group_code.hpp"

namespace brivok_io::dxf_write::kinds {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::EntityKind;
using Type = EntityKind::Type;

namespace {

void thickness(W& w, const Entity& e) {
    if (e.common.thickness != 0.0) w.f(39, e.common.thickness);
}

void helix(W& w, const brivok_doc::entity::Helix& h) {
    auto [s, zs] = h.spline3();
    w.i(70, 0);
    w.i(71, static_cast<std::int64_t>(s.degree));
    w.i(72, static_cast<std::int64_t>(s.knots.size()));
    w.i(73, static_cast<std::int64_t>(s.control.size()));
    w.i(74, 0);
    w.f(42, 1e-10);
    w.f(43, 1e-10);
    for (double k : s.knots) w.f(40, k);
    std::size_t n = std::min(s.control.size(), zs.size());
    for (std::size_t i = 0; i < n; ++i) w.p(10, s.control[i].x, s.control[i].y, zs[i]);
    w.s(gc::kSubclass, brivok_doc::entity::describe(Type::Helix).subclasses[1]);
    w.i(90, 29);
    w.i(91, 63);
    w.p(10, h.center);
    // The point at t = 0: the base radius at the start angle, on the base plane.
    w.p(11, h.center.x + h.baseRadius * std::cos(h.startAngle), h.center.y + h.baseRadius * std::sin(h.startAngle),
        h.center.z);
    w.p(12, 0.0, 0.0, 1.0);
    w.f(40, h.baseRadius);
    w.f(41, h.turns);
    w.f(42, h.turns > 0.0 ? h.height / h.turns : 0.0);
    w.i(290, h.ccw ? 1 : 0);
    w.i(280, static_cast<std::int64_t>(h.constrain));
    // The start angle, top radius and height as held: the groups give them back only to within
    // rounding, and a drawing saved again unchanged must not drift.
    w.s(gc::kXdataApp, "BRIVOK");
    w.s(gc::kXdataString, "HELIX");
    w.f(gc::kXdataReal, h.startAngle);
    w.f(gc::kXdataReal, h.topRadius);
    w.f(gc::kXdataReal, h.height);
}

}  // namespace

bool curve(W& w, const Entity& e, std::string_view owner, bool paper) {
    const EntityKind& k = e.kind;
    switch (k.type()) {
    case Type::LwPolyline: {
        const auto& r = *k.get_if<Type::LwPolyline>();
        head(w, e, owner, paper);
        w.i(90, static_cast<std::int64_t>(r.vertices.size()));
        w.i(70, (r.closed ? 1 : 0) + (r.plinegen ? 128 : 0));
        if (r.const_width > 0.0) w.f(43, r.const_width);
        if (r.elevation != 0.0) w.f(38, r.elevation);
        thickness(w, e);
        for (const auto& v : r.vertices) {
            w.p2(10, v.p.x, v.p.y);
            if (v.start_width != 0.0 || v.end_width != 0.0) {
                w.f(40, v.start_width);
                w.f(41, v.end_width);
            }
            if (v.bulge != 0.0) w.f(42, v.bulge);
        }
        return true;
    }
    case Type::Polyline3d: {
        const auto& r = *k.get_if<Type::Polyline3d>();
        head(w, e, owner, paper);
        w.i(66, 1);
        w.p(10, 0.0, 0.0, 0.0);
        thickness(w, e);
        w.i(70, 8 + (r.closed ? 1 : 0));
        for (const auto& pt : r.points) {
            w.s(gc::kType, "VERTEX");
            w.handle(gc::kHandle, w.h_value());
            w.handle(gc::kOwner, e.handle.value());
            w.s(gc::kSubclass, "AcDbEntity");
            w.s(8, e.common.layer);
            w.s(gc::kSubclass, "AcDbVertex");
            w.s(gc::kSubclass, "AcDb3dPolylineVertex");
            w.p(10, pt);
            w.i(70, 32);
        }
        w.s(gc::kType, "SEQEND");
        w.handle(gc::kHandle, w.h_value());
        w.handle(gc::kOwner, e.handle.value());
        w.s(gc::kSubclass, "AcDbEntity");
        w.s(8, e.common.layer);
        return true;
    }
    case Type::Helix: {
        head(w, e, owner, paper);
        helix(w, *k.get_if<Type::Helix>());
        return true;
    }
    default: return false;
    }
}

}  // namespace brivok_io::dxf_write::kinds

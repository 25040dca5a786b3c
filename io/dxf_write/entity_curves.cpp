// POLYLINE (3D, with VERTEX and SEQEND).
#include <algorithm>
#include <cmath>

#include "io/dxf_write/internal_kinds.hpp"
#include "dxf/group_code.hpp"

namespace brivok_io::dxf_write::kinds {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::EntityKind;
using Type = EntityKind::Type;

namespace {

// Turns one polyline into a chain of records: the head, a VERTEX for each point, then the SEQEND
// that ends the chain. Vertices and SEQEND take fresh handles, name the polyline as their owner
// and repeat its layer. For any other kind curve writes nothing and returns false.
void thickness(W& w, const Entity& e) {
    if (e.common.thickness != 0.0) w.f(39, e.common.thickness);
}

}  // namespace

bool curve(W& w, const Entity& e, std::string_view owner, bool paper) {
    const EntityKind& k = e.kind;
    switch (k.type()) {
    case Type::Polyline3d: {
        const auto& r = *k.get_if<Type::Polyline3d>();
        head(w, e, owner, paper);
        w.i(66, 1);
        w.p(10, 0.0, 0.0, 0.0);
        thickness(w, e);
        // Bit 8 marks a 3D polyline and bit 1 a closed one: an open path writes 8, a closed one 9.
        // Each vertex answers with its own 3D mark, 32.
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
    default: return false;
    }
}

}  // namespace brivok_io::dxf_write::kinds

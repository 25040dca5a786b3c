// Shared by the PEDIT tests: polylines from points and the polyline an entity now holds, beside
// the helpers of every object-edit test.
#pragma once

#include <vector>

#include "engine/tests/edit_support.hpp"

namespace brivok_engine::test::pedit {

using namespace brivok_engine::test::edit;

inline ent::LwPolyline poly(std::vector<Vec2> points, bool closed = false) {
    ent::LwPolyline p;
    for (Vec2 q : points) p.vertices.push_back(brivok_geom::PolyVertex{q});
    p.closed = closed;
    return p;
}

inline ent::LwPolyline lw(const Session& s, Handle h) {
    return *entity(s, h).kind.get_if<ent::EntityKind::Type::LwPolyline>();
}

}  // namespace brivok_engine::test::pedit

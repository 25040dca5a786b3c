// Shared by the PEDIT tests: polylines from points, entities on a named layer, and the polyline
// an entity now holds.
#pragma once

#include <string>
#include <vector>

#include "engine/tests/draw_support.hpp"

namespace brivok_engine::test::pedit {

using namespace brivok_engine::test::draw;

inline ent::LwPolyline poly(std::vector<Vec2> points, bool closed = false) {
    ent::LwPolyline p;
    for (Vec2 q : points) p.vertices.push_back(brivok_geom::PolyVertex{q});
    p.closed = closed;
    return p;
}

inline Handle add(Session& s, ent::EntityKind kind, const std::string& layer = "0") {
    ent::Common c;
    c.layer = layer;
    return *(*s.doc_mut())->add(brivok_doc::Space::model(), c, std::move(kind));
}

inline ent::LwPolyline lw(const Session& s, Handle h) {
    return *entity(s, h).kind.get_if<ent::EntityKind::Type::LwPolyline>();
}

inline void lock(Session& s, const std::string& name) {
    (*s.doc_mut())->ensure_layer(name);
    (*s.doc_mut())->layer(name)->locked = true;
}

}  // namespace brivok_engine::test::pedit

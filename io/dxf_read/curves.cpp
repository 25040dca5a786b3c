// LWPOLYLINE records (the other simple geometric records: io/dxf_kinds/).
#include <algorithm>
#include <cmath>

#include "io/dxf_read/entity.hpp"

namespace brivok_io::dxf_read {

using brivok_geom::norm_angle;
using brivok_geom::Vec2;
using brivok_geom::Vec3;
using entity::Common;
using entity::EntityKind;
using Type = EntityKind::Type;

entity::LwPolyline lwpolyline(Tags tags, const Common& c) {
    entity::LwPolyline pl;
    Pick flags, width, elevation;
    // Vertices open at each group 10; 20, 40, 41 and 42 fill the open one (a later group of the
    // same code replaces an earlier one), and are ignored before the first group 10.
    bool open = false;
    brivok_geom::PolyVertex v;
    for (const Tag& t : tags) {
        switch (t.code) {
        case 10:
            if (open) pl.vertices.push_back(v);
            v = brivok_geom::PolyVertex{Vec2(num(t), 0.0), 0.0, 0.0, 0.0};
            open = true;
            break;
        case 20:
            if (open) v.p.y = num(t);
            break;
        case 40:
            if (open) v.start_width = num(t);
            break;
        case 41:
            if (open) v.end_width = num(t);
            break;
        case 42:
            if (open) v.bulge = num(t);
            break;
        case 70: flags.take(t); break;
        case 43: width.take(t); break;
        case 38: elevation.take(t); break;
        case 90:
            // The declared count sizes the list once; it can be no larger than the record, whose
            // groups decide how many vertices come.
            if (pl.vertices.empty() && !open)
                pl.vertices.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(t.i64(), 0, static_cast<std::int64_t>(tags.size()))));
            break;
        default: break;
        }
    }
    if (open) pl.vertices.push_back(v);
    // A count that promised more vertices than came leaves no spare room in the model.
    if (pl.vertices.capacity() > pl.vertices.size() + pl.vertices.size() / 8 + 16) pl.vertices.shrink_to_fit();
    const std::int64_t f = flags.i();
    pl.closed = (f & 1) != 0;
    pl.plinegen = (f & 128) != 0;
    pl.const_width = width.f();
    pl.elevation = elevation.f();
    if (c.extrusion.z < 0.0) {
        for (brivok_geom::PolyVertex& pv : pl.vertices) {
            pv.p.x = -pv.p.x;
            pv.bulge = -pv.bulge;
        }
    }
    return pl;
}

}  // namespace brivok_io::dxf_read

// LWPOLYLINE: its flags, widths and elevation, and its vertices, each opened by a group 10 and
// filled by the groups after it, all read in one pass over the record (the vertices are most of
// it). A record that carries a region's data is read as the region, and a further part of a
// region as nothing (io/dxf_ext/region.hpp).
#include <algorithm>
#include <cmath>

#include "io/dxf_ext/region.hpp"
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"

namespace brivok_io::dxf_kinds {

namespace {

using brivok_doc::entity::LwPolyline;
using dxf_read::num;
using dxf_read::Pick;

LwPolyline polyline_of(Tags tags, const brivok_doc::entity::Common& c) {
    LwPolyline pl;
    Pick flags, width, elevation;
    // Vertices open at each group 10; 20, 40, 41 and 42 fill the open one (a later group of the
    // same code replaces an earlier one), and are ignored before the first group 10.
    bool open = false;
    brivok_geom::PolyVertex v;
    for (const brivok_dxf::Tag& t : tags) {
        switch (t.code) {
        case 10:
            if (open) pl.vertices.push_back(v);
            v = brivok_geom::PolyVertex{brivok_geom::Vec2(num(t), 0.0), 0.0, 0.0, 0.0};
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
        // The plane seen from below: its height in the world is the elevation turned round.
        if (pl.elevation != 0.0) pl.elevation = -pl.elevation;  // 0 stays +0, as written back
        for (brivok_geom::PolyVertex& pv : pl.vertices) {
            pv.p.x = -pv.p.x;
            if (pv.bulge != 0.0) pv.bulge = -pv.bulge;  // straight stays +0, as written back
        }
    }
    return pl;
}

std::optional<brivok_doc::entity::EntityKind> read_lwpolyline(Tags tags, const brivok_doc::entity::Common& c) {
    return dxf_region::from_polyline(tags, polyline_of(tags, c));
}

void write_lwpolyline(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) {
    const LwPolyline& r = *e.kind.get_if<brivok_doc::entity::EntityKind::Type::LwPolyline>();
    dxf_write::head(w, e, owner, paper);
    w.i(90, static_cast<std::int64_t>(r.vertices.size()));
    w.i(70, (r.closed ? 1 : 0) + (r.plinegen ? 128 : 0));
    if (r.const_width > 0.0) w.f(43, r.const_width);
    if (r.elevation != 0.0) w.f(38, r.elevation);
    if (e.common.thickness != 0.0) w.f(39, e.common.thickness);
    for (const auto& v : r.vertices) {
        w.p2(10, v.p.x, v.p.y);
        if (v.start_width != 0.0 || v.end_width != 0.0) {
            w.f(40, v.start_width);
            w.f(41, v.end_width);
        }
        if (v.bulge != 0.0) w.f(42, v.bulge);
    }
}

}  // namespace

extern const KindIo kLwPolylineIo{.type = Type::LwPolyline, .write = write_lwpolyline, .read_or_none = read_lwpolyline};

}  // namespace brivok_io::dxf_kinds

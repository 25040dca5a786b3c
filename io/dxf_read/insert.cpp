// INSERT records. A block reference's attributes are attached by the sequence reader.
#include <algorithm>
#include <cmath>

#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_read/entity.hpp"
#include "io/dxf_read/ext.hpp"

namespace brivok_io::dxf_read {

namespace gc = brivok_dxf::gc;

using brivok_geom::Vec3;

entity::Insert insert(Tags tags, const entity::Common& c) {
    Pick name, x, y, z, sx, sy, sz, rot, cols, rows, cs, rs;
    for (const Tag& t : tags) {
        switch (t.code) {
        case 2: name.take(t); break;
        case 10: x.take(t); break;
        case 20: y.take(t); break;
        case 30: z.take(t); break;
        case 41: sx.take(t); break;
        case 42: sy.take(t); break;
        case 43: sz.take(t); break;
        case 50: rot.take(t); break;
        case 70: cols.take(t); break;
        case 71: rows.take(t); break;
        case 44: cs.take(t); break;
        case 45: rs.take(t); break;
        default: break;
        }
    }
    entity::Insert ins;
    if (name) ins.block = text_of(*name.t);
    ins.insert = Vec3(x.f(), y.f(), z.f());
    ins.scale = Vec3(sx.f(1.0), sy.f(1.0), sz.f(1.0));
    ins.rotation = rot.f() * kDeg;
    // Counts are data: the reader never expands them, and the product is bounded by the clamps.
    ins.cols = static_cast<std::uint32_t>(std::clamp<std::int64_t>(cols.i(1), 1, 10000));
    ins.rows = static_cast<std::uint32_t>(std::clamp<std::int64_t>(rows.i(1), 1, 10000));
    ins.colSpacing = cs.f();
    ins.rowSpacing = rs.f();
    // Mirrored: the extrusion points within about 0.06 degrees of (0, 0, -1).
    const Vec3 n = c.extrusion;
    if (n.z < 0.0 && std::hypot(n.x, n.y) <= 0.001 * std::fabs(n.z)) {
        ins.insert = ocs(c, ins.insert);
        ins.rotation = -ins.rotation;
        ins.scale.x = -ins.scale.x;
        ins.colSpacing = -ins.colSpacing;
    }
    return ins;
}

}  // namespace brivok_io::dxf_read

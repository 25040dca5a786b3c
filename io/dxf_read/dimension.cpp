// DIMENSION and TOLERANCE records. A dimension's overrides, associations and marks come from
// extension data read by the sequence reader and start out empty here.
#include <cmath>

#include "base/utf8.hpp"
#include "io/dxf_read/entity.hpp"

namespace brivok_io::dxf_read {

using brivok_geom::Vec3;
using entity::DimKind;
using Tag_ = entity::DimKind::Tag;

entity::Dimension dimension(Tags tags, const entity::Common& c) {
    const T g(tags);
    entity::Dimension d;
    const auto flags = g.i(70);
    const std::int64_t f = flags.value_or(0);
    switch (f & 15) {
    case 0: d.kind = DimKind::linear(g.f(50) * kDeg); break;
    case 2: d.kind = DimKind::of(Tag_::Angular); break;
    case 3: d.kind = DimKind::of(Tag_::Diameter); break;
    case 4: d.kind = DimKind::of(Tag_::Radius); break;
    case 5: d.kind = DimKind::of(Tag_::Angular3P); break;
    case 6: d.kind = DimKind::ordinate((f & 64) != 0); break;
    case 8: d.kind = DimKind::of(Tag_::ArcLength); break;
    default: d.kind = DimKind::of(Tag_::Aligned); break;  // 1, 7 and 9 to 15
    }
    d.defpt = g.p(10);
    d.textMid = g.p(11);
    if (c.extrusion.z < 0.0) d.textMid = ocs(c, d.textMid);
    d.p13 = g.p(13);
    d.p14 = g.p(14);
    d.p15 = g.p(15);
    d.p16 = g.p(16);
    d.text = g.s(1).value_or("");
    d.style = g.s(3).value_or("Standard");
    d.measurement = g.f(42);
    d.textRotation = g.f(53) * kDeg;
    d.userTextPos = (f & 128) != 0;
    if (auto b = g.s(2); b && !b->empty()) d.block = std::move(*b);
    return d;
}

}  // namespace brivok_io::dxf_read

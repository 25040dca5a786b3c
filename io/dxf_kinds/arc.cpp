// ARC: a circle's groups, then its own subclass with the start and end angles (0 and 360 when
// missing). A downward extrusion mirrors the angles into the world plane.
#include <cmath>

#include "geom/vec.hpp"
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"
#include "io/dxf_read/entity.hpp"

namespace brivok_io::dxf_kinds {

namespace {

using brivok_doc::entity::Arc;

constexpr std::array<Field<Arc>, 6> kArcFields = {{
    {39, Value::Thickness},
    {10, Value::Point, &Arc::center},
    {40, Value::Real, nullptr, &Arc::radius, 1.0},
    {brivok_dxf::gc::kSubclass, Value::Subclass},
    {50, Value::Angle, nullptr, &Arc::start, 0.0},
    {51, Value::Angle, nullptr, &Arc::end, 360.0},
}};

brivok_doc::entity::EntityKind read_arc(Tags tags, const brivok_doc::entity::Common& c) {
    Arc a = read_fields<kArcFields>(tags);
    a.center = dxf_read::ocs(c, a.center);
    a.radius = std::fabs(a.radius);
    if (c.extrusion.z < 0.0) {
        const double s = a.start, e = a.end;
        a.start = brivok_geom::norm_angle(brivok_geom::kPi - e);
        a.end = brivok_geom::norm_angle(brivok_geom::kPi - s);
    }
    return a;
}

void write_arc(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) {
    dxf_write::head(w, e, owner, paper);
    write_fields(w, e, *e.kind.get_if<brivok_doc::entity::EntityKind::Type::Arc>(), kArcFields);
}

}  // namespace

extern const KindIo kArcIo{.type = Type::Arc, .read = read_arc, .write = write_arc};

}  // namespace brivok_io::dxf_kinds

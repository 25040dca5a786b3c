// CIRCLE: a centre in the object coordinate system of its extrusion, and a radius (1 when the
// group is missing; its size when negative).
#include <cmath>

#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"
#include "io/dxf_read/entity.hpp"

namespace brivok_io::dxf_kinds {

namespace {

using brivok_doc::entity::Circle;

constexpr std::array<Field<Circle>, 3> kCircleFields = {{
    {39, Value::Thickness},
    {10, Value::Point, &Circle::center},
    {40, Value::Real, nullptr, &Circle::radius, 1.0},
}};

brivok_doc::entity::EntityKind read_circle(Tags tags, const brivok_doc::entity::Common& c) {
    Circle r = read_fields<kCircleFields>(tags);
    r.center = dxf_read::ocs(c, r.center);
    r.radius = std::fabs(r.radius);
    return r;
}

void write_circle(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) {
    dxf_write::head(w, e, owner, paper);
    write_fields(w, e, *e.kind.get_if<brivok_doc::entity::EntityKind::Type::Circle>(), kCircleFields);
}

}  // namespace

extern const KindIo kCircleIo{.type = Type::Circle, .read = read_circle, .write = write_circle};

}  // namespace brivok_io::dxf_kinds

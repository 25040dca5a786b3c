// ELLIPSE: a centre, the end of the major axis relative to it, the axis ratio (kept within
// [1e-9, 1]) and the start and end parameters in radians (0 and 2π when missing). A downward
// extrusion mirrors an open ellipse's parameters into the world plane.
#include <algorithm>
#include <cmath>

#include "geom/vec.hpp"
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"

namespace brivok_io::dxf_kinds {

namespace {

using brivok_doc::entity::Ellipse;
using brivok_geom::norm_angle;

constexpr std::array<Field<Ellipse>, 5> kEllipseFields = {{
    {10, Value::Point, &Ellipse::center},
    {11, Value::Point, &Ellipse::major},
    {40, Value::Real, nullptr, &Ellipse::ratio, 1.0},
    {41, Value::Real, nullptr, &Ellipse::start, 0.0},
    {42, Value::Real, nullptr, &Ellipse::end, brivok_geom::kTau},
}};

brivok_doc::entity::EntityKind read_ellipse(Tags tags, const brivok_doc::entity::Common& c) {
    Ellipse e = read_fields<kEllipseFields>(tags);
    e.ratio = std::clamp(e.ratio, 1e-9, 1.0);
    if (c.extrusion.z < 0.0) {
        const double sweep = norm_angle(e.end - e.start);
        const bool closed = sweep <= 1e-9 || std::fabs(sweep - brivok_geom::kTau) <= 1e-9;
        if (!closed) {
            const double s = e.start;
            e.start = norm_angle(-e.end);
            e.end = norm_angle(-s);
        }
    }
    return e;
}

void write_ellipse(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) {
    dxf_write::head(w, e, owner, paper);
    write_fields(w, e, *e.kind.get_if<brivok_doc::entity::EntityKind::Type::Ellipse>(), kEllipseFields);
}

}  // namespace

extern const KindIo kEllipseIo{.type = Type::Ellipse, .read = read_ellipse, .write = write_ellipse};

}  // namespace brivok_io::dxf_kinds

// POINT: a point and the angle of its symbol's X axis, written only when not 0.
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"

namespace brivok_io::dxf_kinds {

namespace {

using brivok_doc::entity::Point;

constexpr std::array<Field<Point>, 3> kPointFields = {{
    {10, Value::Point, &Point::p},
    {39, Value::Thickness},
    {50, Value::Angle, nullptr, &Point::angle, 0.0, false},
}};

brivok_doc::entity::EntityKind read_point(Tags tags, const brivok_doc::entity::Common&) {
    return read_fields<kPointFields>(tags);
}

void write_point(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) {
    dxf_write::head(w, e, owner, paper);
    write_fields(w, e, *e.kind.get_if<brivok_doc::entity::EntityKind::Type::Point>(), kPointFields);
}

}  // namespace

extern const KindIo kPointIo{.type = Type::Point, .read = read_point, .write = write_point};

}  // namespace brivok_io::dxf_kinds

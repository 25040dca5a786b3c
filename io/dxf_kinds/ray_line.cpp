// RAY and XLINE: a base point and a direction, one record type for both kinds.
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"

namespace brivok_io::dxf_kinds {

namespace {

using brivok_doc::entity::EntityKind;
using brivok_doc::entity::RayLine;

// Both reading and writing go by this table, so a group changed here changes in both directions at
// once.
constexpr std::array<Field<RayLine>, 2> kRayLineFields = {{
    {10, Value::Point, &RayLine::base},
    {11, Value::Point, &RayLine::dir},
}};

// The value read is the same for both kinds, so K alone tells a ray from an xline.
template <Type K>
EntityKind read_ray_line(Tags tags, const brivok_doc::entity::Common&) {
    return EntityKind::of<K>(read_fields<kRayLineFields>(tags));
}

// Fetches the value by its type, not by its kind, which lets one writer serve both.
void write_ray_line(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) {
    dxf_write::head(w, e, owner, paper);
    write_fields(w, e, *e.kind.as<RayLine>(), kRayLineFields);
}

}  // namespace

extern const KindIo kRayIo{.type = Type::Ray, .read = read_ray_line<Type::Ray>, .write = write_ray_line};
extern const KindIo kXLineIo{.type = Type::XLine, .read = read_ray_line<Type::XLine>, .write = write_ray_line};

}  // namespace brivok_io::dxf_kinds

// SOLID and TRACE: four corners, one record type for both kinds. A missing fourth corner repeats
// the third (a triangle); the corners are read in the record's own plane and kept in the world's.
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"
#include "io/dxf_read/entity.hpp"

namespace brivok_io::dxf_kinds {

namespace {

using brivok_doc::entity::EntityKind;
using brivok_doc::entity::Solid;

constexpr std::array<Field<Solid>, 2> kSolidFields = {{
    {.code = 10, .value = Value::Corners, .corners = &Solid::corners, .fourth_is_third = true},
    {.code = 39, .value = Value::Thickness},
}};

template <Type K>
EntityKind read_solid(Tags tags, const brivok_doc::entity::Common& c) {
    Solid s = read_fields<kSolidFields>(tags);
    for (brivok_geom::Vec3& p : s.corners) p = dxf_read::ocs(c, p);
    return EntityKind::of<K>(s);
}

void write_solid(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) {
    dxf_write::head(w, e, owner, paper);
    write_fields(w, e, *e.kind.as<Solid>(), kSolidFields);
}

}  // namespace

extern const KindIo kSolidIo{.type = Type::Solid, .read = read_solid<Type::Solid>, .write = write_solid};
extern const KindIo kTraceIo{.type = Type::Trace, .read = read_solid<Type::Trace>, .write = write_solid};

}  // namespace brivok_io::dxf_kinds

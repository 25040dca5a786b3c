// LEADER: its style and drawing flags from the table, then its path: the count (76) and the
// vertices, repeated groups 10 and 20 paired in order (a path in the plane, Z not read).
#include "doc/entity/leader.hpp"
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"

namespace brivok_io::dxf_kinds {

namespace {

using brivok_doc::entity::Leader;

constexpr std::array<Field<Leader>, 3> kLeaderFields = {{
    {.code = 3, .value = Value::Text, .text = &Leader::style, .absent_text = "Standard"},
    {.code = 71, .value = Value::Flag, .absent = 1.0, .flag = &Leader::arrow},
    {.code = 72, .value = Value::Flag, .flag = &Leader::spline},
}};

brivok_doc::entity::EntityKind read_leader(Tags tags, const brivok_doc::entity::Common&) {
    Leader l = read_fields<kLeaderFields>(tags);
    for (brivok_geom::Vec2 q : dxf_read::T(tags).pts(10)) l.vertices.emplace_back(q.x, q.y, 0.0);
    return l;
}

void write_leader(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) {
    const Leader& l = *e.kind.get_if<brivok_doc::entity::EntityKind::Type::Leader>();
    dxf_write::head(w, e, owner, paper);
    write_fields(w, e, l, kLeaderFields);
    w.i(76, static_cast<std::int64_t>(l.vertices.size()));
    for (const brivok_geom::Vec3& v : l.vertices) w.p(10, v);
}

}  // namespace

extern const KindIo kLeaderIo{.type = Type::Leader, .read = read_leader, .write = write_leader};

}  // namespace brivok_io::dxf_kinds

// LEADER: its style and drawing flags from the table, then its path: the count (76) and the
// vertices, repeated groups 10 and 20 paired in order (a path in the plane, Z not read).
#include "doc/drawing.hpp"
#include "doc/entity/leader.hpp"
#include "doc/foreign.hpp"
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"
#include "io/dxf_raw/as_read.hpp"
#include "io/dxf_read/objects_raw.hpp"
#include "io/dxf_write/writer.hpp"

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

// The groups kept from the file that tie the leader to its annotation: those before its path or
// those after it, the annotation under its handle now.
void write_leader_tie(dxf_write::W& w, const std::vector<brivok_doc::entity::RawTag>& groups, bool before,
                      std::uint64_t annotation) {
    for (const brivok_doc::entity::RawTag& g : groups) {
        if (dxf_raw::leader_group_before_path(g.code) != before) continue;
        if (g.code == 340) w.handle(g.code, annotation);
        else w.tags.push_back(dxf_raw::written_tag(g));
    }
}

void write_leader(dxf_write::W& w, const brivok_doc::Drawing& d, const brivok_doc::entity::Entity& e, std::string_view owner,
                  bool paper, const dxf_write::Ctx& ctx) {
    const Leader& l = *e.kind.get_if<brivok_doc::entity::EntityKind::Type::Leader>();
    // Only a leader still as read keeps its tie, and only to an annotation still drawn.
    const std::vector<brivok_doc::entity::RawTag>* tie = nullptr;
    std::uint64_t annotation = 0;
    if (const auto it = ctx.leader_links.find(e.handle.value()); it != ctx.leader_links.end()) {
        tie = &d.foreign->leader_links.at(e.handle);
        annotation = it->second;
    }
    dxf_write::head(w, e, owner, paper);
    write_fields(w, e, l, kLeaderFields);
    if (tie != nullptr) write_leader_tie(w, *tie, true, annotation);
    w.i(76, static_cast<std::int64_t>(l.vertices.size()));
    for (const brivok_geom::Vec3& v : l.vertices) w.p(10, v);
    if (tie != nullptr) write_leader_tie(w, *tie, false, annotation);
}

}  // namespace

extern const KindIo kLeaderIo{.type = Type::Leader, .read = read_leader, .write_with = write_leader};

}  // namespace brivok_io::dxf_kinds

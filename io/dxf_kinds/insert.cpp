// INSERT: the block's name, insertion point, scale and rotation from the table; the array counts
// and spacings, written only for an array, and the mirror rule of a downward extrusion here.
// The attributes are read by the sequence reader (they follow the record as a run of ATTRIB
// records up to SEQEND) and written here after the record.
#include <algorithm>
#include <cmath>

#include "doc/entity/insert.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"
#include "io/dxf_kinds/text.hpp"
#include "io/dxf_read/entity.hpp"

namespace brivok_io::dxf_kinds {

namespace {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::Insert;

constexpr std::array<Field<Insert>, 4> kInsertFields = {{
    {.code = 2, .value = Value::Text, .text = &Insert::block},
    {.code = 10, .value = Value::Point, .point = &Insert::insert},
    {.code = 41, .value = Value::Reals3, .point = &Insert::scale, .absent = 1.0},
    {.code = 50, .value = Value::Angle, .real = &Insert::rotation},
}};

brivok_doc::entity::EntityKind read_insert(Tags tags, const brivok_doc::entity::Common& c) {
    Insert ins = read_fields<kInsertFields>(tags);
    dxf_read::Pick cols, rows, cs, rs;
    for (const brivok_dxf::Tag& t : tags) {
        switch (t.code) {
        case 70: cols.take(t); break;
        case 71: rows.take(t); break;
        case 44: cs.take(t); break;
        case 45: rs.take(t); break;
        default: break;
        }
    }
    // Counts are data: the reader never expands them, and the product is bounded by the clamps.
    ins.cols = static_cast<std::uint32_t>(std::clamp<std::int64_t>(cols.i(1), 1, 10000));
    ins.rows = static_cast<std::uint32_t>(std::clamp<std::int64_t>(rows.i(1), 1, 10000));
    ins.colSpacing = cs.f();
    ins.rowSpacing = rs.f();
    // Mirrored: the extrusion points within about 0.06 degrees of (0, 0, -1).
    const brivok_geom::Vec3 n = c.extrusion;
    if (n.z < 0.0 && std::hypot(n.x, n.y) <= 0.001 * std::fabs(n.z)) {
        ins.insert = dxf_read::ocs(c, ins.insert);
        ins.rotation = -ins.rotation;
        ins.scale.x = -ins.scale.x;
        ins.colSpacing = -ins.colSpacing;
    }
    return ins;
}

// Each attribute as an ATTRIB record owned by the reference, then the SEQEND that closes the run.
void write_attribs(dxf_write::W& w, const brivok_doc::Drawing& d, const brivok_doc::entity::Entity& e, const Insert& r) {
    for (const auto& a : r.attribs) write_attrib(w, d, e, a);
    w.s(gc::kType, "SEQEND");
    w.handle(gc::kHandle, w.h_value());
    w.handle(gc::kOwner, e.handle.value());
    w.s(gc::kSubclass, "AcDbEntity");
    w.s(8, e.common.layer);
}

void write_insert(dxf_write::W& w, const brivok_doc::Drawing& d, const brivok_doc::entity::Entity& e,
                  std::string_view owner, bool paper, const dxf_write::Ctx&) {
    const Insert& r = *e.kind.get_if<brivok_doc::entity::EntityKind::Type::Insert>();
    dxf_write::head(w, e, owner, paper);
    if (!r.attribs.empty()) w.i(66, 1);
    write_fields(w, e, r, kInsertFields);
    if (r.cols >= 2 || r.rows >= 2) {
        w.i(70, r.cols);
        w.i(71, r.rows);
        w.f(44, r.colSpacing);
        w.f(45, r.rowSpacing);
    }
    if (!r.attribs.empty()) write_attribs(w, d, e, r);
}

}  // namespace

extern const KindIo kInsertIo{.type = Type::Insert, .read = read_insert, .write_with = write_insert};

}  // namespace brivok_io::dxf_kinds

// Reading one DXF entity record into the entity model: its common properties and its kind.
//
// `entity` dispatches on the record type (compared exactly, with case) and never fails: missing
// or malformed groups take defaults, records of types the model does not hold come back as
// Unknown entities with every group kept, and only a few records yield nothing (a layout's paper
// view, an unusable hatch, a region continuation part). No handle is made here: the sequence
// reader (sequence.hpp) gives each entity its handle, owner and space.
//
// Entities whose extrusion points down are turned into world-coordinate entities by per-type
// rules; the extrusion itself stays in the common properties as read.
#pragma once

#include <optional>
#include <string_view>

#include "doc/entity/entity.hpp"
#include "io/dxf_read/groups.hpp"

namespace brivok_io::dxf_read {

namespace entity = brivok_doc::entity;

struct Read {
    entity::Common common;
    entity::EntityKind kind;
};

// One entity record (its type name and the groups after its group 0).
std::optional<Read> read_entity(std::string_view type, Tags tags);

// The common properties of a record: layer, linetype, colour, lineweight, linetype scale,
// visibility, transparency, thickness, extrusion. Plot style and annotation scales keep their
// defaults.
entity::Common common(Tags tags);

// A point from the object coordinate system of an extrusion direction into world coordinates;
// unchanged for (0, 0, 1) within 1e-12 in each component.
brivok_geom::Vec3 ocs_n(brivok_geom::Vec3 extrusion, brivok_geom::Vec3 p);
inline brivok_geom::Vec3 ocs(const entity::Common& c, brivok_geom::Vec3 p) { return ocs_n(c.extrusion, p); }

// The single-line text of a TEXT, ATTDEF or ATTRIB record, mirrored back to world coordinates
// when its extrusion points down.
entity::Text text_from(Tags tags);

// The record readers behind `read_entity`, one per family.
entity::EntityKind line(Tags tags);
entity::EntityKind point(Tags tags);
entity::EntityKind circle(Tags tags, const entity::Common& c);
entity::EntityKind arc(Tags tags, const entity::Common& c);
entity::EntityKind ellipse(Tags tags, const entity::Common& c);
entity::LwPolyline lwpolyline(Tags tags, const entity::Common& c);
entity::EntityKind solid(Tags tags, const entity::Common& c, bool trace);
entity::EntityKind face3d(Tags tags);
entity::EntityKind wipeout(Tags tags);
entity::EntityKind leader(Tags tags);
brivok_geom::Spline spline(Tags tags);
entity::Helix helix(Tags tags);
entity::MText mtext(Tags tags, const entity::Common& c);
entity::Attrib attdef(Tags tags);
entity::Insert insert(Tags tags, const entity::Common& c);
// True when the record is the paper view of a layout (its BRIVOK extended data starts with the
// keyword PAPERVIEW): such a VIEWPORT record yields no entity.
bool is_paper_view(Tags tags);
entity::Viewport viewport(Tags tags);
entity::Dimension dimension(Tags tags, const entity::Common& c);
brivok_doc::gdt::Tolerance tolerance(Tags tags);
entity::Table acad_table(Tags tags);
// A HATCH record; none when its boundary data cannot be used. The mirror step for a downward
// extrusion is applied by `read_entity`.
std::optional<entity::Hatch> hatch(Tags tags);

}  // namespace brivok_io::dxf_read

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

// The groups every entity record is looked at for, found in one pass that stops at the next
// group 0 (so a section's groups can be scanned record by record): those of the common
// properties, and those of the sequence reader (handle, paper-space flag, attribute-run flag,
// owner: the first 330 outside 102 groups and before the extended data).
struct Scan {
    std::size_t end = 0;  // the number of groups before the next group 0
    const Tag *g5 = nullptr, *g66 = nullptr, *g67 = nullptr, *owner = nullptr;
    const Tag *g8 = nullptr, *g6 = nullptr, *g62 = nullptr, *g420 = nullptr, *g370 = nullptr, *g48 = nullptr,
              *g60 = nullptr, *g440 = nullptr, *g39 = nullptr, *g210 = nullptr, *g220 = nullptr, *g230 = nullptr;
};
Scan scan(Tags tags);

// The same as an entity with handle 0, built in place, from the record's scan.
std::optional<entity::Entity> entity_of(std::string_view type, Tags tags, const Scan& s);
// The kind of such a record into an entity whose common properties are read, its kind found by
// the record's name (`kind_of_dxf_name`); false, the kind left as it was, for a record that
// yields nothing.
bool kind_into(std::string_view type, std::optional<entity::EntityKind::Type> kind, Tags tags, entity::Entity& e);

// The common properties of a record: layer, linetype, colour, lineweight, linetype scale,
// visibility, transparency, thickness, extrusion. Plot style and annotation scales keep their
// defaults.
entity::Common common(Tags tags);
entity::Common common(const Scan& s);
// The same into properties that hold the defaults.
void common_into(const Scan& s, entity::Common& c);

// A point from the object coordinate system of an extrusion direction into world coordinates;
// unchanged for (0, 0, 1) within 1e-12 in each component.
brivok_geom::Vec3 ocs_n(brivok_geom::Vec3 extrusion, brivok_geom::Vec3 p);
inline brivok_geom::Vec3 ocs(const entity::Common& c, brivok_geom::Vec3 p) { return ocs_n(c.extrusion, p); }

// The record readers behind `read_entity`, one per family; the kinds of io/dxf_kinds/ are read
// by their own files.

}  // namespace brivok_io::dxf_read

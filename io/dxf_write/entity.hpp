// The entity writer: the DXF records of one entity (its record type, the head every entity
// shares, the groups of its kind and its sub-records), appended to the tag list of a write.
//
// Coordinates are written as the records store them, in world coordinates; angles held in
// radians are written in degrees; reals that are not finite are written as 0. Sub-records
// (VERTEX, ATTRIB, SEQEND) take new handles from the writer. Nothing here fails.
#pragma once

#include <optional>
#include <string_view>

#include "doc/drawing_fwd.hpp"
#include "doc/entity_fwd.hpp"
#include "io/dxf_write/writer.hpp"

namespace brivok_doc::entity {
struct Common;
}  // namespace brivok_doc::entity

namespace brivok_io::dxf_write {

// The records of an entity owned by the block record `owner`; `paper` marks the first layout's
// entities written in the ENTITIES section. Entities of an unknown kind write nothing (the round
// trip places their kept records).
void entity(W& w, const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e, std::string_view owner,
            bool paper, const Ctx& ctx);

// The head after the record type: 5 handle, the reactor and extension dictionary groups of an
// associative dimension, 330 owner, 100 AcDbEntity, 67, the properties, 48, 60, 440, 390, and the
// subclass marker.
void common_x(W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper, std::string_view subclass,
              const AssocObj* assoc);
// The record's group 0 and its head, in the words of the kind's descriptor (its record name and
// first subclass marker).
void head(W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper,
          const AssocObj* assoc = nullptr);
// The kind's second subclass marker (AcDbArc, AcDbHelix, AcDbTable, ...) as group 100.
void second_subclass(W& w, const brivok_doc::entity::Entity& e);

// 8 layer, 6 linetype, 62/420 colour and 370 lineweight of `props`. With a parent (attributes),
// ByLayer values are written explicitly where the parent's are not ByLayer.
void layer_and_props(W& w, const brivok_doc::entity::Common& props, const brivok_doc::entity::Common* parent);
// 48 linetype scale, 60 visibility and 440 transparency of `props`, each only when not the default.
void scale_and_visibility(W& w, const brivok_doc::entity::Common& props);

// radians x 180/pi, the one conversion of every angle written in degrees.
inline constexpr double kDegPerRad = 57.29577951308232;
// degrees x pi/180, as the reader converts an angle it reads in degrees.
inline constexpr double kRadPerDeg = 0.017453292519943295;

// An angle in radians as the degrees to write: of radians x 180/pi and the doubles next to it
// that the reader turns back into the very same radians, the one of fewest digits, radians x
// 180/pi among equals (an angle read as 250 is written as 250, not as 250.00000000000003; one
// read as 127.1333148556879 keeps its digits).
double degrees(double rad);

}  // namespace brivok_io::dxf_write

// Regions in DXF: a region is written as closed LWPOLYLINE records, one per loop, and the
// program's xdata on the first record carries the region's structure (REGION: the first loop's
// outer flag and every further loop with its vertices); the further records are marked
// REGIONPART so that a reader that knows them drops them and others still see the loops.
//
// Every further loop is repeated in the first record's xdata whatever its size, so a region
// keeps its holes through a round trip. Reading never fails: broken loops are dropped.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "doc/entity/kind.hpp"
#include "doc/entity/polylines.hpp"
#include "doc/entity/region.hpp"
#include "dxf/tag.hpp"
#include "geom/polyline.hpp"

namespace brivok_io::dxf_region {

using brivok_dxf::Tag;
using brivok_dxf::TagList;

// Reading limits of one region.
inline constexpr std::size_t kMaxLoops = 10'000;
inline constexpr std::size_t kMaxXdataVertices = 1'000'000;

// The polyline groups of one loop after the subclass marker: 90 count, 70 1, then 10/20 and a
// 42 for every finite non-zero bulge.
TagList polyline_tags(std::span<const brivok_geom::PolyVertex> vertices);
// One LWPOLYLINE body (polyline groups, then xdata) per loop in loop order; empty without loops.
// The writer gives the first the region's own handle and each further one a new handle.
std::vector<TagList> polylines(const brivok_doc::entity::Region& region);

// A region rebuilt from an LWPOLYLINE record: none when the record is a further part of a
// region (it is dropped), the polyline unchanged when it carries no REGION xdata, else the region.
std::optional<brivok_doc::entity::EntityKind> from_polyline(std::span<const Tag> tags,
                                                            brivok_doc::entity::LwPolyline poly);

}  // namespace brivok_io::dxf_region

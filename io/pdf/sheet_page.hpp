// SheetPage: one prepared PDF page. The display list of one space built in plot mode (lineweight
// pens already turned into fills), how its coordinates land on the page, the layers that get an
// optional content group on it and its link areas. A plain record, made by the sheet preparation
// and read by the fonts, the content stream and the document assembly.
//
// Page coordinates are PDF points (1/72 inch). A drawing point v lands at
//   page(v) = ((v − origin) × scale + offset) × points_per_unit
// on each axis (no rotation, no mirroring).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geom/bounds.hpp"
#include "geom/vec.hpp"
#include "render/display_list.hpp"

namespace brivok_io::pdf {

using brivok_geom::Bounds2;
using brivok_geom::Vec2;

// PDF points per millimetre (72 / 25.4).
inline constexpr double kPointsPerMm = 2.834645669291339;

// A link area in points and its target.
struct PageLink {
    Bounds2 rect;
    std::string url;

    friend bool operator==(const PageLink&, const PageLink&) = default;
};

struct SheetPage {
    brivok_render::DisplayList display;  // drawing units; per-primitive layers and texts filled
    std::vector<std::uint32_t> layers;   // layer table indices with a group here, in first-use order
    std::vector<PageLink> links;         // in the order of the options' link list
    std::string name;                    // the layout name, or "Model"
    Vec2 size;                           // page width and height, points
    Vec2 origin;                         // the drawing point placed at offset
    Vec2 offset;                         // where origin lands, paper units
    double scale = 1.0;                  // paper units per drawing unit
    double points_per_unit = kPointsPerMm;  // points per paper unit
    Bounds2 clip;                        // what page content is clipped to, points

    Vec2 page(Vec2 v) const {
        return {((v.x - origin.x) * scale + offset.x) * points_per_unit,
                ((v.y - origin.y) * scale + offset.y) * points_per_unit};
    }
};

}  // namespace brivok_io::pdf

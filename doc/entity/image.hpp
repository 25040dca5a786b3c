// The raster image reference and the wipeout (a polygon that masks what lies below it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json_sink.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {

struct Image {
    brivok_geom::Vec3 insert;               // lower-left corner
    brivok_geom::Vec3 u{1.0, 0.0, 0.0};     // one pixel along the bottom edge
    brivok_geom::Vec3 v{0.0, 1.0, 0.0};     // one pixel along the left edge
    brivok_geom::Vec2 size;                 // width and height in pixels
    std::string path;                       // image file, as stored
    std::string name;                       // name of the image definition
    std::vector<brivok_geom::Vec2> clip;    // clip boundary in pixel coordinates
    bool clipping = false;
    std::uint16_t display = 0;              // display flags
    std::uint8_t brightness = 50;
    std::uint8_t contrast = 50;
    std::uint8_t fade = 0;
    brivok_geom::Vec2 pixelSize;            // of the image definition, drawing units
    std::uint8_t resolutionUnits = 0;       // resolution units code of the image definition

    friend bool operator==(const Image&, const Image&) = default;
};

struct Wipeout {
    std::vector<brivok_geom::Vec2> boundary;  // closed implicitly from the last point to the first
    double elevation = 0.0;                   // height of the plane it lies in

    friend bool operator==(const Wipeout&, const Wipeout&) = default;
};

// Members in declared order without braces ("name" left out when empty, "clip" when empty);
// serialize writes them as an object.
void serialize_members(brivok_base::json::Sink& s, const Image& r);
void serialize_members(brivok_base::json::Sink& s, const Wipeout& r);
void serialize(brivok_base::json::Sink& s, const Image& r);
void serialize(brivok_base::json::Sink& s, const Wipeout& r);

}  // namespace brivok_doc::entity

// Raster images in DXF: the IMAGEDEF, IMAGEDEF_REACTOR, image dictionary and RASTERVARIABLES
// objects a written file needs and their handles, the groups of an IMAGE record after its
// subclass marker, and on reading the image with the path, name, pixel size and units of the
// definition its 340 group names. Nothing here fails; non-finite reals are written as 0.0.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "doc/drawing_fwd.hpp"
#include "doc/entity/image.hpp"
#include "doc/entity_fwd.hpp"
#include "dxf/tag.hpp"

namespace brivok_dxf {
struct Section;
}
namespace brivok_doc::store {
class EntityStore;
}

namespace brivok_io::dxf_image {

using brivok_dxf::Tag;
using brivok_dxf::TagList;
using Tags = std::span<const Tag>;
using brivok_doc::entity::Image;

inline constexpr std::size_t kMaxClip = 100'000;

struct PlannedDef {
    std::string handle;
    std::string name;         // unique in the plan, ASCII case ignored
    std::string source_name;  // the name of the images it serves, as stored
    std::string path;
    brivok_geom::Vec2 size;
    brivok_geom::Vec2 pixelSize;
    std::uint8_t resolutionUnits = 0;
    std::vector<std::pair<std::string, std::uint64_t>> reactors;  // (reactor handle, image handle)
};

struct Plan {
    std::vector<PlannedDef> defs;
    std::string dictionary;  // ACAD_IMAGE_DICT; empty without definitions
    std::string variables;   // ACAD_IMAGE_VARS; empty without definitions
    // Image entity handle -> (definition handle, reactor handle).
    std::unordered_map<std::uint64_t, std::pair<std::string, std::string>> images;

    bool any() const { return !defs.empty(); }
};

// The definitions of the images among `entities` (in writing order); `next_handle` gives the
// writer's handles. A drawing without images takes no handle.
Plan plan(std::span<const brivok_doc::entity::Entity* const> entities, const std::function<std::string()>& next_handle);
// The record's groups both ways, in the kind's file (io/dxf_kinds/image.cpp): the groups after
// "100" "AcDbRasterImage".
TagList entity_tags(const Image& image, std::string_view def, std::string_view reactor);
// The image dictionary (owned by `root`), each definition with its reactors, and the raster
// variables; empty when the plan has no definition.
TagList objects(const Plan& plan, std::string_view root);

// The image of a record (io/dxf_kinds/image.cpp), without path, name, pixel size and units (those come from `resolve`).
Image read_entity(Tags tags);

struct Def {
    std::string path;
    std::string name;
    brivok_geom::Vec2 pixel;
    bool pixel_ok = false;
    std::uint8_t units = 0;
};
// Gives every image of the drawing the values of the definition its record names.
void resolve(std::span<const brivok_dxf::Section> sections, brivok_doc::Drawing& d);
void fill(brivok_doc::store::EntityStore& store, const std::unordered_map<std::uint64_t, Def>& defs);

}  // namespace brivok_io::dxf_image

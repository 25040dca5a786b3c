// The drawing context of an entity (Ctx): where its coordinates go, what it inherits from the
// block references around it, which layers a viewport freezes or recolours, and the tag of its
// primitives. Resolved: an entity's visibility, ink, lineweight and linetype in a context.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "color/color.hpp"
#include "doc/entity/lineweight.hpp"
#include "geom/mat.hpp"
#include "render/display_list.hpp"

namespace brivok_doc {
struct Drawing;
namespace tables {
struct Linetype;
}
}  // namespace brivok_doc

namespace brivok_render {

using brivok_color::Color;
using brivok_doc::entity::Lineweight;

struct Ctx {
    std::optional<std::size_t> block_style;   // named plot style that "ByBlock" entities take
    std::string block_linetype = "Continuous";  // linetype that ByBlock entities take
    std::optional<std::string> block_layer;   // layer that entities on "0" take
    const brivok_doc::Drawing* drawing = nullptr;  // read only; outlives the build
    // Viewport state, viewed (the viewport record outlives the drawing of its content).
    std::span<const std::string> frozen;
    std::span<const std::pair<std::string, Color>> layer_colors;
    brivok_geom::Mat3 transform;              // entity coordinates to list coordinates
    std::uint64_t depth = 0;                  // block nesting depth
    std::uint64_t tag = 0;                    // copied into every primitive
    double ltscale = 1.0;                     // extra factor on linetype scales
    Lineweight block_lineweight = Lineweight::default_weight();
    Color block_color = Color::index(7);

    // Output lengths to entity lengths: the square root of |det| of the transform, at least 1e-12.
    double scale() const;
};

struct Resolved {
    const brivok_doc::tables::Linetype* linetype = nullptr;  // none: continuous
    double ltscale = 1.0;
    float lineweight = 0.0f;  // millimetres
    Ink ink;
    bool visible = true;
};

// The ink of an entity colour given its layer's colour and the block colour: ByLayer and ByBlock
// decide by those; a logical colour left over, or ACI 7, is the contrast colour.
Ink ink(Color entity, Color layer, Color block);

}  // namespace brivok_render

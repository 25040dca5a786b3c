// The drawing context of an entity (Ctx): where its coordinates go, what it inherits from the
// block references around it, which layers a viewport freezes or recolours, and the tag of its
// primitives. Resolved: an entity's visibility, ink, lineweight and linetype in a context.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <string_view>

#include "color/color.hpp"
#include "doc/drawing_fwd.hpp"
#include "doc/entity/lineweight.hpp"
#include "doc/entity_fwd.hpp"
#include "geom/mat.hpp"
#include "render/display_list.hpp"

namespace brivok_doc::tables {
struct Layer;
struct Linetype;
}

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
    // The first viewport override for the layer, else the colour of the drawing's layer of that
    // name, else none (names compared ignoring ASCII case).
    std::optional<Color> layer_color(std::string_view layer) const;
    // The layer an entity on `layer` is drawn on: "0" becomes block_layer when there is one.
    std::string_view effective_layer(std::string_view layer) const;
};

struct DrawingVars;

// Drawing::layer remembered by exact name for the length of one build, in which the drawing does
// not change: entities name a handful of layers, and the table is searched name by name.
class LayerMemo {
public:
    const brivok_doc::tables::Layer* find(const brivok_doc::Drawing& drawing, std::string_view name);

private:
    struct Slot {
        const brivok_doc::Drawing* drawing = nullptr;
        std::string name;
        const brivok_doc::tables::Layer* layer = nullptr;
    };
    static constexpr std::size_t kSlots = 256;
    Slot slots_[kSlots];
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

// The context of a top-level entity: the given transform, tag and viewport layer state, the
// top-level values for the rest. The drawing and the viewport lists must outlive it.
Ctx top_ctx(const brivok_doc::Drawing& drawing, const brivok_geom::Mat3& transform, std::uint64_t tag,
            std::span<const std::string> frozen, std::span<const std::pair<std::string, Color>> layer_colors);

// The context of the contents of a block reference: the reference's layer, colour, lineweight and
// linetype become what layer "0" and ByBlock entities inside take; its transform applies first.
Ctx sub_ctx(const Ctx& parent, const brivok_doc::entity::Entity& reference, const brivok_geom::Mat3& transform);

// The default lineweight in millimetres: LWDEFAULT 0 to 211 as hundredths, else 0.25.
float default_lineweight(const brivok_doc::Drawing& drawing);

// An entity's visibility, ink, lineweight, linetype and linetype scale in a context. plot: layers
// marked not to plot hide their entities. LTSCALE and LWDEFAULT come from vars when given, else
// from the drawing's header; layers are looked up through `layers` when given.
Resolved resolve_common(const Ctx& ctx, const brivok_doc::entity::Common& common, bool plot,
                        const DrawingVars* vars = nullptr, LayerMemo* layers = nullptr);

}  // namespace brivok_render

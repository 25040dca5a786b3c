// Viewport: a paper-space window onto model space, with its per-viewport layer settings and the
// optional entity that clips it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_sink.hpp"
#include "color/color.hpp"
#include "doc/handle.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {

struct Viewport {
    brivok_geom::Vec3 center;            // on the paper
    double width = 0.0;                  // on the paper
    double height = 0.0;
    brivok_geom::Vec2 viewCenter;        // model-space centre shown
    double viewHeight = 0.0;             // model-space height shown
    std::uint32_t id = 0;                // viewport number
    bool locked = false;                 // zoom and pan are locked
    std::vector<std::string> frozenLayers;
    brivok_color::LayerColors layerColors;  // per-viewport layer colours
    std::optional<Handle> clip;          // the entity that clips the viewport
    bool on = true;
    double twist = 0.0;                  // view twist, radians counter-clockwise; 0 untwisted

    friend bool operator==(const Viewport&, const Viewport&) = default;
};

// Members in declared order without braces; "layerColors" is left out when empty, "clip" when
// absent and "twist" when 0 ("frozenLayers" is always written). serialize writes them as an object.
void serialize_members(brivok_base::json::Sink& s, const Viewport& r);
void serialize(brivok_base::json::Sink& s, const Viewport& r);

}  // namespace brivok_doc::entity

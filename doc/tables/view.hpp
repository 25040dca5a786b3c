// Named views, saved user coordinate systems and tiled model-space viewport configurations.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geom/vec.hpp"

namespace brivok_doc::tables {

struct NamedView {
    std::string name;
    std::optional<std::string> layerState;  // the layer state saved with the view ("*VIEW " + name)
    std::optional<std::string> layout;      // a paper-space view's layout (may be empty); none for model space
    double centerX = 0.0;
    double centerY = 0.0;
    double height = 1.0;
    double width = 1.0;
    double twist = 0.0;  // radians

    friend bool operator==(const NamedView&, const NamedView&) = default;
};

// The layer state that keeps the layer snapshot of the view of this name: "*VIEW " + the name.
// A view name holds no asterisk, so no view name is a snapshot's name.
std::string view_snapshot_name(std::string_view view_name);

struct Ucs {
    std::string name;
    brivok_geom::Vec3 origin;
    brivok_geom::Vec3 xAxis{1.0, 0.0, 0.0};
    brivok_geom::Vec3 yAxis{0.0, 1.0, 0.0};

    friend bool operator==(const Ucs&, const Ucs&) = default;
};

struct VportTile {
    brivok_geom::Vec2 lowerLeft;               // fractions 0 to 1 of the drawing area
    brivok_geom::Vec2 upperRight{1.0, 1.0};
    brivok_geom::Vec2 viewCenter;              // drawing units
    double viewHeight = 1.0;
    double aspect = 0.0;                       // 0 when a file gives none

    friend bool operator==(const VportTile&, const VportTile&) = default;
};

struct VportConfig {
    std::string name;              // "*Active" for the tiling in use
    std::vector<VportTile> tiles;  // shown to users numbered from 1

    // The name is "*Active", ignoring ASCII case.
    bool is_active() const;

    friend bool operator==(const VportConfig&, const VportConfig&) = default;
};

}  // namespace brivok_doc::tables

// Hatch: boundary loops filled solid, with a pattern or with a gradient. HatchLoop is also the
// loop of a region.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_sink.hpp"
#include "color/color.hpp"
#include "doc/handle.hpp"
#include "doc/pattern_line.hpp"
#include "geom/polyline.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {

// A closed bulge loop, an outer boundary or a hole.
struct HatchLoop {
    std::vector<brivok_geom::PolyVertex> vertices;
    bool outer = true;
    std::vector<Handle> sources;  // the boundary objects the loop was made from

    friend bool operator==(const HatchLoop&, const HatchLoop&) = default;
};

struct Gradient {
    std::string name;
    brivok_color::Color color1;
    brivok_color::Color color2;
    double angle = 0.0;  // radians
    bool centered = false;

    friend bool operator==(const Gradient&, const Gradient&) = default;
};

struct Hatch {
    std::string pattern;               // pattern name
    bool solid = false;                // solid fill instead of a pattern
    std::vector<HatchLoop> loops;
    double scale = 1.0;                // pattern scale
    double angle = 0.0;                // pattern angle, radians
    bool associative = false;          // the loops follow their boundary objects
    std::uint8_t style = 0;            // hatch style code (DXF group 75)
    double elevation = 0.0;
    std::optional<Gradient> gradient;
    brivok_geom::Vec2 origin;          // pattern origin
    std::optional<brivok_color::Color> background;
    std::vector<PatternLine> patternLines;  // the pattern's line families as this hatch uses them

    friend bool operator==(const Hatch&, const Hatch&) = default;
};

// The deepest nesting of a loop that a hatch of this island style fills: 1 for the outer style,
// 0 for ignore; none for normal (and unknown codes), where every loop counts.
std::optional<std::size_t> island_depth_kept(std::uint8_t style);

// The pattern turned over in its own plane, across its x axis: each family runs at the negated
// angle and steps to the other side. A built-in name can't say so, so its lines are taken on.
// With the hatch angle reflected too, this is what a mirror draws of the pattern.
void reflect_pattern(Hatch& h);

// "sources" is left out when empty.
void serialize(brivok_base::json::Sink& s, const HatchLoop& l);
void serialize(brivok_base::json::Sink& s, const Gradient& g);
// The members in declared order ("gradient" and "background" null when absent, "patternLines"
// left out when empty), without braces (they follow an entity kind's "type"); serialize writes
// them as an object.
void serialize_members(brivok_base::json::Sink& s, const Hatch& h);
void serialize(brivok_base::json::Sink& s, const Hatch& h);

}  // namespace brivok_doc::entity

// What the kinds of dimension geometry share while one dimension is built: the sizes after the
// dimension scale, the arrowhead kinds, text measurement and the common drawing steps. Private to
// the dimension geometry.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/dim_style.hpp"
#include "doc/entity/dimension.hpp"
#include "fonts/mtext.hpp"
#include "render/dim/arrowhead.hpp"
#include "render/dim/geometry.hpp"

namespace brivok_render::dim::internal {

// A text box's width and height.
struct Extent {
    double w = 0.0;
    double h = 0.0;
};

struct Work {
    const brivok_doc::entity::Dimension& d;
    const brivok_doc::tables::DimStyle& st;  // overrides applied
    const DimTextSettings& settings;
    double k = 1.0;     // dimension scale
    double asz = 0.0;   // arrow size
    double th = 0.0;    // text height
    double gap = 0.0;
    double tick = 0.0;
    bool ticks = false;  // ticks replace the arrowheads
    Arrowhead first = Arrowhead::ClosedFilled;
    Arrowhead second = Arrowhead::ClosedFilled;
    double width_factor = 1.0;
    DimGeometry g;
    Vec2 text_pos;       // working text position
    double rotation = 0.0;  // working text rotation

    Work(const brivok_doc::entity::Dimension& dim, const brivok_doc::tables::DimStyle& style, double scale,
         const DimTextSettings& text_settings);

    // The laid-out size of an MTEXT text at height th; (0, 0) for an empty text or empty bounds.
    Extent measure_text(std::string_view text);
    // The width two blanks add between two texts.
    double two_blank_width();
    // The dimension's own text (g.text) laid out by p, from the lines its measurement laid out
    // when it has been measured: p differs from the measurement only in insert and rotation.
    brivok_fonts::MTextLayout own_text_layout(const brivok_fonts::MTextParams& p);

    // Draws an arrowhead (or a tick when ticks are used) at the tip pointing along dir; returns
    // how far the dimension line is to be cut back at that end.
    double place_arrow(Arrowhead kind, Vec2 tip, Vec2 dir);
    // The part of the segment a → b whose parameters along origin + t·u lie in [lo, hi], as a
    // Dim line.
    void segment_within(Vec2 origin, Vec2 u, double lo, double hi, Vec2 a, Vec2 b);
    // The extension line from the origin point o to the dimension-line point p.
    void extension_line(Vec2 o, Vec2 p, bool second);

    // The kind branches.
    void linear();
    void angular();
    void arc_length();
    void radial();
    void jogged_radius();
    void ordinate();

private:
    std::vector<std::pair<std::string, Extent>> measured_;
    std::optional<brivok_fonts::mtext::PreparedMText> own_;  // the lines of own_text_
    std::string own_text_;
};

// x and y of a record point.
inline Vec2 xy(const brivok_geom::Vec3& p) { return {p.x, p.y}; }

// An angle in [0, 2π) turned by π when text along it would read upside down.
double readable(double a);
// Half the extent of a w × h text box rotated by r along the unit direction d.
double half_extent(Extent e, double r, Vec2 d);
// The direction of an angle, exact at multiples of 30° and 45° (sin 30° is 0.5, not 0.49999…),
// so a dimension turned by such a step measures and places as an unturned one does.
inline Vec2 dir_of(double a) { return Vec2::from_angle(a); }
// The angle of a direction in [0, 2π), exact where the direction is one of those.
inline double angle_of_dir(Vec2 v) { return v.angle(); }

}  // namespace brivok_render::dim::internal

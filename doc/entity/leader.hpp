// Leaders (a path with an optional arrowhead) and multileaders (several leader lines to one
// landing point, with text or block content).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/json_sink.hpp"
#include "doc/entity/insert.hpp"
#include "doc/entity/mtext.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {

struct Leader {
    std::vector<brivok_geom::Vec3> vertices;  // the path
    bool arrow = false;                       // an arrowhead is drawn
    bool spline = false;                      // the path is drawn as a spline through the vertices
    std::string style;                        // dimension style name

    friend bool operator==(const Leader&, const Leader&) = default;
};

struct MLeader {
    // Each leader line runs through its vertices and then to the landing point.
    std::vector<std::vector<brivok_geom::Vec3>> leaders;
    brivok_geom::Vec3 landing;
    double dogleg = 0.0;          // length of the landing line
    std::optional<MText> text;
    std::string style;            // multileader style name
    double arrowSize = 0.0;
    bool spline = false;          // each leader line is a spline fitted through its points
    std::optional<Insert> block;

    // The drawn leader lines: per leader its vertices (x, y) and then the landing point; with the
    // spline flag, a path of three or more points becomes the fitted spline through them,
    // tessellated at 0.001. A leader without vertices gives the landing point alone.
    std::vector<std::vector<brivok_geom::Vec2>> leader_paths() const;
    // The side away from the first leader line's last segment, +1 right, -1 left; none without
    // a leader that leaves the landing sideways.
    std::optional<double> leader_side() const;
    // The side of the landing point the landing line runs to and the content sits on: +1 right,
    // -1 left. Towards a text content off the landing's x; else away from the first leader
    // line; else right (a centred block's insertion point may lie on either side).
    double content_side() const;
    // The far end of the landing line, where the content attaches.
    brivok_geom::Vec2 landing_end() const;
    // A new landing line length, the content moved along with the line's end.
    void set_dogleg(double length);
    // Moves the text and the block content by (dx, dy), a block with its attributes.
    void move_content(double dx, double dy);
    void move_block(double dx, double dy);

    friend bool operator==(const MLeader&, const MLeader&) = default;
};

// The members in declared order ("text" and "block" null when absent), without braces (they
// follow an entity kind's "type"); serialize writes them as an object.
void serialize_members(brivok_base::json::Sink& s, const Leader& l);
void serialize(brivok_base::json::Sink& s, const Leader& l);
void serialize_members(brivok_base::json::Sink& s, const MLeader& m);
void serialize(brivok_base::json::Sink& s, const MLeader& m);

}  // namespace brivok_doc::entity

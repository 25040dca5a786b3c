// MLine: a multiline, a band of parallel element lines drawn along a path of vertices, with the
// full copy of its style that all of its geometry is computed from, its cuts (stretches where an
// element is not drawn), and the geometry itself: the visible element pieces, the caps, the
// joints and the fill rings. Everything is computed afresh from the record on every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/json_sink.hpp"
#include "doc/entity/mline/style.hpp"
#include "geom/curve.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity::mline {

// Which line of the band runs on the vertices: the largest offset, offset zero, the smallest.
enum class MLineJust : std::uint8_t { Top, Zero, Bottom };

// A gap in one element along the segment that starts at the vertex holding the cut; distances
// along the element's line from its point at that vertex.
struct MLineCut {
    std::size_t element = 0;  // index into def.elements
    double start = 0.0;
    double end = 0.0;

    friend bool operator==(const MLineCut&, const MLineCut&) = default;
};

struct MLineVertex {
    brivok_geom::Vec3 p;          // z is carried, not used
    std::vector<MLineCut> cuts;   // of the segment starting here (the closing one for the last vertex)

    friend bool operator==(const MLineVertex&, const MLineVertex&) = default;
};

// One visible piece of an element line.
struct MLinePiece {
    std::size_t element = 0;
    brivok_geom::Vec2 start;
    brivok_geom::Vec2 end;

    friend bool operator==(const MLinePiece&, const MLinePiece&) = default;
};

struct MLineGeometry {
    std::vector<MLinePiece> lines;                          // element pieces, segment by segment
    std::vector<brivok_geom::Segment> extras;               // cap lines and arcs, then joints
    std::vector<std::vector<brivok_geom::Vec2>> fills;      // one ring open, two closed, none unfilled
};

struct MLine {
    std::string style = "STANDARD";  // the name the multiline was made with
    MLineStyle def;                   // the copy every geometry operation reads
    double scale = 1.0;               // factor on every offset; negative mirrors the band; non-finite counts as 1
    MLineJust justification = MLineJust::Top;
    bool closed = false;
    bool noStartCaps = false;
    bool noEndCaps = false;
    std::vector<MLineVertex> vertices;

    // A multiline on the points (z 0, no cuts) with a copy of the style; nothing is cleaned or
    // tested.
    static MLine make(const MLineStyle& style, std::span<const brivok_geom::Vec2> points, bool closed,
                      MLineJust justification, double scale);

    // x and y of every vertex.
    std::vector<brivok_geom::Vec2> points() const;
    // One unit direction per segment ((0, 0) for a piece of 1e-9 or less): n − 1 open, n closed,
    // none below two vertices.
    std::vector<brivok_geom::Vec2> directions() const;
    // One vector per vertex: an element at effective offset o passes through P[i] + o·M[i].
    // Zero-length segments are skipped when the neighbouring directions are looked up.
    std::vector<brivok_geom::Vec2> miters() const;
    // The effective offset of every element: (offset − reference of the justification) × scale.
    std::vector<double> offsets() const;
    // Empty for fewer than two vertices or a non-finite vertex coordinate.
    MLineGeometry geometry() const;
    // The element pieces as straight segments, then the extras; the fill is dropped.
    std::vector<brivok_geom::Segment> segments() const;

    friend bool operator==(const MLine&, const MLine&) = default;
};

// Moves vertices in the plane (z kept; an index past the end is passed over) with the gaps
// staying where they lay along the path: on a segment whose start alone moved they keep their
// distance from its end, on the others from its start, whose corner may have turned.
void move_vertices(MLine& m, std::span<const std::pair<std::size_t, brivok_geom::Vec2>> moves);
// One vertex moved so.
void move_vertex(MLine& m, std::size_t i, brivok_geom::Vec2 to);

// The visible intervals of a piece of length len once the gaps (lo, hi) are taken out: empty and
// reversed gaps ignored, overlapping and touching ones merged, nothing shorter than 1e-12 kept.
std::vector<std::pair<double, double>> pieces(std::vector<std::pair<double, double>> cuts, double len);

// JSON: "top", "zero", "bottom"; a cut {"element","start","end"}; a vertex {"p","cuts"} with
// "cuts" left out when empty. serialize_members writes the multiline's members ("style", "def",
// "scale", "justification", "closed", "noStartCaps", "noEndCaps", "vertices") without braces,
// after the entity kind's "type"; serialize writes them as an object.
void serialize(brivok_base::json::Sink& s, MLineJust j);
void serialize(brivok_base::json::Sink& s, const MLineCut& c);
void serialize(brivok_base::json::Sink& s, const MLineVertex& v);
void serialize_members(brivok_base::json::Sink& s, const MLine& m);
void serialize(brivok_base::json::Sink& s, const MLine& m);

}  // namespace brivok_doc::entity::mline

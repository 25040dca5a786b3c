// MLEDIT's tools and the geometry they share. A tool never makes geometry of its own: it adds,
// changes or removes the cuts kept on the vertices (the multiline leaves those stretches out when
// it is drawn), moves, adds or removes vertices, or joins two multilines into one.
//
// Terms: segment i runs from vertex i to vertex (i + 1) mod n, so its cuts are those of vertex i;
// an open multiline has the segments 0 to n − 2, a closed one 0 to n − 1. The element line of
// element e on segment i runs from P[i] + M[i]·O[e] to P[j] + M[j]·O[e] (P the vertex points, M
// the miters, O the drawn offsets), and a cut {e, start, end} on vertex i is measured along it
// from its first point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/cmd/draw/mline.hpp"
#include "geom/curve.hpp"

namespace brivok_engine::cmd::draw2::mline {

using brivok_doc::entity::mline::MLineCut;
using brivok_doc::entity::mline::MLineVertex;
using brivok_geom::Vec2;
using Line = brivok_geom::curve::Line;

// The tools in keyword order; the code is the position.
enum class Tool : std::uint8_t { CC, OC, MC, CT, OT, MT, CJ, AV, DV, CS, CA, WA };
inline constexpr std::string_view kToolKeywords[] = {"CC", "OC", "MC", "CT", "OT", "MT",
                                                     "CJ", "AV", "DV", "CS", "CA", "WA"};
// The tool whose keyword the trimmed text is, ASCII case ignored.
std::optional<Tool> tool_of(std::string_view text);
// The tools that join two multilines (CC to CJ) and the cut tools (CS, CA, WA).
inline bool is_pair(Tool t) { return t <= Tool::CJ; }
inline bool is_cut(Tool t) { return t >= Tool::CS; }

// A tool adds a cut to a vertex only while it holds fewer than this many.
inline constexpr std::size_t kMaxCuts = 1000;

// The drawn form of a multiline: its vertex points, miters and drawn offsets.
struct Drawn {
    std::vector<Vec2> points;
    std::vector<Vec2> miters;
    std::vector<double> offsets;

    explicit Drawn(const MLine& m) : points(m.points()), miters(m.miters()), offsets(m.offsets()) {}
    // The element line of element e on segment i; none when an index is out of range.
    std::optional<Line> element_line(std::size_t e, std::size_t i) const;
};

// The segment nearest the point (the lower index on equal distances); none below two vertices.
std::optional<std::size_t> nearest_seg(const MLine& m, Vec2 q);
// Where the infinite lines cross, as the signed distance along a from its first point; none for
// parallel lines or a result that is not finite.
std::optional<double> meet(const Line& a, const Line& b);
// The index of the largest drawn offset (the later on ties) and of the smallest (the earlier on
// ties); none for no elements.
std::optional<std::pair<std::size_t, std::size_t>> outer(std::span<const double> offsets);
// Appends the cut {e, min(a, b), max(a, b)} to vertex i when it is a stretch, the vertex exists
// and holds fewer than kMaxCuts cuts.
void add_cut(std::vector<MLineVertex>& vertices, std::size_t i, std::size_t e, double a, double b);
// Cuts the listed elements of the target on segment i across the whole width of the other
// multiline's segment k (between its two outermost element lines).
void cut_across(MLine& target, std::size_t i, std::span<const std::size_t> elements, const MLine& other,
                std::size_t k);
// The gaps of segment i of `from` carried to segment k of `to`, a part of the same stretch of
// path: each gap stays where it was on its element's line, measured again from where that line
// now starts, and only the part on the new piece is kept. None are carried to a piece that runs
// the other way. They replace the cuts of vertex k.
void carry_cuts(const MLine& from, std::size_t i, MLine& to, std::size_t k);
// The multiline cut at the point x along segment c (extended when x lies beyond the segment):
// the part before it when keep_start, else the part after it; a closed multiline is opened there.
// The cut end has no caps and lies at the height of vertex c; the gaps of segment c stay where
// they were on what is left of it. None when c is no vertex index, the point is not finite, or
// fewer than two vertices would remain.
std::optional<MLine> trim_at(const MLine& m, std::size_t c, double x, bool keep_start);

// The multiline of the handle for a tool that changes it: refused on a locked layer.
std::expected<MLine, EngineError> editable(const Session& session, Handle handle);

// The tools: two multilines picked at p1 and p2 (CC to CJ); one multiline and a point (AV, DV);
// one multiline and the two ends of a stretch (CS, CA, WA). Every check runs before anything is
// stored.
std::expected<void, EngineError> mledit_pair(Session& session, Tool tool, Handle h1, Vec2 p1, Handle h2, Vec2 p2);
std::expected<void, EngineError> mledit_vertex(Session& session, Tool tool, Handle handle, Vec2 point);
std::expected<void, EngineError> mledit_cut(Session& session, Tool tool, Handle handle, Vec2 p1, Vec2 p2);

}  // namespace brivok_engine::cmd::draw2::mline

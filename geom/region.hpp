// Boundary detection: the closed boundary around a picked point among arbitrary objects that
// touch, cross, overlap or almost meet.
//
// Stage one turns the candidate objects, given as polylines tessellated beforehand, into a planar
// graph: polylines are cut at every crossing, end points within a tolerance become one node, and
// dangling ends within a gap distance are joined by a new edge. Stage two walks faces of that
// graph, picks the loop around the point, finds the islands inside it and produces polygons.
// Every edge remembers the index of the polyline it came from (its source), so callers can map a
// boundary back to their objects by position in the list they passed.
//
// All of it is bounded: at most 60000 pieces, a grid of at most 512 × 512 cells, at most
// 20000000 candidate piece pairs considered (every pair a cell offers counts, also one already
// tested in another cell), at most 50000 ends and 5000000 candidates for gap closing, step
// limits on every walk and at most 4096 islands. Nothing here fails loudly: each operation gives
// nothing and the caller decides what follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geom/bounds.hpp"
#include "geom/vec.hpp"

namespace brivok_geom::region {

// Key of the edge between nodes a and b: (min(a, b), max(a, b)).
using EdgeKey = std::pair<std::size_t, std::size_t>;
inline EdgeKey edge_key(std::size_t a, std::size_t b) { return a < b ? EdgeKey{a, b} : EdgeKey{b, a}; }
struct EdgeKeyHash {
    std::size_t operator()(const EdgeKey& k) const noexcept;
};

struct Graph {
    // Node positions; a node's number is its index.
    std::vector<Vec2> nodes;
    // The neighbours of each node in the order the edges were added; no node twice, never itself.
    std::vector<std::vector<std::size_t>> adjacency;
    // One (node of its first end, source) pair per piece, in piece order.
    std::vector<std::pair<std::size_t, std::size_t>> starts;
    // The source of each edge made from pieces (the first piece to make it) and of gap edges.
    std::unordered_map<EdgeKey, std::size_t, EdgeKeyHash> edge_owners;
};

// One straight stretch of an input polyline with the index of that polyline.
struct Piece {
    Vec2 a;
    Vec2 b;
    std::size_t source = 0;
};

// A closed figure inside a boundary but not connected to it.
struct Island {
    // Its outer boundary, counter-clockwise.
    std::vector<Vec2> points;
    // Ascending, without duplicates: the sources of every piece whose first end lies in it.
    std::vector<std::size_t> sources;
};

struct Boundary {
    // Counter-clockwise, without a repeated closing point.
    std::vector<Vec2> outer;
    std::vector<Island> islands;
    // Ascending, without duplicates: the sources of the outer loop's edges.
    std::vector<std::size_t> outer_sources;
};

// ---- Planar graph --------------------------------------------------------------------------

// The graph of the polylines: cut at crossings, ends merged within the tolerance (at least
// 1e-12), dangling ends within gap joined when the gap is finite and above the tolerance.
// Nothing when no piece is usable, beyond 60000 pieces, or beyond 20000000 candidate pairs.
std::optional<Graph> build_gap(std::span<const std::vector<Vec2>> polylines, double tolerance, double gap);
// The graph of the pieces without gap edges, for an effective tolerance t.
std::optional<Graph> build(std::span<const Piece> pieces, double t);
// One component number per node, numbered from 0 in order of each component's first node.
std::vector<std::size_t> components(const Graph& g);
// The same nodes with dangling edges removed until none is left; no starts, no edge owners.
Graph prune(const Graph& g);
// The positions of the given nodes; nothing when a number is not a node.
std::optional<std::vector<Vec2>> points(const Graph& g, std::span<const std::size_t> loop);

// ---- Loops and selection -------------------------------------------------------------------

// The face walk that keeps turning as far left as possible, starting with the edge from → to:
// the loop of nodes (first node not repeated), or nothing when it reaches no end within
// `limit` steps. A bounded face comes out counter-clockwise, the unbounded face clockwise.
std::optional<std::vector<std::size_t>> trace(const Graph& g, std::size_t from, std::size_t to, std::size_t limit);
// The node loop of the bounded face that contains p: the counter-clockwise walks started at the
// edges crossing the ray from p towards +x, nearest first, until one encloses p. Every face is
// walked once at most, so figures lying on the ray (a plate with a row of holes) cost only their
// own edges.
std::optional<std::vector<std::size_t>> outer_face(const Graph& g, Vec2 p);
// The counter-clockwise outer boundary of the figure of `start`, best called with the figure's
// lowest-leftmost node.
std::optional<std::vector<Vec2>> outside(const Graph& g, std::size_t start, std::size_t limit);
// The islands inside the outer loop around p (at most 4096), each tested by its start node and box.
std::vector<Island> islands(const Graph& g, std::span<const std::size_t> loop, Vec2 p);
// The node loop without its there-and-back runs, the walk x y x read as x, across the seam too.
std::vector<std::size_t> without_spikes(std::span<const std::size_t> loop);
// The outer face around p without those runs; nothing when fewer than three nodes are left.
std::optional<std::vector<std::size_t>> face_loop(const Graph& g, Vec2 p);

// The graph of a set of polylines built once and asked about many points: what the loop around
// each point and its islands need of the whole graph (its components and its pruned form) is
// worked out once too, so that a point costs its own face walk and island tests.
class Regions {
public:
    // As build_gap; nothing when it gives nothing.
    static std::optional<Regions> build(std::span<const std::vector<Vec2>> polylines, double tolerance, double gap);
    // What boundary_at_gap gives for the same polylines and point.
    std::optional<Boundary> at(Vec2 p) const;
    // The same, less the edges the walk runs out along and back (a line sticking into the area):
    // they bound nothing, so they are neither in the outer loop nor among its sources.
    std::optional<Boundary> face_at(Vec2 p) const;
    // Whether p lies within `reach` of an edge of the graph, gap edges included: on a boundary,
    // where no one face holds it.
    bool touches(Vec2 p, double reach) const;

private:
    Regions() = default;
    std::optional<Boundary> around(std::vector<std::size_t> loop, Vec2 p) const;
    Graph graph_;
    std::vector<std::size_t> components_;
    Graph pruned_;
};

// Entry points of the hatch, boundary and region commands.
std::optional<Boundary> boundary_at_gap(std::span<const std::vector<Vec2>> polylines, Vec2 p, double tolerance,
                                        double gap);
std::optional<std::vector<Vec2>> enclosing_loop_gap(std::span<const std::vector<Vec2>> polylines, Vec2 p,
                                                    double tolerance, double gap);
// As enclosing_loop_gap, less the runs out along a line and back, which bound nothing.
std::optional<std::vector<Vec2>> enclosing_face_gap(std::span<const std::vector<Vec2>> polylines, Vec2 p,
                                                    double tolerance, double gap);
// The outer outline of the whole figure when it is a single connected one.
std::optional<std::vector<Vec2>> outline(std::span<const std::vector<Vec2>> polylines, double tolerance, double gap);
// A point strictly inside the polygon: the middle of the widest inside span on five horizontal
// probe lines.
std::optional<Vec2> interior_point(std::span<const Vec2> polygon);
// The same for the polygon less the holes inside it, filled by the even-odd rule.
std::optional<Vec2> interior_point(std::span<const Vec2> polygon, std::span<const std::vector<Vec2>> holes);

// Where the closed outline `loop` lies against the closed `outline`, whose bounds are `box`, by
// the crossing rule. A point of the loop on the outline tells nothing (areas side by side, a hole
// in a frame's corner): further vertices, spread over the loop, then middles of its edges, are
// tried instead, a bounded number; a loop found on the outline at every probe lies `Along` it
// (the same area given twice), which the callers order by the loops' positions.
enum class Nesting : std::uint8_t { Outside, Inside, Along };
Nesting loop_nesting(std::span<const Vec2> loop, std::span<const Vec2> outline, const Bounds2& box);

// Whether loop `j` is nested in loop `k` of one list of loops: inside it, or along it and later
// in the list, so that an area given twice is a hole in itself as the even-odd fill has it.
bool loop_inside(std::span<const Vec2> loop, std::size_t j, std::span<const Vec2> outline, std::size_t k,
                 const Bounds2& box);

}  // namespace brivok_geom::region

// Exact points on curves that the intersection and nearest searches only see as chords.
// Ellipses and splines are tessellated for those searches, so a crossing or a nearest point found
// on a chord can lie off the true curve by up to the chord tolerance (a hundredth of a unit on
// an ellipse ten units across). These functions carry such a point onto the curves by Newton
// steps and answer none when that does not settle close by, so the chord point stays.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "doc/entity/prim.hpp"
#include "geom/curve.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::snap {

// Whether a primitive is tessellated into chords by `prim_segments`.
bool chorded(const brivok_doc::entity::Prim& prim);
// How far its chords may stray from a chorded primitive (0 for the others): the tolerance
// `prim_segments` cuts it at.
double chord_sag(const brivok_doc::entity::Prim& prim);

// A spline's points at evenly spaced parameters, from which a point near the curve finds its
// starting parameter.
struct SplineProbes {
    std::vector<double> ts;
    std::vector<brivok_geom::Vec2> pts;
};

// Crossings of the primitives of one search, polished; each spline's probes are computed once.
class CrossingPolisher {
public:
    explicit CrossingPolisher(const std::vector<brivok_doc::entity::Prim>& prims);
    ~CrossingPolisher();
    CrossingPolisher(const CrossingPolisher&) = delete;
    CrossingPolisher& operator=(const CrossingPolisher&) = delete;

    // The crossing of primitives i and j near `approx`, found on their pieces `pi` and `pj`;
    // each piece stands for its own primitive unless that primitive is chorded.
    std::optional<brivok_geom::Vec2> crossing(std::size_t i, const brivok_geom::Segment& pi, std::size_t j,
                                              const brivok_geom::Segment& pj, brivok_geom::Vec2 approx);

    // Where primitives i and j touch, or cross too shallowly for their chords to cross, near
    // `approx`, found on their pieces `pi` and `pj` that come within the chords' tolerance of
    // each other there: the touching point, or the crossings; none when the curves stay apart.
    std::vector<brivok_geom::Vec2> touches(std::size_t i, const brivok_geom::Segment& pi, std::size_t j,
                                           const brivok_geom::Segment& pj, brivok_geom::Vec2 approx);

private:
    const SplineProbes* probes(std::size_t i);

    const std::vector<brivok_doc::entity::Prim>& prims_;
    std::vector<std::unique_ptr<SplineProbes>> probes_;
};

// The foot of `cursor` on a chorded primitive near its chord point `approx`.
std::optional<brivok_geom::Vec2> polish_foot(const brivok_doc::entity::Prim& prim, brivok_geom::Vec2 approx,
                                             brivok_geom::Vec2 cursor);

}  // namespace brivok_engine::snap

// Helpers the solver's whole-drawing passes share (solve.cpp, edit.cpp, dof.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <span>
#include <vector>

#include "constraints/solve.hpp"
#include "doc/constraint.hpp"

namespace brivok_constraints::internal {

// The connected components of constraints that share objects: groups of positions in `cs`, in
// ascending order of their first-formed root, each group in the given order.
std::vector<std::vector<std::size_t>> components(std::span<const brivok_doc::constraint::Constraint* const> cs);

// The handles of every reference of the listed constraints, in constraint and reference order.
std::vector<brivok_doc::Handle> handles_of(std::span<const brivok_doc::constraint::Constraint* const> cs,
                                          std::span<const std::size_t> members);

// The component of the listed constraints (positions in `cs`), as build makes it: none when no
// constraint of it can be interpreted (those are added to `skipped`); fails when a dimensional
// value cannot be computed.
std::expected<std::optional<Comp>, SolveError> build_component(const brivok_doc::Drawing& drawing,
                                                              std::span<const brivok_doc::constraint::Constraint* const> cs,
                                                              std::span<const std::size_t> group,
                                                              const SolveOptions& options, Env& env,
                                                              std::vector<std::pair<std::uint32_t, std::string>>& skipped);

// Whether value i of a slot is a coordinate of a point, and of which axis (0 x, 1 y); radii,
// axes, ratios, angles and rotations are not.
std::optional<int> position_axis(const model::Slot& s, std::size_t i);

// The size of the geometry at these values: max(1, its widest extent along either axis, its
// largest other value (radius, axis, angle)), NaN ignored. Where the geometry lies has no part
// in it.
double sketch_size(const model::Model& m, std::span<const double> values);

// The scale of the solver's tolerances: max(1, largest |v|), NaN ignored, but for geometry far
// from the origin no more than its size or a thousandth of its distance from the origin, the
// larger (rounding there is some 1e-16 of that distance): a sketch at survey coordinates is held
// as closely as the same sketch at the origin.
double value_scale(const model::Model& m, std::span<const double> values);

// A point near x that the component's constraints (all but `excluded`) settle again after a
// small, fixed spread of the unknowns; none when the solve does not get there. Rank tests read
// first derivatives, and where curves touch two constraints can share them without one implying
// the other (an arc's end on a line and the arc tangent there): at such a point the rank is
// read again, away from the coincidence of derivatives.
std::optional<std::vector<double>> settled_nearby(const Comp& comp, std::optional<std::size_t> excluded,
                                                  std::span<const double> x);

}  // namespace brivok_constraints::internal

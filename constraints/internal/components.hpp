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

// max(1, largest |v|), NaN ignored.
double value_scale(std::span<const double> values);

// A point near x that the component's constraints (all but `excluded`) settle again after a
// small, fixed spread of the unknowns; none when the solve does not get there. Rank tests read
// first derivatives, and where curves touch two constraints can share them without one implying
// the other (an arc's end on a line and the arc tangent there): at such a point the rank is
// read again, away from the coincidence of derivatives.
std::optional<std::vector<double>> settled_nearby(const Comp& comp, std::optional<std::size_t> excluded,
                                                  std::span<const double> x);

}  // namespace brivok_constraints::internal

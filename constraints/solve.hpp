// Solving a drawing's constraints. The stored constraints are split into connected components
// (two constraints belong together when they refer, directly or through others, to a common
// object); each component becomes a Comp: the model of its objects, the residual equations of its
// constraints and a weight per unknown; each is solved by damped least squares. The geometry is
// written back only when every component converges; otherwise the drawing stays exactly as it
// was and the failure names the conflicting constraints.
//
// Nothing is kept between calls: every operation rebuilds what it needs from the drawing it is
// given. Whole-drawing passes consider the first 5000 constraints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "constraints/error.hpp"
#include "constraints/expr.hpp"
#include "constraints/lm.hpp"
#include "constraints/model.hpp"
#include "constraints/residual.hpp"
#include "doc/constraint.hpp"
#include "doc/drawing_fwd.hpp"

namespace brivok_constraints {

using brivok_doc::Handle;
using brivok_doc::constraint::Constraint;

// The most constraints a whole-drawing pass considers, and a drawing holds.
inline constexpr std::size_t kMaxConstraints = 5000;
// The most rows of a component, and the bound on free unknowns × rows², for the dense analyses
// (degrees of freedom); the solve itself works sparsely and has no such cap.
inline constexpr std::size_t kMaxComponentRows = 800;
inline constexpr double kMaxComponentWork = 4e8;
// Components of at most this many constraints are searched for conflicts one left out at a time.
inline constexpr std::size_t kMaxLeaveOneOut = 48;

// Which objects a solve keeps where they are and which it prefers to move (weight 0.01); a
// handle in both lists is held. A held object's values are not unknowns of the solve at all:
// they stay exactly as they are, to the last bit, and the rest of the sketch follows them (the
// solve fails when it cannot). Given the drawing before an edit, a held object that it holds
// too, with the same layout of values, is held only in the points and values the edit changed;
// its other values stay unknowns, weighted 10000 so that they move as little as they can.
struct SolveOptions {
    std::vector<Handle> held;
    std::vector<Handle> movable;
    const brivok_doc::Drawing* before = nullptr;
};

struct SolveReport {
    // The objects rewritten, component by component.
    std::vector<Handle> moved;
    // Constraints that could not be interpreted and took no part, with the reason.
    std::vector<std::pair<std::uint32_t, std::string>> skipped;
};

// One connected component, ready to solve.
struct Comp {
    // The component's objects; its values include the extra unknowns interpretation appended.
    model::Model model;
    std::vector<residual::Built> builts;  // in constraint order
    std::vector<double> weights;          // one per value: the cost of moving it
    std::vector<bool> pinned;             // per value: held where it is (SolveOptions), not solved for
    double tol = 1e-9;                    // 1e-9 × max(1, largest |value|)

    // The free unknowns (those no locking Fix holds), ascending; `excluded` leaves one Built out.
    // What the constraints leave free, for rank and freedom: held values count as free here.
    std::vector<std::size_t> free(std::optional<std::size_t> excluded = std::nullopt) const;
    // The unknowns a solve moves: the free ones that are not pinned.
    std::vector<std::size_t> unknowns(std::optional<std::size_t> excluded = std::nullopt) const;
    std::size_t rows(std::optional<std::size_t> excluded = std::nullopt) const;
    // Appends the residual vector at x, without the excluded Built's rows.
    void eval(std::span<const double> x, std::vector<double>& out, std::optional<std::size_t> excluded = std::nullopt) const;
    // The derivative matrix of eval at x for the given columns (lm::jacobian's matrix, entry for
    // entry), nudging each unknown only for the constraints that read it: a constraint's rows
    // depend on its objects' values and its own extra unknowns alone. x is restored.
    std::vector<double> jacobian(std::vector<double>& x, std::span<const std::size_t> cols,
                                 std::optional<std::size_t> excluded = std::nullopt) const;
    // The same matrix in compressed rows, from each constraint's exact derivatives
    // (Built::derivatives): the solver's own. x is restored.
    lm::Sparse sparse_jacobian(std::vector<double>& x, std::span<const std::size_t> cols,
                               std::optional<std::size_t> excluded = std::nullopt) const;
    // The matrix for rank tests: sparse_jacobian with every angle counted in the length it
    // swings (an arc's angles by its radius), so that no rank decision depends on the drawing's
    // size. x is restored.
    lm::Sparse rank_jacobian(std::vector<double>& x, std::span<const std::size_t> cols,
                             std::optional<std::size_t> excluded = std::nullopt) const;
    // Solves the unknowns from the model's values by damped least squares over sparse
    // derivatives; the full vector and whether it converged.
    std::expected<std::pair<std::vector<double>, bool>, SolveError> run(
        std::optional<std::size_t> excluded = std::nullopt) const;
    // The constraints to blame for a failed solve ending at x: those whose removal alone lets
    // the rest converge (components of up to 48), else those whose rows stay above 10 × tol.
    std::vector<std::uint32_t> conflicts(std::span<const double> x) const;
};

// The expression environment: the user parameters, then the named dimensional constraints.
Env env(const brivok_doc::Drawing& drawing);

// The current value of a dimensional constraint: of its name when the environment holds it,
// else of its expression. Fails with Param naming the name, or "#id" for an unnamed one.
std::expected<double, SolveError> constraint_value(Env& env, const Constraint& c);

// Whether a constraint could be solved here: its objects exist, can be constrained, and the
// references suit the kind. The refusal is the text users see.
std::expected<void, std::string> validate(const brivok_doc::Drawing& drawing, const Constraint& c);

// The residual equations of a constraint on a model (value: its evaluated value, ignored by
// geometric kinds). Extra unknowns are appended to the model's values and fitted there.
std::expected<residual::Built, std::string> interpret(const Constraint& c, model::Model& model, double value);

struct Build {
    std::vector<Comp> comps;
    std::vector<std::pair<std::uint32_t, std::string>> skipped;
};

// The components of the given constraints; fails when a dimensional value cannot be computed.
std::expected<Build, SolveError> build(const brivok_doc::Drawing& drawing, std::span<const Constraint* const> constraints,
                                       const SolveOptions& options);

// Solves the drawing's constraints and writes the solution into it; on failure the drawing is
// unchanged.
std::expected<SolveReport, SolveError> solve(brivok_doc::Drawing& drawing, const SolveOptions& options = {});

// Per constraint (the first 5000, in list order), the largest absolute residual at the current
// geometry, absent when it cannot be computed; and the tolerance under which a residual counts as
// met: 1e-8 × max(1, largest |value| of the constrained objects). Each component is modelled on
// its own, as build does, so every constraint whose component fits the model's cap is checked.
struct ResidualCheck {
    std::vector<std::pair<std::uint32_t, std::optional<double>>> residuals;
    double tolerance = 1e-8;
};
ResidualCheck check_residuals(const brivok_doc::Drawing& drawing);
std::vector<std::pair<std::uint32_t, std::optional<double>>> residuals(const brivok_doc::Drawing& drawing);
// Whether every constraint that has a residual holds.
bool all_satisfied(const brivok_doc::Drawing& drawing);

// The Fix constraints (among the first 5000) whose point or values an edit changed: those that
// `before` holds too and whose locked values, or fixed point, differ between the two drawings,
// compared bit for bit. A Fix records no position of its own, so this is how an edit that moved
// fixed geometry is told apart from one that left it alone.
std::vector<std::uint32_t> moved_fixes(const brivok_doc::Drawing& before, const brivok_doc::Drawing& now);

// Whether the drawing's Fix constraints (among the first 5000) lock every value a reference reads,
// so that no solve can move it. A point that only residual rows hold (an arc's end, a line's
// middle) does not count as locked.
bool fixed_in_place(const brivok_doc::Drawing& drawing, const brivok_doc::constraint::GeomRef& ref);

// The first 5000 constraints of a drawing, in list order.
std::vector<const Constraint*> first_constraints(const brivok_doc::Drawing& drawing);

}  // namespace brivok_constraints

// The residual equations of one constraint: real rows over the model's unknowns that are all
// zero exactly when the constraint holds. Built::create checks the constraint's references
// against the model, refuses with a user-facing message what it cannot express, and fixes once,
// from the geometry as it stands, every orientation choice the rows need (the side of a line a
// tangent circle keeps, inside or outside contact, which curve ends meet, how two symmetric
// lines pair up, the sign of a directed distance or angle, start values of contact parameters).
// Built::eval then gives the rows at any trial vector, always exactly `rows` of them.
//
// Rows are unscaled: positions and radii in drawing units, angles in radians, products of unit
// vectors as pure numbers. Missing geometry (a deleted object, a degenerate curve) gives zero
// rows rather than an error, so it never stops a solve.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "constraints/model.hpp"
#include "doc/constraint.hpp"
#include "geom/vec.hpp"

namespace brivok_constraints::residual {

using brivok_doc::constraint::Constraint;
using brivok_doc::constraint::ConstraintKind;
using brivok_doc::constraint::GeomRef;
using brivok_geom::Vec2;
using model::Model;

// How the rows of a constraint are computed: the variant and its operands. Operands that a
// variant does not use keep their defaults, so two forms compare equal exactly when variant and
// operands agree.
struct Form {
    enum class Kind : std::uint8_t {
        TwoPoints,       // Coincident; Symmetric of two points
        PointLine,       // Coincident; Aligned of a point and a line
        PointCircle,     // Coincident
        PointEllipse,    // Coincident
        OneLine,         // Horizontal, Vertical (line or ellipse); distance kinds of a line
        PointPair,       // Horizontal, Vertical; distance kinds of two points
        TwoLines,        // Collinear, Parallel, Perpendicular, Equal, Angular, Smooth
        TwoCircles,      // Concentric, Tangent, Smooth, Equal, Symmetric
        LineCircle,      // Tangent, Smooth
        LineEllipse,     // Tangent, Smooth
        SymmetricLines,  // Symmetric
        OneCircle,       // Radius, Diameter
        OneArc,          // Angular
        FixedPoint,      // Fix through rows
        Locked,          // Fix through locked unknowns: no rows
        CurveContact,    // Tangent, Smooth of circles and ellipses, with two contact parameters
        SplineEndCurve,  // Tangent of a spline end and a curve
        EndToEnd,        // Smooth; Tangent of two splines
    };

    Kind kind = Kind::TwoPoints;
    // PointLine, PointCircle, PointEllipse: the point is reference 1. LineCircle, LineEllipse:
    // the line is reference 1. SymmetricLines: the end points pair crosswise.
    bool swap = false;
    Vec2 fixed;                  // FixedPoint: the position held
    std::uint8_t spline = 0;     // SplineEndCurve: which reference is the spline
    bool end0 = false;           // SplineEndCurve: the spline's end (not its start); EndToEnd: reference 0's
    bool end1 = false;           // EndToEnd: reference 1's end (not its start)
    bool curvature = false;      // EndToEnd: a curvature row follows the tangent row

    static Form of(Kind k, bool swapped = false) {
        Form f;
        f.kind = k;
        f.swap = swapped;
        return f;
    }

    friend bool operator==(const Form&, const Form&) = default;
};

struct Built {
    std::vector<GeomRef> refs;
    // Start values of the constraint's own unknowns (two contact parameters of CurveContact).
    std::vector<double> extra;
    Form form;
    // A dimensional kind's value (lengths in drawing units, Angular in radians); for two tangent
    // circles the sign of inside contact instead.
    double target = 0.0;
    double scale = 1.0;  // +1 or −1, an orientation fixed at creation
    // Horizontal and Vertical of a line or an ellipse's axis, and Collinear: the length of the
    // (second) line when built, twice the major axis for an ellipse; the scale of the row that
    // turns it (0: the rows as the ends' offsets).
    double span = 0.0;
    // Smooth at a spline end: the chord of the (shorter) spline when built, over which its
    // curvature row turns it (0: that row is not limited).
    double reach = 0.0;
    std::uint32_t rows = 0;
    // Position of the first extra unknown in the solver's vector, set by whoever appends them.
    std::size_t extra_at = 0;
    std::uint32_t id = 0;
    ConstraintKind kind;

    // Interprets a constraint on the model at `values`; `target` is its evaluated value
    // (degrees for Angular; ignored by geometric kinds). A refusal is the text users see.
    static std::expected<Built, std::string> create(const Constraint& c, const Model& model,
                                                    std::span<const double> values, double target);

    // Appends exactly `rows` residuals at x (zeros when the geometry cannot be obtained there).
    void eval(const Model& model, std::span<const double> x, std::vector<double>& out) const;
    // The derivatives of the rows at x with respect to the values they read: `cols` lists those
    // values (indices into x), `d` holds rows × cols.size() entries by rows. Each row's formula is
    // differentiated exactly; the forms that follow a spline's refitted curve or its end frames
    // take central differences (step max(|x|, 1) × 1e-7) over their objects' values instead.
    // Non-finite entries are 0; x is restored.
    void derivatives(const Model& model, std::vector<double>& x, std::vector<std::size_t>& cols,
                     std::vector<double>& d) const;
    // The most of row `row` one solver step should set out to remove: angles between lines are
    // turned a little at a time, since one linear step across a large angle stretches the line
    // it turns (each end moves straight across it), and so are the tangent rows of spline ends;
    // unlimited (infinity) for the other rows.
    double step_limit(std::uint32_t row) const;
    // How many leading rows join the two objects where a spline end meets the other (its point
    // on the other curve, or both ends together): a Coincident of those ends states them too,
    // and then the constraint adds only its tangency. 0 for the forms without such rows.
    std::uint32_t contact_rows() const;
    // The row that sets a spline end parallel to the curve it joins (the sine of the angle
    // between their directions); none for the forms without one.
    std::optional<std::uint32_t> tangent_row() const;
    // The row that matches the curvature of a spline end to the curve it joins smoothly; none
    // for the forms without one.
    std::optional<std::uint32_t> curvature_row() const;
    // The current value of a dimensional constraint: |first row| with target 0 (degrees for
    // Angular); 0 without rows.
    double measure(const Model& model, std::span<const double> x) const;

    // The point and derivative at angle parameter t of reference `which` (0 or 1), tried as a
    // circle, then as an ellipse; arcs count as their whole curves.
    static std::optional<std::pair<Vec2, Vec2>> curve_at(std::span<const GeomRef> refs, const Model& model,
                                                         std::span<const double> x, std::size_t which, double t);
    // Start parameters (t0, t1) where two circles or ellipses come closest among 72 samples of
    // each full curve; none when either gives no sample or no distance is finite.
    static std::optional<std::pair<double, double>> contact_guess(std::span<const GeomRef> refs, const Model& model,
                                                                  std::span<const double> x);
    // Further start parameters for the contact: the pairs of samples (as contact_guess takes
    // them) nearer each other than all their neighbours, nearest first, at most `most` of them.
    // Curves that touch and also cross have such a valley at each crossing as well.
    static std::vector<std::pair<double, double>> contact_starts(std::span<const GeomRef> refs, const Model& model,
                                                                 std::span<const double> x, std::size_t most);
};

}  // namespace brivok_constraints::residual

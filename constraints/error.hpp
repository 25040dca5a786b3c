// The failures of the constraint library and the texts users see: ExprError (an expression that
// does not parse or evaluate), SolveError (every solver and editing operation), and the refusals
// of a constraint that cannot be expressed on its references. Every text is made by one of the
// factories below (error.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/constraint.hpp"
#include "doc/handle.hpp"

namespace brivok_constraints {

class ExprError {
public:
    enum class Kind : std::uint8_t { Syntax, Unknown, Cycle, DivZero, TooDeep, NotFinite };

    // "syntax error: {}", with one of the texts of the factories below.
    static ExprError syntax(std::string message);
    // "empty expression"
    static ExprError empty();
    // "unexpected end"
    static ExprError unexpected_end();
    // "missing `)`"
    static ExprError missing_paren();
    // "bad number `{}`"
    static ExprError bad_number(std::string_view text);
    // "unexpected `{}`"
    static ExprError unexpected(std::string_view text);
    // "unknown parameter `{}`"
    static ExprError unknown(std::string name);
    // "parameter `{}` refers to itself"
    static ExprError cycle(std::string name);
    // "division by zero"
    static ExprError div_zero();
    // "expression too long or too deeply nested"
    static ExprError too_deep();
    // "result is not a finite number"
    static ExprError not_finite();

    Kind kind() const { return kind_; }
    // The syntax message or the name.
    const std::string& text() const { return text_; }
    std::string message() const;

    friend bool operator==(const ExprError&, const ExprError&) = default;

private:
    ExprError(Kind k, std::string text) : kind_(k), text_(std::move(text)) {}
    Kind kind_;
    std::string text_;
};

// "#3, #7", or "existing constraints" for an empty list.
std::string ids_text(std::span<const std::uint32_t> ids);

class SolveError {
public:
    enum class Kind : std::uint8_t { Param, Constraint, Conflict, Redundant, TooLarge, Other };

    // "parameter `{name}`: {expression error}"
    static SolveError param(std::string name, ExprError error);
    // "constraint {id}: {message}"
    static SolveError constraint(std::uint32_t id, std::string message);
    // "constraints conflict: {ids}"
    static SolveError conflict(std::vector<std::uint32_t> ids);
    // "constraint would over-constrain the geometry (redundant with {ids})"
    static SolveError redundant(std::vector<std::uint32_t> ids);
    // "constraint system too large to solve"
    static SolveError too_large();
    // The message as it stands.
    static SolveError other(std::string message);
    // Other: "too many constraints"
    static SolveError too_many();
    // Other: "invalid parameter name `{}`"
    static SolveError invalid_name(std::string_view name);
    // Other: "parameter name `{}` is already used"
    static SolveError name_used(std::string_view name);

    Kind kind() const { return kind_; }
    // The parameter name or the message.
    const std::string& text() const { return text_; }
    std::uint32_t id() const { return id_; }
    const std::vector<std::uint32_t>& ids() const { return ids_; }
    // Param only.
    const ExprError& expr_error() const { return expr_; }
    std::string message() const;

    friend bool operator==(const SolveError&, const SolveError&) = default;

private:
    explicit SolveError(Kind k) : kind_(k), expr_(ExprError::empty()) {}
    Kind kind_;
    std::string text_;
    std::uint32_t id_ = 0;
    std::vector<std::uint32_t> ids_;
    ExprError expr_;
};

namespace msg {

using brivok_doc::constraint::ConstraintKind;

// What a kind needs, the second half of needs(): "Coincident needs two references".
namespace need {
inline constexpr std::string_view kTwoReferences = "two references";
inline constexpr std::string_view kOneReference = "one reference";
inline constexpr std::string_view kTwoObjects = "two objects";
inline constexpr std::string_view kPointOrCurve = "two points, or a point and a line/circle/arc/ellipse";
inline constexpr std::string_view kConcentric = "two circles, arcs or ellipses";
inline constexpr std::string_view kPointOrObject = "a point or an object";
inline constexpr std::string_view kTwoLines = "two lines";
inline constexpr std::string_view kLineEllipseOrPoints = "a line, an ellipse or two points";
inline constexpr std::string_view kEndToEnd = "an open spline and a line, arc, elliptical arc, polyline segment or open spline";
inline constexpr std::string_view kSplineEndCurve = "an open spline and a line, circle, arc, ellipse or spline";
inline constexpr std::string_view kTangent = "a line and a circle/arc/ellipse, two curves, or a spline end and a curve";
inline constexpr std::string_view kSymmetryLine = "two objects and a symmetry line";
inline constexpr std::string_view kSymmetric = "two points, lines or circles and a symmetry line";
inline constexpr std::string_view kEqual = "two lines or two circles/arcs";
inline constexpr std::string_view kDistance = "a line or two points";
inline constexpr std::string_view kAngular = "two lines or an arc";
inline constexpr std::string_view kCircle = "a circle or arc";
}  // namespace need

// "{kind} needs {what}"
std::string needs(ConstraintKind kind, std::string_view what);
// "{kind} could not find where the curves touch"
std::string no_contact(ConstraintKind kind);
// "{kind} value must be non-negative"
std::string not_non_negative(ConstraintKind kind);
// "{kind} value must be positive"
std::string not_positive(ConstraintKind kind);
// "angle out of range"
std::string angle_out_of_range();
// "no such object {handle}"
std::string no_object(brivok_doc::Handle h);
// "{type name} objects cannot be constrained"
std::string cannot_constrain(std::string_view type_name);
// "objects of different spaces cannot be constrained together"
std::string spaces_differ();
// "constraint system too large": a constraint's own unknowns would pass the cap.
std::string system_too_large();
// "could not be interpreted"
std::string not_interpreted();
// "{kind} would collapse the {type name}": two of an object's own points made to meet.
std::string collapses(ConstraintKind kind, std::string_view type_name);
// "{kind} would tie the {type name} to itself": a reference joined to itself, or a point to its
// own object's outline, which holds already.
std::string ties_itself(ConstraintKind kind, std::string_view type_name);

}  // namespace msg

}  // namespace brivok_constraints

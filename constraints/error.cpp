#include "constraints/error.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

namespace brivok_constraints {

namespace quote = brivok_base::quote;

// ---- ExprError ----

ExprError ExprError::syntax(std::string message) { return {Kind::Syntax, std::move(message)}; }
ExprError ExprError::empty() { return syntax("empty expression"); }
ExprError ExprError::unexpected_end() { return syntax("unexpected end"); }
ExprError ExprError::missing_paren() { return syntax("missing `)`"); }
ExprError ExprError::bad_number(std::string_view text) { return syntax(fmt::format("bad number `{}`", quote::text(text))); }
ExprError ExprError::unexpected(std::string_view text) { return syntax(fmt::format("unexpected `{}`", quote::text(text))); }
ExprError ExprError::unknown(std::string name) { return {Kind::Unknown, std::move(name)}; }
ExprError ExprError::cycle(std::string name) { return {Kind::Cycle, std::move(name)}; }
ExprError ExprError::div_zero() { return {Kind::DivZero, {}}; }
ExprError ExprError::too_deep() { return {Kind::TooDeep, {}}; }
ExprError ExprError::not_finite() { return {Kind::NotFinite, {}}; }

std::string ExprError::message() const {
    switch (kind_) {
    case Kind::Syntax: return fmt::format("syntax error: {}", text_);
    case Kind::Unknown: return fmt::format("unknown parameter `{}`", quote::text(text_));
    case Kind::Cycle: return fmt::format("parameter `{}` refers to itself", quote::text(text_));
    case Kind::DivZero: return "division by zero";
    case Kind::TooDeep: return "expression too long or too deeply nested";
    case Kind::NotFinite: return "result is not a finite number";
    }
    return {};
}

// ---- SolveError ----

std::string ids_text(std::span<const std::uint32_t> ids) {
    if (ids.empty()) return "existing constraints";
    std::string out;
    for (std::uint32_t id : ids) {
        if (!out.empty()) out += ", ";
        out += fmt::format("#{}", id);
    }
    return out;
}

SolveError SolveError::param(std::string name, ExprError error) {
    SolveError e(Kind::Param);
    e.text_ = std::move(name);
    e.expr_ = std::move(error);
    return e;
}

SolveError SolveError::constraint(std::uint32_t id, std::string message) {
    SolveError e(Kind::Constraint);
    e.id_ = id;
    e.text_ = std::move(message);
    return e;
}

SolveError SolveError::conflict(std::vector<std::uint32_t> ids) {
    SolveError e(Kind::Conflict);
    e.ids_ = std::move(ids);
    return e;
}

SolveError SolveError::redundant(std::vector<std::uint32_t> ids) {
    SolveError e(Kind::Redundant);
    e.ids_ = std::move(ids);
    return e;
}

SolveError SolveError::too_large() { return SolveError(Kind::TooLarge); }

SolveError SolveError::other(std::string message) {
    SolveError e(Kind::Other);
    e.text_ = std::move(message);
    return e;
}

SolveError SolveError::too_many() { return other("too many constraints"); }
SolveError SolveError::invalid_name(std::string_view name) {
    return other(fmt::format("invalid parameter name `{}`", quote::text(name)));
}
SolveError SolveError::name_used(std::string_view name) {
    return other(fmt::format("parameter name `{}` is already used", quote::text(name)));
}

std::string SolveError::message() const {
    switch (kind_) {
    case Kind::Param: return fmt::format("parameter `{}`: {}", quote::text(text_), expr_.message());
    case Kind::Constraint: return fmt::format("constraint {}: {}", id_, text_);
    case Kind::Conflict: return fmt::format("constraints conflict: {}", ids_text(ids_));
    case Kind::Redundant:
        return fmt::format("constraint would over-constrain the geometry (redundant with {})", ids_text(ids_));
    case Kind::TooLarge: return "constraint system too large to solve";
    case Kind::Other: return text_;
    }
    return {};
}

// ---- Refusals ----

namespace msg {

std::string needs(ConstraintKind kind, std::string_view what) { return fmt::format("{} needs {}", kind.name(), what); }

std::string no_contact(ConstraintKind kind) {
    return fmt::format("{} could not find where the curves touch", kind.name());
}

std::string not_non_negative(ConstraintKind kind) {
    return fmt::format("{} value must be non-negative", kind.name());
}

std::string not_positive(ConstraintKind kind) { return fmt::format("{} value must be positive", kind.name()); }

std::string angle_out_of_range() { return "angle out of range"; }

std::string no_object(brivok_doc::Handle h) { return fmt::format("no such object {}", h.hex()); }

std::string cannot_constrain(std::string_view type_name) {
    return fmt::format("{} objects cannot be constrained", type_name);
}

std::string spaces_differ() { return "objects of different spaces cannot be constrained together"; }

std::string system_too_large() { return "constraint system too large"; }

std::string not_interpreted() { return "could not be interpreted"; }

std::string collapses(ConstraintKind kind, std::string_view type_name) {
    return fmt::format("{} would collapse the {}", kind.name(), type_name);
}

std::string ties_itself(ConstraintKind kind, std::string_view type_name) {
    return fmt::format("{} would tie the {} to itself", kind.name(), type_name);
}

}  // namespace msg

}  // namespace brivok_constraints

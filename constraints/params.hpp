// A drawing's named values: the user parameters and the dimensional constraints, listed with
// their current values, and setting the expression of one name with a re-solve.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "constraints/error.hpp"
#include "constraints/solve.hpp"
#include "doc/drawing_fwd.hpp"

namespace brivok_constraints {

// One named value. Exactly one of `value` and `error` is set.
struct ParamRow {
    std::string name;
    std::string expr;
    std::optional<double> value;
    std::optional<std::string> error;
    std::string kind;  // "dimensional" or "user"
    std::optional<std::uint32_t> constraint;
    // A dimensional row: the kind's display name; a user row: the parameter's description.
    std::string description;
};

// The dimensional constraints in list order (unnamed ones too), then the user parameters in
// list order. Never fails: an expression that cannot be evaluated puts its error in the row.
std::vector<ParamRow> parameter_table(const brivok_doc::Drawing& drawing);

// All seven keys, nulls included.
nlohmann::json to_json(const ParamRow& row);

// Gives the name (a dimensional constraint's, else a user parameter's, else a new user
// parameter) the trimmed expression and re-solves. Refused, with the drawing unchanged, when the
// name is invalid, the expression does not parse, any value no longer evaluates, the solve fails
// or a constraint that could be built before no longer can.
std::expected<SolveReport, SolveError> set_parameter(brivok_doc::Drawing& drawing, std::string_view name,
                                                     std::string_view expression, const SolveOptions& options);

}  // namespace brivok_constraints

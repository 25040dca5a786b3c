/*
 * Evaluates a drawing's parameters into rows and changes one parameter as an all-or-nothing edit.
 * Rows come from dimensional constraints and from user parameters, with values looked up through
 * one Env built from the drawing. An edit is made on a copy, which must pass a check of its whole
 * table and then a solve before it replaces the caller's drawing.
 */
#include "constraints/params.hpp"

#include <algorithm>
#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/unicode.hpp"
#include "constraints/expr.hpp"
#include "doc/drawing.hpp"

namespace brivok_constraints {

using brivok_doc::Drawing;
using brivok_doc::constraint::Parameter;
using brivok_doc::constraint::Parametric;

// Dimensional rows come first, then user parameters, each in stored order. A failed evaluation
// fills error and leaves value empty, so one bad expression does not hide the other rows.
std::vector<ParamRow> parameter_table(const Drawing& drawing) {
    Env e = env(drawing);
    std::vector<ParamRow> rows;
    for (const auto& c : drawing.constraints) {
        if (!c->kind.is_dimensional()) continue;
        ParamRow row{c->name, c->expr, {}, {}, "dimensional", c->id, std::string(c->kind.name())};
        auto v = constraint_value(e, *c);
        if (v) {
            row.value = *v;
        } else {
            row.error = v.error().message();
        }
        rows.push_back(std::move(row));
    }
    if (drawing.parametric) {
        for (const Parameter& p : drawing.parametric->parameters) {
            ParamRow row{p.name, p.expr, {}, {}, "user", {}, p.description};
            auto v = e.value(p.name);
            if (v) {
                row.value = *v;
            } else {
                row.error = v.error().message();
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

nlohmann::json to_json(const ParamRow& row) {
    nlohmann::json out = nlohmann::json::object();
    out["name"] = row.name;
    out["expr"] = row.expr;
    // Empty optionals become null, so the key is present in every row.
    out["value"] = row.value ? nlohmann::json(*row.value) : nlohmann::json(nullptr);
    out["error"] = row.error ? nlohmann::json(*row.error) : nlohmann::json(nullptr);
    out["kind"] = row.kind;
    out["constraint"] = row.constraint ? nlohmann::json(*row.constraint) : nlohmann::json(nullptr);
    out["description"] = row.description;
    return out;
}

namespace {

// The ids of the constraints a build of the drawing could not interpret.
std::vector<std::uint32_t> unbuildable(const Drawing& drawing, const SolveOptions& options) {
    std::vector<std::uint32_t> ids;
    auto built = build(drawing, first_constraints(drawing), options);
    // A failed build yields an empty list, which makes set_parameter treat every skipped
    // constraint as new.
    if (!built) return ids;
    for (const auto& [id, message] : built->skipped) ids.push_back(id);
    return ids;
}

}  // namespace

std::expected<SolveReport, SolveError> set_parameter(Drawing& drawing, std::string_view name,
                                                     std::string_view expression, const SolveOptions& options) {
    if (!expr::valid_name(name)) return std::unexpected(SolveError::invalid_name(name));
    // The parse only checks syntax; the trimmed text is what gets stored.
    if (auto parsed = expr::parse(expression); !parsed) {
        return std::unexpected(SolveError::param(std::string(name), std::move(parsed.error())));
    }
    Drawing copy = drawing;
    const std::string text(brivok_base::unicode::trim(expression));
    // Constraints are searched first, so a name held by both a constraint and a user parameter
    // changes the constraint.
    auto named = std::ranges::find_if(copy.constraints, [&](const auto& c) { return c->name == name; });
    if (named != copy.constraints.end()) {
        // The copied drawing shares its constraint objects with the original, so the edit goes
        // into a clone; changing it in place would reach the caller's drawing even if a later step
        // fails.
        auto changed = std::make_shared<brivok_doc::constraint::Constraint>(**named);
        changed->expr = text;
        *named = std::move(changed);
    } else {
        auto parametric = copy.parametric ? std::make_shared<Parametric>(*copy.parametric) : std::make_shared<Parametric>();
        auto p = std::ranges::find_if(parametric->parameters, [&](const Parameter& q) { return q.name == name; });
        if (p != parametric->parameters.end()) {
            p->expr = text;
        } else {
            // An unknown name creates a user parameter.
            parametric->parameters.push_back(Parameter{std::string(name), text, ""});
        }
        copy.parametric = std::move(parametric);
    }

    // Every row is checked because other expressions may refer to the changed name.
    for (const ParamRow& row : parameter_table(copy)) {
        if (!row.error) continue;
        if (row.kind == "dimensional") return std::unexpected(SolveError::other(*row.error));
        return std::unexpected(SolveError::other(fmt::format("parameter `{}`: {}", row.name, *row.error)));
    }
    auto report = solve(copy, options);
    if (!report) return std::unexpected(std::move(report.error()));
    if (!report->skipped.empty()) {
        // Constraints skipped before the edit are tolerated: with 4 skipped before and 4 and 9
        // now, only 9 is an error. The baseline needs drawing still unedited.
        const std::vector<std::uint32_t> before = unbuildable(drawing, options);
        for (const auto& [id, message] : report->skipped) {
            if (std::ranges::find(before, id) == before.end()) return std::unexpected(SolveError::constraint(id, message));
        }
    }
    drawing = std::move(copy);
    return std::move(*report);
}

}  // namespace brivok_constraints

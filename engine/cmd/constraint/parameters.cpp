// PARAMETERS (the parameters manager).
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "base/unicode.hpp"
#include "constraints/edit.hpp"
#include "constraints/params.hpp"
#include "doc/constraint.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/cmd/constraint/msg.hpp"
#include "engine/cmd/constraint/refs.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::constraints {

namespace {

using brivok_constraints::ParamRow;
using brivok_doc::constraint::Parameter;
using brivok_doc::constraint::Parametric;
using brivok_doc::constraint::ParametricSettings;

constexpr std::string_view kParameters = "parameters";

// The parameter table's rows, each as the constraints library reports it.
struct ParamRows {
    // A view, not a copy: the vector behind it has to outlive every use of this struct. list keeps
    // that vector as a local while it fills the answer.
    std::span<const ParamRow> rows;
};

// Writes the same seven keys for each row, with null where there is no constraint, error or usable
// value, so a reader can tell an absent value from a missing key.
void serialize(brivok_base::json::Sink& sink, const ParamRows& r) {
    sink.begin_array();
    for (const ParamRow& row : r.rows) {
        sink.begin_object();
        sink.key("constraint");
        if (row.constraint) {
            sink.uinteger(*row.constraint);
        } else {
            sink.null();
        }
        sink.member("description", std::string_view(row.description));
        sink.key("error");
        if (row.error) {
            sink.string(*row.error);
        } else {
            sink.null();
        }
        sink.member("expr", std::string_view(row.expr));
        sink.member("kind", std::string_view(row.kind));
        sink.member("name", std::string_view(row.name));
        sink.key("value");
        // JSON has no form for NaN or infinity, so such a value is written as null. The message
        // built in list still formats it as text.
        if (row.value && std::isfinite(*row.value)) {
            sink.number(*row.value);
        } else {
            sink.null();
        }
        sink.end_object();
    }
    sink.end_array();
}

// Reads the table afresh from the session, so after a remove or set it shows the adopted drawing.
// The message and the record come from the same rows and cannot disagree on names or order.
std::expected<kit::Answer, EngineError> list(Session& session) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const std::vector<ParamRow> rows = brivok_constraints::parameter_table(**doc);
    std::string message;
    for (const ParamRow& row : rows) {
        // The separator goes in front of a row once there is text, so three rows give two
        // separators and none trails.
        if (!message.empty()) message += "; ";
        message += msg::param_line(row.name, row.expr,
                                  row.value ? brivok_constraints::format_value(*row.value) : "error");
    }
    if (rows.empty()) message = msg::kNoParameters;
    kit::Answer a = kit::Answer::object();
    a.set("message", message).record("parameters", ParamRows{rows});
    return a;
}

// Checks run from the most specific refusal to the most costly one, and the session is not touched
// until adopt. The name has to match exactly, since it is not trimmed here.
std::expected<void, EngineError> remove(Session& session, const std::string& name) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& drawing = **doc;
    // The table also holds rows that belong to constraints. Those go away with their constraint,
    // so such a name is refused before the user parameters are searched.
    if (std::ranges::any_of(drawing.constraints, [&](const auto& c) { return c->name == name; })) {
        return std::unexpected(kit::message(msg::belongs_to_constraint(name)));
    }
    const auto has_name = [&](const Parameter& p) { return p.name == name; };
    // The null test has to come first: a drawing without parametric data has no list to search,
    // and the copy below relies on the pointer being set.
    if (!drawing.parametric || std::ranges::none_of(drawing.parametric->parameters, has_name)) {
        return std::unexpected(kit::message(msg::no_parameter(name)));
    }
    auto copy = std::make_shared<brivok_doc::Drawing>(drawing);
    // Copying the drawing copies just the pointer to its parametric data. Without this second copy
    // the erase would reach into the drawing that is still current.
    auto parametric = std::make_shared<Parametric>(*drawing.parametric);
    std::erase_if(parametric->parameters, has_name);
    copy->parametric = std::move(parametric);
    // Compares the whole table before and after. With b = a * 2, deleting a gives b a new error,
    // so the deletion is refused and names b. A row that already had an error does not block it.
    if (auto broken = newly_broken(drawing, *copy)) {
        return std::unexpected(kit::message(msg::used_by(name, broken->name)));
    }
    return adopt(session, std::move(copy));
}

std::expected<void, EngineError> set(Session& session, const kit::Params& p, const std::string& raw_name) {
    // `expr` wins over `value`; either of the wrong type is refused as neither given.
    auto expr = p.opt_text("expr");
    if (!expr) return std::unexpected(p.bad(msg::kExprRequired));
    auto value = p.opt_number("value");
    if (!value) return std::unexpected(p.bad(msg::kExprRequired));
    std::string text;
    // The outer test above catches a wrong type, the inner one here tells given from left out. A
    // number is turned into text, so set_parameter receives an expression either way: {value: 5}
    // takes the same path as an expr of "5".
    if (*expr) {
        text = **expr;
    } else if (*value) {
        text = brivok_constraints::format_value(**value);
    } else {
        return std::unexpected(p.bad(msg::kExprRequired));
    }
    // Read before the drawing is copied, so a bad description is refused before the parameter is
    // set.
    auto description = p.opt_text("description");
    if (!description) return std::unexpected(description.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    // The trimmed name serves both the solver call and the search for the row below; using the raw
    // one there would miss the row.
    const std::string name(brivok_base::unicode::trim(raw_name));
    auto copy = std::make_shared<brivok_doc::Drawing>(**doc);
    // Works on the copy. When it fails, the copy is dropped and the current drawing stays as it
    // was.
    if (auto report = brivok_constraints::set_parameter(*copy, name, text, {}); !report) {
        return std::unexpected(kit::message(report.error().message()));
    }
    if (*description && copy->parametric) {
        // set_parameter is not given the description, so it is stored in a second step. The
        // parametric data is copied again because the drawing copy may still share it with the
        // current drawing.
        auto parametric = std::make_shared<Parametric>(*copy->parametric);
        for (Parameter& row : parametric->parameters) {
            if (row.name == name) {
                row.description = **description;
                break;
            }
        }
        copy->parametric = std::move(parametric);
    }
    return adopt(session, std::move(copy));
}

// The row states its three forms in words, so every entry is unlisted.
constexpr kit::Param kParametersParams[] = {
    kit::text("delete").unlisted(),
    kit::text("name").unlisted(),
    kit::text("expr").unlisted(),
    kit::number("value").unlisted(),
    kit::text("description").unlisted(),
};

// Both keys are read before anything changes. A delete wins over a name: {delete: "a", name: "b",
// expr: "2"} removes a and does not set b. If the change fails, its error is returned instead of
// the table.
std::expected<kit::Answer, EngineError> run_parameters(Session& session, const kit::Params& p) {
    // A `delete` or `name` of the wrong type is refused, not taken for a listing.
    auto deleted = p.opt_text("delete");
    if (!deleted) return std::unexpected(deleted.error());
    auto name = p.opt_text("name");
    if (!name) return std::unexpected(name.error());
    if (*deleted) {
        if (auto done = remove(session, **deleted); !done) return std::unexpected(done.error());
    } else if (*name) {
        if (auto done = set(session, p, **name); !done) return std::unexpected(done.error());
    }
    return list(session);
}

}  // namespace

const kit::Register parameters_commands{
    kit::Command("parameters", "Parameters Manager", kRowDefaults)
        .menu({"Tools", "Parametric", "Parameters Manager"})
        .aliases({"par", "parametersclose"})
        .params(
            "{} lists; {name, expr | value, description?} sets (new name = user parameter) and re-solves; {delete: "
            "name}")
        .schema(kParametersParams)
        .machine(nullptr)
        .run(&run_parameters),
};

}  // namespace brivok_engine::cmd::constraints

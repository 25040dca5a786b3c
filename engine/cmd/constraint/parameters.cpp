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
#include "doc/json.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/cmd/constraint/msg.hpp"
#include "engine/cmd/constraint/refs.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::constraints {

namespace {

using brivok_constraints::ParamRow;
using brivok_doc::constraint::Parameter;
using brivok_doc::constraint::Parametric;
using brivok_doc::constraint::ParametricSettings;

constexpr std::string_view kParameters = "parameters";

std::expected<Json, EngineError> list(Session& session) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const std::vector<ParamRow> rows = brivok_constraints::parameter_table(**doc);
    std::string message;
    Json out = Json::array();
    for (const ParamRow& row : rows) {
        if (!message.empty()) message += "; ";
        message += msg::param_line(row.name, row.expr,
                                  row.value ? brivok_constraints::format_value(*row.value) : "error");
        out.push_back(brivok_constraints::to_json(row));
    }
    if (rows.empty()) message = msg::kNoParameters;
    return Json{{"message", std::move(message)}, {"parameters", std::move(out)}};
}

std::expected<void, EngineError> remove(Session& session, const std::string& name) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& drawing = **doc;
    if (std::ranges::any_of(drawing.constraints, [&](const auto& c) { return c->name == name; })) {
        return std::unexpected(kit::message(msg::belongs_to_constraint(name)));
    }
    const auto has_name = [&](const Parameter& p) { return p.name == name; };
    if (!drawing.parametric || std::ranges::none_of(drawing.parametric->parameters, has_name)) {
        return std::unexpected(kit::message(msg::no_parameter(name)));
    }
    auto copy = std::make_shared<brivok_doc::Drawing>(drawing);
    auto parametric = std::make_shared<Parametric>(*drawing.parametric);
    std::erase_if(parametric->parameters, has_name);
    copy->parametric = std::move(parametric);
    if (auto broken = newly_broken(drawing, *copy)) {
        return std::unexpected(kit::message(msg::used_by(name, broken->name)));
    }
    return adopt(session, std::move(copy));
}

std::expected<void, EngineError> set(Session& session, const Json& params, const std::string& raw_name) {
    std::string text;
    if (auto e = params.find("expr"); e != params.end() && e->is_string()) {
        text = e->get<std::string>();
    } else if (auto v = params.find("value"); v != params.end() && v->is_number() && std::isfinite(v->get<double>())) {
        text = brivok_constraints::format_value(v->get<double>());
    } else {
        return std::unexpected(bad(kParameters, msg::kExprRequired));
    }
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const std::string name(brivok_base::unicode::trim(raw_name));
    auto copy = std::make_shared<brivok_doc::Drawing>(**doc);
    if (auto report = brivok_constraints::set_parameter(*copy, name, text, {}); !report) {
        return std::unexpected(kit::message(report.error().message()));
    }
    if (auto d = params.find("description"); d != params.end() && d->is_string() && copy->parametric) {
        auto parametric = std::make_shared<Parametric>(*copy->parametric);
        for (Parameter& p : parametric->parameters) {
            if (p.name == name) {
                p.description = d->get<std::string>();
                break;
            }
        }
        copy->parametric = std::move(parametric);
    }
    return adopt(session, std::move(copy));
}

}  // namespace

std::expected<Json, EngineError> run_parameters(Session& session, const Json& params) {
    // A `delete` or `name` of the wrong type is refused, not taken for a listing.
    for (std::string_view key : {"delete", "name"}) {
        if (auto given = opt_str("parameters", params, key); !given) return std::unexpected(given.error());
    }
    if (params.is_object()) {
        if (auto d = params.find("delete"); d != params.end() && d->is_string()) {
            if (auto done = remove(session, d->get<std::string>()); !done) return std::unexpected(done.error());
        } else if (auto n = params.find("name"); n != params.end() && n->is_string()) {
            if (auto done = set(session, params, n->get<std::string>()); !done) return std::unexpected(done.error());
        }
    }
    return list(session);
}

}  // namespace brivok_engine::cmd::constraints

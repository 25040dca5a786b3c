// The inspection report: the constraints, the solver's glyph, parameter and degrees-of-freedom
// reports (which it makes as JSON) and the settings.
#include <string>

#include "constraints/dof.hpp"
#include "constraints/glyphs.hpp"
#include "constraints/params.hpp"
#include "constraints/solve.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/json_values.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::constraints {

namespace {

std::expected<kit::Answer, EngineError> run_inspect(Session& session, const kit::Params&) {
    using brivok_doc::constraint::ParametricSettings;
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& drawing = **doc;
    Json constraints = Json::array();
    for (const auto& c : drawing.constraints) constraints.push_back(brivok_doc::json::to_value(*c));
    Json dof(nullptr);
    if (auto report = brivok_constraints::dof::dof(drawing, {})) {
        dof = Json{{"dof", report->dof ? Json(*report->dof) : Json(nullptr)},
                   {"message", report->message},
                   {"redundant", report->redundant},
                   {"status", brivok_constraints::dof::status_name(report->status)}};
    }
    Json glyphs = Json::array();
    for (const auto& g : brivok_constraints::glyphs(drawing)) glyphs.push_back(brivok_constraints::to_json(g));
    Json rows = Json::array();
    for (const auto& row : brivok_constraints::parameter_table(drawing)) rows.push_back(brivok_constraints::to_json(row));
    const ParametricSettings settings = drawing.parametric ? drawing.parametric->settings : ParametricSettings{};
    return kit::answer_of(Json{{"constraints", std::move(constraints)},
                                 {"dof", std::move(dof)},
                                 {"glyphs", std::move(glyphs)},
                                 {"parameters", std::move(rows)},
                                 {"satisfied", brivok_constraints::all_satisfied(drawing)},
                                 {"settings", brivok_doc::json::to_value(settings)}});
}

}  // namespace

const kit::Register manage_commands{
    kit::Command("constraints.inspect", "Inspect Constraints", kRowDefaults)
        .params("{} \u2192 constraints, glyph anchors, parameters, settings, dof")
        .undo(false)
        .machine(nullptr)
        .run(&run_inspect),
};

}  // namespace brivok_engine::cmd::constraints

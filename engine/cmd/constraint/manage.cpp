// DELCONSTRAINT and the inspection report.
#include <algorithm>
#include <limits>
#include <memory>
#include <string>


#include "base/ascii.hpp"
#include "constraints/dof.hpp"
#include "constraints/expr.hpp"
#include "constraints/glyphs.hpp"
#include "constraints/params.hpp"
#include "constraints/solve.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/cmd/constraint/msg.hpp"
#include "engine/cmd/constraint/refs.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::constraints {

namespace {

using brivok_doc::constraint::ParametricSettings;

constexpr std::string_view kDelId = "delconstraint";

// The numbers of an "ids" array, in order; none when the key is missing or null. Anything else
// than an array of whole numbers below 2^32 is refused: taken as none, it would delete the
// constraints of the selection instead.
std::expected<std::optional<std::vector<std::uint32_t>>, EngineError> id_list(const Json& params) {
    const Json* given = member(params, "ids");
    if (given == nullptr || given->is_null()) return std::optional<std::vector<std::uint32_t>>();
    auto refused = [] {
        return std::unexpected(bad(kDelId, brivok_engine::msg::required("ids", "an array of constraint numbers")));
    };
    if (!given->is_array()) return refused();
    std::vector<std::uint32_t> ids;
    for (const Json& v : *given) {
        if (!v.is_number_unsigned() || v.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
            return refused();
        }
        ids.push_back(static_cast<std::uint32_t>(v.get<std::uint64_t>()));
    }
    return std::optional<std::vector<std::uint32_t>>(std::move(ids));
}

// The first of the removed names the expression refers to, else the first removed name.
std::string used_name(const std::vector<std::string>& removed, const std::string& expression) {
    if (auto parsed = brivok_constraints::expr::parse(expression)) {
        std::vector<std::string> names;
        brivok_constraints::expr::names(*parsed, names);
        for (const std::string& r : removed) {
            if (std::ranges::find(names, r) != names.end()) return r;
        }
    }
    return removed.empty() ? std::string() : removed.front();
}

}  // namespace

std::expected<Json, EngineError> run_delconstraint(Session& session, const Json& params) {
    const auto listed = id_list(params);
    if (!listed) return std::unexpected(listed.error());
    const auto& ids = *listed;
    auto objects = targets(session, params);
    if (!objects) return std::unexpected(objects.error());
    if (!ids && objects->empty()) return std::unexpected(bad(kDelId, msg::kSelectObjectsOrIds));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& drawing = **doc;

    auto matches = [&](const Constraint& c) {
        if (ids) return std::ranges::find(*ids, c.id) != ids->end();
        return std::ranges::any_of(c.refs, [&](const auto& r) {
            return std::ranges::find(*objects, r.handle) != objects->end();
        });
    };
    std::vector<std::string> names;
    std::size_t n = 0;
    for (const auto& c : drawing.constraints) {
        if (!matches(*c)) continue;
        ++n;
        if (!c->name.empty()) names.push_back(c->name);
    }
    if (n > 0) {
        auto copy = std::make_shared<brivok_doc::Drawing>(drawing);
        std::erase_if(copy->constraints, [&](const auto& c) { return matches(*c); });
        if (auto broken = newly_broken(drawing, *copy)) {
            return std::unexpected(
                kit::message(msg::used_by(used_name(names, broken->expr), broken->name)));
        }
        if (auto done = adopt(session, std::move(copy)); !done) return std::unexpected(done.error());
    }
    return Json{{"message", msg::deleted(n)}, {"removed", n}};
}

MachineResult delconstraint_machine(Session&) {
    return std::make_unique<kit::SelectRun>(std::string(kDelId), "DELCONSTRAINT", std::nullopt,
                                            kit::SelectRun::Refusal::Ends);
}

std::expected<Json, EngineError> run_inspect(Session& session, const Json&) {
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
    return Json{{"constraints", std::move(constraints)},
                {"dof", std::move(dof)},
                {"glyphs", std::move(glyphs)},
                {"parameters", std::move(rows)},
                {"satisfied", brivok_constraints::all_satisfied(drawing)},
                {"settings", brivok_doc::json::to_value(settings)}};
}

}  // namespace brivok_engine::cmd::constraints

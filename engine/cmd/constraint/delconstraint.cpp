// DELCONSTRAINT: removes the constraints of the objects, or those numbered, unless a remaining
// expression still uses a removed name.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "doc/drawing.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/cmd/constraint/fields.hpp"
#include "engine/cmd/constraint/msg.hpp"
#include "engine/cmd/constraint/refs.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::constraints {

namespace {

constexpr std::string_view kDelId = "delconstraint";

// `ids` taken as none would delete the constraints of the selection instead: anything but an
// array of whole numbers below 2^32 is refused.
constexpr kit::Param kDelconstraintParams[] = {
    kit::handles(),
    // The row joins it to `handles` as `handles? | ids?: [n]`.
    kit::value("ids").described("an array of constraint numbers").unlisted(),
};

// The two selectors do not add up: once `ids` is given, `matches` looks at the numbers alone and
// the objects play no part. The handles are read all the same, so unreadable handles are refused
// even beside good `ids`.
std::expected<kit::Answer, EngineError> run_delconstraint(Session& session, const kit::Params& p) {
    auto given = p.opt_value("ids");
    if (!given) return std::unexpected(given.error());
    std::optional<std::vector<std::uint32_t>> ids;
    // A null pointer means the parameter is absent, and `ids` then stays unset, which is not the
    // same as an empty list.
    if (*given != nullptr) {
        ids = constraint_ids(**given);
        if (!ids) return std::unexpected(p.refuse("ids"));
    }
    auto objects = p.handles();
    if (!objects) return std::unexpected(objects.error());
    // An empty `ids` array passes this test: it matches nothing, and the answer reports 0 removed.
    if (!ids && objects->empty()) return std::unexpected(p.bad(msg::kSelectObjectsOrIds));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& drawing = **doc;

    // Used twice, to count over the old drawing and to erase from the copy. Both runs must give
    // the same verdict, or `n` and `names` would not describe what was erased.
    auto matches = [&](const Constraint& c) {
        if (ids) return std::ranges::find(*ids, c.id) != ids->end();
        return std::ranges::any_of(c.refs, [&](const auto& r) {
            return std::ranges::find(*objects, r.handle) != objects->end();
        });
    };
    // Collected before the erasure, so that a refusal can tell which removed name the broken
    // expression uses.
    std::vector<std::string> names;
    std::size_t n = 0;
    for (const auto& c : drawing.constraints) {
        if (!matches(*c)) continue;
        ++n;
        if (!c->name.empty()) names.push_back(c->name);
    }
    // Without a match no copy is made and nothing is adopted.
    if (n > 0) {
        // The erasure works on a copy, and the session gets it through adopt() after the check
        // below. A refusal therefore leaves the session's drawing as it was.
        auto copy = std::make_shared<brivok_doc::Drawing>(drawing);
        std::erase_if(copy->constraints, [&](const auto& c) { return matches(*c); });
        if (auto broken = newly_broken(drawing, *copy)) {
            return std::unexpected(kit::message(msg::used_by(used_name(names, broken->expr), broken->name)));
        }
        if (auto done = adopt(session, std::move(copy)); !done) return std::unexpected(done.error());
    }
    kit::Answer a = kit::Answer::object();
    a.set("message", msg::deleted(n)).set("removed", n);
    return a;
}

MachineResult delconstraint_machine(Session&) {
    return std::make_unique<kit::SelectRun>(std::string(kDelId), "DELCONSTRAINT", std::nullopt,
                                            kit::SelectRun::Refusal::Ends);
}

}  // namespace

const kit::Register delconstraint_commands{
    kit::Command("delconstraint", "Delete Constraints", kRowDefaults)
        .menu({"Tools", "Parametric", "Delete Constraints"})
        .params("{handles? | ids?: [n]}")
        .schema(kDelconstraintParams)
        .machine(&delconstraint_machine)
        .run(&run_delconstraint),
};

}  // namespace brivok_engine::cmd::constraints

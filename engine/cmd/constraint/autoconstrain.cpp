// AUTOCONSTRAIN: the constraints inference finds among chosen objects, applied in one step.
#include <cstdint>
#include <memory>
#include <span>


#include "constraints/infer.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/cmd/constraint/fields.hpp"
#include "engine/cmd/constraint/msg.hpp"
#include "engine/cmd/constraint/refs.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::constraints {

namespace {

constexpr std::string_view kAutoConstrainId = "autoconstrain";

// The ids of the constraints added, as an array of numbers.
struct ConstraintIds {
    std::span<const std::uint32_t> ids;
};

void serialize(brivok_base::json::Sink& sink, const ConstraintIds& r) {
    sink.begin_array();
    for (const std::uint32_t id : r.ids) sink.uinteger(id);
    sink.end_array();
}

// `types` is read as an array of names (fields.cpp).
constexpr kit::Param kAutoconstrainParams[] = {
    kit::handles(),
    kit::number("tolerance"),
    kit::number("angleTolerance").described("degrees"),
    kit::value("types").described("names"),
};

std::expected<kit::Answer, EngineError> run_autoconstrain(Session& session, const kit::Params& p) {
    auto given = p.handles();
    if (!given) return std::unexpected(given.error());
    if (given->empty()) return std::unexpected(p.bad(msg::kSelectObjects));
    // Objects on locked layers are passed over: a constraint would hold them to the others.
    const std::vector<Handle> unlocked = kit::unlocked(session, *given);
    const std::vector<Handle>* objects = &unlocked;
    auto doc = session.doc();
    if (!doc) return std::unexpected(EngineError::no_document());
    const brivok_doc::Drawing& drawing = **doc;

    brivok_doc::constraint::ParametricSettings defaults;
    const auto& settings = drawing.parametric ? drawing.parametric->settings : defaults;
    brivok_constraints::infer::InferOptions options{settings.autoTypes, settings.distanceTolerance,
                                                    settings.angleTolerance};
    auto tolerance = p.opt_number("tolerance");
    if (!tolerance) return std::unexpected(tolerance.error());
    options.distance_tolerance = tolerance->value_or(options.distance_tolerance);
    auto angle = p.opt_number("angleTolerance");
    if (!angle) return std::unexpected(angle.error());
    options.angle_tolerance = angle->value_or(options.angle_tolerance);
    auto types = p.opt_value("types");
    if (!types) return std::unexpected(types.error());
    if (*types != nullptr) {
        auto names = type_names(**types);
        if (!names) return std::unexpected(p.refuse("types"));
        options.kinds = std::move(*names);
    }

    auto copy = std::make_shared<brivok_doc::Drawing>(drawing);
    auto ids = brivok_constraints::infer::autoconstrain(*copy, *objects, options);
    if (!ids.empty()) {
        auto state = session.state();
        if (!state) return std::unexpected(state.error());
        (*state)->current = std::move(copy);
    }
    kit::Answer a = kit::Answer::object();
    a.set("added", ids.size()).record("ids", ConstraintIds{ids}).set("message", msg::auto_applied(ids.size(), objects->size()));
    return a;
}

MachineResult autoconstrain_machine(Session&) {
    return std::make_unique<kit::SelectRun>(std::string(kAutoConstrainId), "AUTOCONSTRAIN", std::nullopt,
                                            kit::SelectRun::Refusal::Ends);
}

}  // namespace

const kit::Register autoconstrain_commands{
    kit::Command("autoconstrain", "Auto Constrain", kRowDefaults)
        .menu({"Tools", "Parametric", "Auto Constrain"})
        .params("{handles?, tolerance?, angleTolerance? (degrees), types?: [names]}")
        .schema(kAutoconstrainParams)
        .machine(&autoconstrain_machine)
        .run(&run_autoconstrain),
};

}  // namespace brivok_engine::cmd::constraints

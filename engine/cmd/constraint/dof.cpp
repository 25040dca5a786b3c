// constraints.dof: the degrees of freedom of the constrained objects chosen (default: the
// selection, else every constrained object), as the solver's analysis reports them.
#include "constraints/dof.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::constraints {

namespace {

namespace dof = brivok_constraints::dof;

// The objects of a report as [{dof, handle, params, status, type}], a figure not known as null.
struct DofObjects {
    // Not owned: it points into the caller's report, which has to stay alive until serialize() has
    // run.
    const std::vector<dof::ObjectDof>* objects;
};

// Writes the keys in alphabetical order, and an empty report gives an empty array.
void serialize(brivok_base::json::Sink& sink, const DofObjects& r) {
    sink.begin_array();
    for (const dof::ObjectDof& o : *r.objects) {
        sink.begin_object();
        sink.key("dof");
        // Tests for presence, not for the number: a known 0 is written as 0, and only a missing
        // figure becomes null.
        if (o.dof) {
            sink.uinteger(*o.dof);
        } else {
            sink.null();
        }
        sink.member("handle", std::string_view(o.handle));
        sink.member_uint("params", o.params);
        sink.member("status", dof::status_name(o.status));
        sink.member("type", std::string_view(o.type));
        sink.end_object();
    }
    sink.end_array();
}

constexpr kit::Param kDofParams[] = {kit::handles()};

std::expected<kit::Answer, EngineError> run_constraints_dof(Session& session, const kit::Params& p) {
    auto objects = p.handles();
    if (!objects) return std::unexpected(objects.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    // An empty list of objects is passed on as it is, where run_delconstraint() refuses one. A
    // failed analysis is answered with the analysis' own message.
    auto report = dof::dof(**doc, *objects);
    if (!report) return std::unexpected(kit::message(report.error().message()));
    kit::Answer a = kit::Answer::object();
    a.set("constraints", report->constraints)
        .set("message", report->message)
        .record("objects", DofObjects{&report->objects})
        .set("redundant", report->redundant)
        .set("status", dof::status_name(report->status));
    // The key is set in both cases. An unknown total goes in as NaN, so that it cannot be mistaken
    // for a real 0, which means fully constrained.
    if (report->dof) {
        a.set("dof", *report->dof);
    } else {
        a.set("dof", std::nan(""));
    }
    return a;
}

}  // namespace

// The run function only reads the drawing, so the row takes no part in undo, and it has no
// dialogue of its own.
const kit::Register dof_commands{
    kit::Command("constraints.dof", "Degrees of Freedom", kRowDefaults)
        .params(
            "{handles? | handle?} (default: the selection, else every constrained object) \u2192 {dof, status: "
            "unconstrained|under|fully|over|unknown, redundant, constraints, objects: [{handle, type, params, dof, "
            "status}], message}")
        .undo(false)
        .machine(nullptr)
        .schema(kDofParams)
        .run(&run_constraints_dof),
};

}  // namespace brivok_engine::cmd::constraints

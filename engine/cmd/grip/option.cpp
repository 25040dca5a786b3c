// GRIP.OPTION: one multi-function grip option (add or remove a polyline vertex, turn a segment
// into an arc or back, lengthen, change a radius) on one grip; and GRIP's refusing JSON face.
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/grip/grip.hpp"
#include "engine/cmd/grip/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/grips/grips.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::gripcmds {

namespace {

namespace ent = brivok_doc::entity;

// `option` is a name or a one-member object naming it ({"removeVertex": null}): the grip
// actions' own reader takes it.
constexpr kit::Param kGripOptionParams[] = {
    kit::object_handle("handle").required().bare_refusal(),
    kit::integer("index", 0).required().described("grip number"),
    kit::value("option").required().must_be("addVertex, removeVertex, toArc, toLine, lengthen or radius"),
    kit::point("to"),
    kit::number("value"),
};

// Reads and checks the parameters first, then works out the new kind from the entity as stored,
// and asks for the writable drawing last. A refusal at any earlier step therefore returns before
// anything is changed.
std::expected<kit::Answer, EngineError> run_grip_option(Session& session, const kit::Params& p) {
    auto h = p.object_handle("handle");
    if (!h) return std::unexpected(h.error());
    auto index = p.integer("index");
    if (!index) return std::unexpected(index.error());
    auto option_value = p.given_value("option");
    if (!option_value) return std::unexpected(option_value.error());
    // The first star unwraps the checked result, the second reaches the JSON value itself. A name
    // the reader doesn't know gives an empty option, refused on the next line.
    const auto option = grips::action_from_json(**option_value);
    if (!option) return std::unexpected(p.refuse("option"));
    // Both `to` and `value` may be absent without an error here. They go on as optionals, and
    // `grip_action` has the say on whether the chosen option can do without them.
    auto to = p.opt_point("to");
    if (!to) return std::unexpected(to.error());
    auto value = p.opt_number("value");
    if (!value) return std::unexpected(value.error());
    // The lock is checked before the edit is worked out, so an entity on a locked layer is refused
    // for that reason even when the option would not fit its grip either.
    if (curves::is_locked(session, *h)) return std::unexpected(kit::message(kit::msg::kLockedLayer));
    auto e = curves::entity(session, *h);
    if (!e) return std::unexpected(e.error());
    auto kind = grips::grip_action(e->kind, static_cast<std::size_t>(*index), *option, *to, *value);
    if (!kind) return std::unexpected(p.bad(msg::kOptionFailed));
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    // Replaces the kind alone, leaving the entity's handle and common properties as they are. The
    // lambda moves `kind` out, so it must not be read after this call.
    auto changed = (*drawing)->modify_entity(*h, [&](ent::Entity& stored) { stored.kind = std::move(*kind); });
    if (!changed) return std::unexpected(EngineError::from(changed.error()));
    return kit::Answer::added(*h);
}

// The JSON face of `grip` refuses every call and points to the commands to use instead;
// interactive work goes through the machine registered beside it.
std::expected<kit::Answer, EngineError> run_grip(Session&, const kit::Params& p) {
    return std::unexpected(p.bad(msg::kInteractive));
}

}  // namespace

// Built during static initialization, so defining this object is what registers both rows. `grip`
// has a machine for the command line and a run function for JSON calls, while `grip.option` has
// just the latter.
const kit::Register option_commands{
    kit::Command("grip.option", "Grip Option", kRowDefaults)
        .params(
            "{handle, index, option: addVertex|removeVertex|toArc|toLine|lengthen|radius, to? (point), value? "
            "(lengthen: length change; radius)}")
        .schema(kGripOptionParams)
        .run(&run_grip_option),
    kit::Command("grip", "Grip Edit", kRowDefaults)
        .params(
            "interactive: select grips, then the grip modes with [Base point/Copy/Undo/Reference/eXit]; JSON: use "
            "grip.stretch/move/rotate/scale/mirror")
        .machine(&griphot::factory)
        .run(&run_grip),
};

}  // namespace brivok_engine::cmd::gripcmds

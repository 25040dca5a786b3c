// Layer states: named copies of the whole layer table, saved, restored, listed, deleted and
// renamed. State names compare exactly, unlike layer names.
#include <algorithm>

#include "base/json_sink.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/layer/layer.hpp"
#include "engine/cmd/layer/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layer {

using brivok_doc::tables::LayerState;

namespace {

// The predicate holds only a view of the name, so the string behind it must outlive the call it is
// passed to; each caller keeps that string in a local of its own. The comparison is exact: "Plan"
// and "plan" are two states.
auto named(std::string_view name) {
    return [name](const LayerState& s) { return s.name == name; };
}

// Every refusal of a name is "`{key}` is required".
constexpr kit::Param kStateNameParams[] = {kit::text("name").required().bare_refusal()};
constexpr kit::Param kStateRenameParams[] = {
    kit::text("from").required().bare_refusal(),
    kit::text("to").required().bare_refusal(),
};

// The states listed: {name, layers (count)} each.
struct StateList {
    // A pointer and not a copy: the drawing's list must still be in place when `serialize` runs.
    const std::vector<LayerState>* states;
};

// Writes the number of layers in each state, not the layers: a state "Plan" of three layers comes
// out with `layers` 3 and `name` "Plan". With no states the result is an empty array.
void serialize(brivok_base::json::Sink& sink, const StateList& l) {
    sink.begin_array();
    for (const auto& s : *l.states) {
        sink.begin_object();
        sink.member_uint("layers", s.layers.size());
        sink.member("name", std::string_view(s.name));
        sink.end_object();
    }
    sink.end_array();
}

std::expected<kit::Answer, EngineError> run_layerstate_save(Session& session, const kit::Params& p) {
    const auto name = p.text("name");
    if (!name) return std::unexpected(name.error());
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    auto& states = (*d)->layer_states;
    // Saving under a name already used replaces that state. The old one is taken out first and the
    // new one goes to the end, so saving A over the states A, B leaves B, A.
    std::erase_if(states, named(*name));
    states.push_back(LayerState{*name, (*d)->layers});
    return kit::Answer();
}

std::expected<kit::Answer, EngineError> run_layerstate_restore(Session& session, const kit::Params& p) {
    const auto name = p.text("name");
    if (!name) return std::unexpected(name.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto& states = (*doc)->layer_states;
    const auto it = std::ranges::find_if(states, named(*name));
    if (it == states.end()) return std::unexpected(p.bad(msg::kNoSuchState));
    // Copied before the drawing is taken for writing, so the layers handed to `restore_state` do
    // not hang on an iterator into the list read above, nor on the drawing being changed.
    const LayerState state = *it;
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    kit::layers::restore_state(**d, state.layers);
    return kit::Answer();
}

// Reads the drawing and never takes it for writing, which is why its command is registered with
// `undo(false)`. The answer carries the names twice: joined in the message, and as records with
// their layer counts.
std::expected<kit::Answer, EngineError> run_layerstate_list(Session& session, const kit::Params&) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto& states = (*doc)->layer_states;
    // A state's name may come from a file: the message shows it whole, made safe to print.
    std::string joined;
    for (const auto& s : states) {
        if (!joined.empty()) joined += ", ";
        joined += brivok_base::quote::path(s.name);
    }
    // Replaces only the message; the `states` record is still set, as an empty array.
    if (states.empty()) joined = msg::kNoStates;
    kit::Answer a = kit::Answer::object();
    a.set("message", joined).record("states", StateList{&states});
    return a;
}

std::expected<kit::Answer, EngineError> run_layerstate_delete(Session& session, const kit::Params& p) {
    const auto name = p.text("name");
    if (!name) return std::unexpected(name.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    // Looked up on the drawing as read, so an unknown name is refused before `doc_mut` is called.
    if (std::ranges::none_of((*doc)->layer_states, named(*name))) return std::unexpected(p.bad(msg::kNoSuchState));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    // Takes out every state of that name, where restore and rename act on the first one found.
    std::erase_if((*d)->layer_states, named(*name));
    return kit::Answer();
}

// Only the new name is trimmed and checked; `from` must match a state exactly as given.
std::expected<kit::Answer, EngineError> run_layerstate_rename(Session& session, const kit::Params& p) {
    const auto from = p.text("from");
    if (!from) return std::unexpected(from.error());
    const auto to = p.text("to");
    if (!to) return std::unexpected(to.error());
    const std::string new_name(brivok_base::unicode::trim(*to));
    if (!valid_name(new_name)) return std::unexpected(p.bad(msg::kInvalidStateName));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto& states = (*doc)->layer_states;
    // Tested against all states, the one being renamed included, so renaming "A" to " A " is
    // refused because "A" exists. It also runs before `from` is looked up: when both names are
    // wrong, this refusal is the one returned.
    if (std::ranges::any_of(states, named(new_name))) return std::unexpected(p.bad(msg::state_exists(new_name)));
    const auto it = std::ranges::find_if(states, named(*from));
    if (it == states.end()) return std::unexpected(p.bad(msg::kNoSuchState));
    // A position outlasts the step from the drawing as read to the writable one, where an iterator
    // would still point into the first. Nothing changes the list in between, so the position names
    // the same state.
    const auto at = static_cast<std::size_t>(it - states.begin());
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    (*d)->layer_states[at].name = new_name;
    return kit::Answer();
}

}  // namespace

// The handlers above have no linkage outside this file; they are reached through the pointers
// registered here.
const kit::Register states_commands{
    kit::Command("layerstate.save", "Save Layer State", kRowDefaults)
        .menu({"Format", "Layer States Manager..."})
        .params("{name}")
        .schema(kStateNameParams)
        .run(&run_layerstate_save),
    kit::Command("layerstate.restore", "Restore Layer State", kRowDefaults)
        .params("{name}")
        .schema(kStateNameParams)
        .run(&run_layerstate_restore),
    kit::Command("layerstate.list", "List Layer States", kRowDefaults)
        .params("{} → states")
        .run(&run_layerstate_list)
        .undo(false),
    kit::Command("layerstate.delete", "Delete Layer State", kRowDefaults)
        .params("{name}")
        .schema(kStateNameParams)
        .run(&run_layerstate_delete),
    kit::Command("layerstate.rename", "Rename Layer State", kRowDefaults)
        .params("{from, to}")
        .schema(kStateRenameParams)
        .run(&run_layerstate_rename),
};

}  // namespace brivok_engine::cmd::layer

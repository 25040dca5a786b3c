// Layer states: named copies of the whole layer table, saved, restored, listed, deleted and
// renamed. State names compare exactly, unlike layer names.
#include <algorithm>

#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/layer/layer.hpp"
#include "engine/cmd/layer/msg.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layer {

using brivok_doc::tables::LayerState;

namespace {

auto named(std::string_view name) {
    return [name](const LayerState& s) { return s.name == name; };
}

}  // namespace

std::expected<Json, EngineError> run_state_save(Session& session, const Json& params) {
    const auto name = str_param(params, "name");
    if (!name) return std::unexpected(bad("layerstate.save", msg::kNameRequired));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    auto& states = (*d)->layer_states;
    std::erase_if(states, named(*name));
    states.push_back(LayerState{*name, (*d)->layers});
    return Json(nullptr);
}

std::expected<Json, EngineError> run_state_restore(Session& session, const Json& params) {
    constexpr std::string_view id = "layerstate.restore";
    const auto name = str_param(params, "name");
    if (!name) return std::unexpected(bad(id, msg::kNameRequired));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto& states = (*doc)->layer_states;
    const auto it = std::ranges::find_if(states, named(*name));
    if (it == states.end()) return std::unexpected(bad(id, msg::kNoSuchState));
    const LayerState state = *it;
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    // The saved row replaces the table's row whole, its spelling included; layers the drawing lost
    // since are not made again.
    for (const auto& saved : state.layers) {
        if (auto* layer = (*d)->layer(saved.name)) *layer = saved;
    }
    return Json(nullptr);
}

std::expected<Json, EngineError> run_state_list(Session& session, const Json&) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    Json list = Json::array();
    std::string joined;
    for (const auto& s : (*doc)->layer_states) {
        list.push_back(Json{{"name", s.name}, {"layers", s.layers.size()}});
        if (!joined.empty()) joined += ", ";
        joined += s.name;
    }
    if (list.empty()) joined = msg::kNoStates;
    return Json{{"message", std::move(joined)}, {"states", std::move(list)}};
}

std::expected<Json, EngineError> run_state_delete(Session& session, const Json& params) {
    constexpr std::string_view id = "layerstate.delete";
    const auto name = str_param(params, "name");
    if (!name) return std::unexpected(bad(id, msg::kNameRequired));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    if (std::ranges::none_of((*doc)->layer_states, named(*name))) return std::unexpected(bad(id, msg::kNoSuchState));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    std::erase_if((*d)->layer_states, named(*name));
    return Json(nullptr);
}

std::expected<Json, EngineError> run_state_rename(Session& session, const Json& params) {
    constexpr std::string_view id = "layerstate.rename";
    const auto from = str_param(params, "from");
    if (!from) return std::unexpected(bad(id, msg::kFromRequired));
    const auto to = str_param(params, "to");
    if (!to) return std::unexpected(bad(id, msg::kToRequired));
    const std::string new_name(brivok_base::unicode::trim(*to));
    if (!valid_name(new_name)) return std::unexpected(bad(id, msg::kInvalidStateName));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto& states = (*doc)->layer_states;
    if (std::ranges::any_of(states, named(new_name))) return std::unexpected(bad(id, msg::state_exists(new_name)));
    const auto it = std::ranges::find_if(states, named(*from));
    if (it == states.end()) return std::unexpected(bad(id, msg::kNoSuchState));
    const auto at = static_cast<std::size_t>(it - states.begin());
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    (*d)->layer_states[at].name = new_name;
    return Json(nullptr);
}

}  // namespace brivok_engine::cmd::layer

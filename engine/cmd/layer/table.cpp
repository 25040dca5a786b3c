// layer.new and layer.set: the commands that add to and edit the layer table. Every check runs
// on the shared drawing before it is taken for writing, so a refusal copies nothing and changes
// nothing.
#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/layer/layer.hpp"
#include "engine/cmd/layer/msg.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layer {

namespace ascii = brivok_base::ascii;
using brivok_doc::tables::Layer;

std::optional<std::size_t> index_of(const brivok_doc::Drawing& d, std::string_view name) {
    for (std::size_t i = 0; i < d.layers.size(); ++i) {
        if (ascii::iequals(d.layers[i].name, name)) return i;
    }
    return std::nullopt;
}

bool is_fixed(std::string_view name) { return name == "0" || ascii::iequals(name, "Defpoints"); }

std::expected<Json, EngineError> run_new(Session& session, const Json& params) {
    constexpr std::string_view id = "layer.new";
    const auto name = str_param(params, "name");
    if (!name) return std::unexpected(bad(id, msg::kNameRequired));
    if (!valid_name(*name)) return std::unexpected(bad(id, msg::kInvalidName));
    const auto current = opt_bool(id, params, "current");
    if (!current) return std::unexpected(current.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    if ((*doc)->layer(*name) != nullptr) return std::unexpected(bad(id, msg::exists(*name)));
    auto linetype = loaded_linetype(id, (*doc)->linetypes, params);
    if (!linetype) return std::unexpected(linetype.error());
    Layer layer(*name);
    if (auto applied = apply(layer, params); !applied) return std::unexpected(applied.error());
    if (*linetype) layer.linetype = **linetype;
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    (*d)->layers.push_back(std::move(layer));
    if (current->value_or(false)) (*d)->header.set_str("CLAYER", *name);
    return Json(nullptr);
}

std::expected<Json, EngineError> run_set(Session& session, const Json& params) {
    constexpr std::string_view id = "layer.set";
    const auto name = str_param(params, "name");
    if (!name) return std::unexpected(bad(id, msg::kNameRequired));
    const auto renamed = opt_str(id, params, "newName");
    if (!renamed) return std::unexpected(renamed.error());
    const auto& new_name = *renamed;
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& shared = **doc;
    const auto at = index_of(shared, *name);
    if (!at) return std::unexpected(bad(id, msg::no_layer(*name)));
    Layer layer = shared.layers[*at];
    const std::string old_name = layer.name;
    auto linetype = loaded_linetype(id, shared.linetypes, params);
    if (!linetype) return std::unexpected(linetype.error());
    if (auto applied = apply(layer, params); !applied) return std::unexpected(applied.error());
    if (*linetype) layer.linetype = **linetype;
    if (const Json* f = member(params, "frozen"); f != nullptr && f->is_boolean() && f->get<bool>() &&
                                                 ascii::iequals(old_name, current_layer(shared))) {
        return std::unexpected(bad(id, msg::kFreezeCurrent));
    }
    if (new_name) {
        if (is_fixed(old_name)) return std::unexpected(bad(id, msg::kRenameProtected));
        if (!valid_name(*new_name)) return std::unexpected(bad(id, msg::kInvalidName));
        if (!ascii::iequals(*new_name, old_name) && shared.layer(*new_name) != nullptr) {
            return std::unexpected(bad(id, msg::exists(*new_name)));
        }
    }
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& drawing = **d;
    if (new_name) layer.name = *new_name;
    drawing.layers[*at] = std::move(layer);
    if (new_name) rename_references(drawing, old_name, *new_name);
    return Json(nullptr);
}

}  // namespace brivok_engine::cmd::layer

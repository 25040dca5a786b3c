// layer.new and layer.set: the commands that add to and edit the layer table. Every check runs
// on the shared drawing before it is taken for writing, so a refusal copies nothing and changes
// nothing.
#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/layer/layer.hpp"
#include "engine/cmd/layer/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layer {

namespace ascii = brivok_base::ascii;
using brivok_doc::tables::Layer;

// Returns a position and not a pointer, so a caller can look a layer up in the drawing as read and
// use the result on the writable one. Case is ignored and the first match wins: with layers 0,
// Defpoints, Walls, the name "WALLS" gives 2.
std::optional<std::size_t> index_of(const brivok_doc::Drawing& d, std::string_view name) {
    for (std::size_t i = 0; i < d.layers.size(); ++i) {
        if (ascii::iequals(d.layers[i].name, name)) return i;
    }
    return std::nullopt;
}

// Tells the layers that `layer.set` refuses to rename; "defpoints" in any case counts.
bool is_fixed(std::string_view name) { return name == "0" || ascii::iequals(name, "Defpoints"); }

namespace {

// layer.new applies every layer property as layer.set does (apply); its row states only some, so
// the others are unlisted entries: scripts give a new layer any of them.
constexpr kit::Param kNewParams[] = {
    kit::text("name").required().bare_refusal(),
    kit::value("color"),
    kit::text("linetype"),
    kit::value("lineweight"),
    kit::boolean("current"),
    kit::boolean("on").unlisted(),
    kit::boolean("frozen").unlisted(),
    kit::boolean("locked").unlisted(),
    kit::boolean("plot").unlisted(),
    kit::integer("transparency", 0).unlisted(),
    kit::text("description").unlisted(),
    kit::boolean("newVpFreeze").unlisted(),
    kit::text("plotStyle").unlisted(),
};

// `apply` reads all of these but `name` and `newName`, which the handler deals with itself. A new
// property needs its entry here and in `kNewParams`, and its reading in `apply`.
constexpr kit::Param kSetParams[] = {
    kit::text("name").required().bare_refusal(),
    kit::boolean("on"),
    kit::boolean("frozen"),
    kit::boolean("locked"),
    kit::boolean("plot"),
    kit::value("color"),
    kit::text("linetype"),
    kit::value("lineweight"),
    kit::integer("transparency", 0),
    kit::text("description"),
    kit::boolean("newVpFreeze"),
    kit::text("plotStyle"),
    kit::text("newName"),
};

// Builds the whole record in a local `Layer` and adds it to the drawing as the last step but one,
// before the header is pointed at it.
std::expected<kit::Answer, EngineError> run_layer_new(Session& session, const kit::Params& p) {
    const auto name = p.text("name");
    if (!name) return std::unexpected(name.error());
    if (!valid_name(*name)) return std::unexpected(p.bad(msg::kInvalidName));
    const auto current = p.opt_boolean("current");
    if (!current) return std::unexpected(current.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    if ((*doc)->layer(*name) != nullptr) return std::unexpected(p.bad(msg::exists(*name)));
    auto linetype = loaded_linetype(p, (*doc)->linetypes, *name);
    if (!linetype) return std::unexpected(linetype.error());
    Layer layer(*name);
    if (auto applied = apply(layer, p); !applied) return std::unexpected(applied.error());
    // Must follow `apply`, which stores the linetype text as given: this puts the name as the
    // linetype table spells it in its place.
    if (*linetype) layer.linetype = **linetype;
    // A layer made current must not be frozen, as `layer.set` keeps the current layer thawed.
    if (layer.frozen && current->value_or(false)) return std::unexpected(p.bad(msg::kFreezeCurrent));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    (*d)->layers.push_back(std::move(layer));
    // Uses the parameter's name because `layer` has been moved from by now. Without `current`, or
    // with it false, the current layer stays as it was.
    if (current->value_or(false)) (*d)->header.set_str("CLAYER", *name);
    return kit::Answer();
}

// Edits a copy of the record and puts it back at the same position, so the order of the table is
// kept. A rename comes last, as it reaches beyond the record itself.
std::expected<kit::Answer, EngineError> run_layer_set(Session& session, const kit::Params& p) {
    const auto name = p.text("name");
    if (!name) return std::unexpected(name.error());
    const auto renamed = p.opt_text("newName");
    if (!renamed) return std::unexpected(renamed.error());
    const auto& new_name = *renamed;
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& shared = **doc;
    const auto at = index_of(shared, *name);
    if (!at) return std::unexpected(p.bad(msg::no_layer(*name)));
    // A copy, so whatever `apply` has already set on it is dropped with it when a later check
    // refuses.
    Layer layer = shared.layers[*at];
    // The name as the table spells it, which may differ in case from the one given. It is kept
    // apart because `layer.name` is overwritten below while `rename_references` still needs the
    // old one.
    const std::string old_name = layer.name;
    auto linetype = loaded_linetype(p, shared.linetypes, old_name);
    if (!linetype) return std::unexpected(linetype.error());
    if (auto applied = apply(layer, p); !applied) return std::unexpected(applied.error());
    if (*linetype) layer.linetype = **linetype;
    // Looks at the request and not at `layer.frozen`: a current layer that is already frozen can
    // still have other properties set, and only asking to freeze it is refused.
    const auto frozen = p.opt_boolean("frozen");
    if (!frozen) return std::unexpected(frozen.error());
    if (frozen->value_or(false) && ascii::iequals(old_name, current_layer(shared))) {
        return std::unexpected(p.bad(msg::kFreezeCurrent));
    }
    if (new_name) {
        if (is_fixed(old_name)) return std::unexpected(p.bad(msg::kRenameProtected));
        // The xref's objects on it would move to a host layer, and back at its next load.
        if (auto why = brivok_engine::msg::xref_refusal("layer", old_name)) return std::unexpected(p.bad(*why));
        if (!valid_name(*new_name)) return std::unexpected(p.bad(msg::kInvalidName));
        // A change of case alone, such as "walls" to "Walls", skips the test for an existing
        // layer, which could otherwise find the very layer being renamed.
        if (!ascii::iequals(*new_name, old_name) && shared.layer(*new_name) != nullptr) {
            return std::unexpected(p.bad(msg::exists(*new_name)));
        }
    }
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& drawing = **d;
    if (new_name) layer.name = *new_name;
    // The position was found in `shared` and holds here too, since nothing has added or removed
    // layers since.
    drawing.layers[*at] = std::move(layer);
    // Objects name their layer by text, so without this they would go on naming a layer that is no
    // longer in the table.
    if (new_name) rename_references(drawing, old_name, *new_name);
    return kit::Answer();
}

}  // namespace

// `layer.new` and `layer.set` share `apply` but not their schemas: `current` belongs to the first
// alone, `newName` to the second.
const kit::Register table_commands{
    kit::Command("layer.new", "New Layer", kRowDefaults)
        .params("{name, color?, linetype?, lineweight? (mm), current?: bool}")
        .schema(kNewParams)
        .run(&run_layer_new),
    kit::Command("layer.set", "Set Layer Properties", kRowDefaults)
        .params(
            "{name, on?, frozen?, locked?, plot?, color?, linetype?, lineweight?, transparency?, description?, "
            "newVpFreeze?, plotStyle? (named plot style), newName?}")
        .schema(kSetParams)
        .run(&run_layer_set),
};

}  // namespace brivok_engine::cmd::layer

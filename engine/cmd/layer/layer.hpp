// What the layer commands share among themselves and with other families: the layer-name rule,
// the current layer, the set of layer names objects use, the listing record of one layer, the
// readers of layer properties, the rename of a layer with every reference that follows it, and
// the layer-table records kept in the header for the previous layer state and for isolation.
//
// Layer names compare ignoring ASCII case (doc/tables/name.hpp) and the first match in table
// order wins; a name set holds names with A-Z folded to a-z, so its lookups match the same way.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "doc/entity/lineweight.hpp"
#include "doc/tables/layer.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/layer_rules.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_doc::tables {
struct Linetype;
}  // namespace brivok_doc::tables

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::layer {

// The rules the layer commands share with other families (engine/cmd/kit/layer_rules.hpp).
using kit::layers::current_layer;
using kit::layers::keep_current_thawed;
using kit::layers::kIsolationVar;
using kit::layers::kPreviousVar;
using kit::layers::name_pieces;
using kit::layers::NameSet;
using kit::layers::parse_lw;
using kit::layers::read_record;
using kit::layers::take_kept_row;
using kit::layers::used_layers;
using kit::layers::valid_name;


// Whether any entity anywhere (model space, layouts, block definitions) lies on the layer,
// ASCII case ignored; every entity is looked at.
bool has_objects(const brivok_doc::Drawing& drawing, std::string_view layer);
// The same, answered from the names an open kit::InUseScope keeps.
bool has_objects(Session& session, const brivok_doc::Drawing& drawing, std::string_view layer);


// The stored spelling of the loaded linetype that the "linetype" text names for the layer
// `layer`; none when there is no such text; refusals of the command for ByLayer, ByBlock,
// linetypes not loaded and, for a layer of the host's own, an xref's linetype.
std::expected<std::optional<std::string>, EngineError> loaded_linetype(
    const kit::Params& p, const std::vector<brivok_doc::tables::Linetype>& table, std::string_view layer);

// Applies the layer property keys to the record once every one of them has read (the refusals
// of colours, lineweights and plot styles name `layer`). The command's schema declares them all.
std::expected<void, EngineError> apply(brivok_doc::tables::Layer& layer, const kit::Params& p);

// Moves the store's entities on `old_name` (ASCII case ignored) to `new_name`, copying only the
// chunks that hold them.
void repoint(brivok_doc::store::EntityStore& store, std::string_view old_name, std::string_view new_name);

// Everything that names a layer follows its rename: the entities of model space, the layouts and
// the block definitions that hold any (copied only then), the viewports' frozen-layer and colour
// lists, the layer states, the previous-state and isolation records, and CLAYER. The table row
// itself is the caller's.
void rename_references(brivok_doc::Drawing& drawing, std::string_view old_name, std::string_view new_name);

// Writes the layer table as the previous-state record.
void prev_push(brivok_doc::Drawing& drawing);
// Writes `before` as the previous-state record when the table is no longer that: a change of
// nothing keeps the record of the change LAYERP is to undo.
void prev_push_changed(brivok_doc::Drawing& drawing, const std::vector<brivok_doc::tables::Layer>& before);
// Makes `name` the current layer (CLAYER, spelt as given) and thaws the layer of that name.
void set_current_thawed(brivok_doc::Drawing& drawing, const std::string& name);
// Puts back the recorded properties on the layers that are both in the record and in the table
// (matched by name, the table keeping its spelling); layers made since stay as they are and
// layers deleted since do not come back.
void restore_layers(brivok_doc::Drawing& drawing, const std::vector<brivok_doc::tables::Layer>& recorded);

// The layer names of the target objects (model space and layouts), sorted by bytes, exact
// duplicates dropped; handles that name nothing are skipped.
std::expected<std::vector<std::string>, EngineError> obj_layers(const Session& session, std::span<const Handle> targets);

// The position of the first layer whose name equals `name` ignoring ASCII case.
std::optional<std::size_t> index_of(const brivok_doc::Drawing& d, std::string_view name);
// Layer 0 and Defpoints, which are never renamed or deleted.
bool is_fixed(std::string_view name);

// The fields the layer commands share in their rows: each needs a document and records an undo
// step.
inline constexpr kit::Defaults kRowDefaults{.enabled = &has_doc, .undo = true};

}  // namespace brivok_engine::cmd::layer

// How layers go away by name: the folded name set a removal works with, the forgetting of those
// layers in paper-space viewports, the objects that lie on them, and the texts that name them.
// layer.delete, the layer merge and the layer delete commands all remove layers this way.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/layer/layer.hpp"
#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::layer::merge {

// The names with A-Z folded to a-z; names that differ only so collapse into one member.
NameSet lower_set(const std::vector<std::string>& names);
bool in_set(const NameSet& set, std::string_view name);

// Removes the table's layers whose folded names are in the set; the others keep their order.
void remove_layers(brivok_doc::Drawing& drawing, const NameSet& set);
// Drops the set's layers from the frozen-layer and colour lists of every layout's viewports,
// copying only the viewports that name one of them.
void forget_in_viewports(brivok_doc::Drawing& drawing, const NameSet& set);
// Whether some layout's viewport names one of the set's layers in those lists.
bool named_in_viewports(const brivok_doc::Drawing& drawing, const NameSet& set);
// The handles, in store order, of the store's entities whose layer is in the set.
std::vector<Handle> on_layers(const brivok_doc::store::EntityStore& store, const NameSet& set);

// "layer \"A\"" for one name, "layers \"A\", \"B\"" otherwise.
std::string quoted(const std::vector<std::string>& names);
// "1 object", "{n} objects".
std::string plural(std::uint64_t count);

// Layer 0 and Defpoints, which always stay.
bool protected_layer(std::string_view name);

// The layer a given name finds, ASCII case ignored: spelt as given first, as a layer's name may
// keep blanks around it, else trimmed.
const brivok_doc::tables::Layer* find_given(const brivok_doc::Drawing& drawing, std::string_view given);

// The layer names under `key`: a text, or the text elements of an array (the first 10,000).
std::vector<std::string> names_param(const Json& params, std::string_view key);
// Why a source layer may not be merged (delete off) or deleted (delete on), if it may not.
std::optional<std::string> source_refusal(const brivok_doc::Drawing& drawing, std::string_view name, bool del);
// The stored names of the layers the given names find (find_given), refused sources
// failing the command `id`, repeats dropped.
std::expected<std::vector<std::string>, EngineError> resolve_sources(const brivok_doc::Drawing& drawing,
                                                                     std::string_view id,
                                                                     const std::vector<std::string>& names, bool del);

// The names of a value as given (a text, or the text elements of an array, the first 10,000);
// none for a missing value or any other.
std::vector<std::string> names_of(const Json* value);

// The typed machines of laymrg and laydel.
MachineResult laymrg_machine(Session& session);
MachineResult laydel_machine(Session& session);

}  // namespace brivok_engine::cmd::layer::merge

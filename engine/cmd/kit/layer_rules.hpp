// The layer rules the layer commands share with the other families that name layers: the
// layer-name rule, the pieces of a typed name list, the current layer, the set of layer names
// objects use, and the reader of a lineweight.
//
// A name set holds names with A-Z folded to a-z, so its lookups match as layer names compare
// (ASCII case ignored, doc/tables/name.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/function_ref.hpp"
#include "doc/entity/lineweight.hpp"
#include "doc/tables/layer.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_doc::tables {
struct Block;
}  // namespace brivok_doc::tables

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit::layers {

// Layer names with A-Z folded to a-z.
using NameSet = std::unordered_set<std::string>;

// Whether a name may name a layer (or a layer state): 1 to 255 bytes, not only white space, and
// none of < > / \ " : ; ? * | , = and the backquote. Surrounding white space is allowed and kept.
bool valid_name(std::string_view name);

// The pieces of a typed name list: split at commas, trimmed, blank ones dropped, at most `max`.
std::vector<std::string_view> name_pieces(std::string_view text, std::size_t max);

// The header variables holding the layer-table records of the previous layer state and of the
// isolation that the unisolate command undoes.
inline constexpr std::string_view kPreviousVar = "BRIVOK_LAYERP";
inline constexpr std::string_view kIsolationVar = "BRIVOK_LAYISO";

// The layers of the record under `var`; none when it is missing or does not read.
std::optional<std::vector<brivok_doc::tables::Layer>> read_record(const brivok_doc::Drawing& drawing,
                                                                  std::string_view var);

// The layer rows the drawing keeps besides its table, which commands later put back on it: those
// of the layer states and of the previous-state and isolation records. What a table row names
// (its own name, its linetype) must be followed or kept in these rows too.
void each_kept_row(const brivok_doc::Drawing& drawing,
                   brivok_base::FunctionRef<void(const brivok_doc::tables::Layer&)> visit);
// The same rows to change; `edit` tells whether it changed the row, and a record is written again
// only when one of its rows changed.
void edit_kept_rows(brivok_doc::Drawing& drawing, brivok_base::FunctionRef<bool(brivok_doc::tables::Layer&)> edit);

// Those rows follow a layer's rename: in each list that holds a row of `from`, that row takes the
// name `to`, and a row of `to` already there (left by a layer deleted since, whose name the rename
// took) goes, so that the list still holds one row for the layer.
void rename_kept_rows(brivok_doc::Drawing& drawing, std::string_view from, std::string_view to);

// CLAYER when it holds text, else "0".
std::string current_layer(const brivok_doc::Drawing& drawing);

// Thaws the layer again when it is the current layer and was thawed before the change that froze
// it: no command leaves the current layer frozen, as none may freeze it.
void keep_current_thawed(brivok_doc::tables::Layer& layer, bool was_frozen, std::string_view current);
// The highest transparency a layer takes, in percent.
inline constexpr std::uint8_t kMaxLayerTransparency = 90;

// Puts a kept row on the table's row of that layer, its name included, within what the table
// holds: a linetype the drawing lacks leaves the layer's own, and a transparency above the
// highest is brought down to it.
void take_kept_row(const brivok_doc::Drawing& drawing, brivok_doc::tables::Layer& layer,
                   const brivok_doc::tables::Layer& row);
// Puts a saved layer state back: each saved row replaces the table's row of its name whole, its
// spelling included; layers the drawing lost since are not made again, and the current layer,
// thawed now, stays thawed.
void restore_state(brivok_doc::Drawing& drawing, const std::vector<brivok_doc::tables::Layer>& saved);

// Whether the block only holds the picture of one object, drawn for it: a dimension's anonymous
// block ("*D...") or the block a table was read with. Its pieces belong to that object; they are
// not objects of their own.
bool is_picture(const brivok_doc::Drawing& drawing, const brivok_doc::tables::Block& block);
// The folded names of the picture blocks that no object draws now: a command drew the dimension
// or table anew, or erased it. Saving drops them, so no layer is in use through them. Empty when
// the drawing holds more objects than the layer scans look at.
NameSet idle_pictures(const brivok_doc::Drawing& drawing);

// The folded layer names the entities carry: model space, then every layout's paper space, then
// every block definition in name order (idle pictures left out), stopping after 5,000,000
// entities.
NameSet used_layers(const brivok_doc::Drawing& drawing);

// A lineweight given as millimetres (a number, or text with an optional trailing "mm") or as
// ByLayer, ByBlock or Default; clamped to 0..2.11 mm and snapped to the nearest standard weight
// (standard_lineweight). None when it names none.
std::optional<brivok_doc::entity::Lineweight> parse_lw(const Json& value);
// The standard lineweight (hundredths of a millimetre) nearest to `mm100`, a tie kept by the
// thinner; not-a-number and anything below 0 give 0, anything above 211 gives 211. Drawing files
// hold only the standard weights, so a width between them would change on saving.
std::uint16_t standard_lineweight(double mm100);

// ---- typed layer prompts ----

// The most patterns a typed name list is read for.
inline constexpr std::size_t kMaxNamePieces = 1000;
// The layers a typed name list names: comma-separated wildcard patterns (at most 1,000), each
// matched against every layer, a piece that is a layer's name naming that layer alone; names in
// order of first match, as the table writes them. Echoes
// "Cannot find layer" for each pattern that matches no layer at all. Empty without a document.
std::vector<std::string> matching(Session& session, std::string_view text);
// Runs a command's run function directly (no availability check, no undo step of its own).
std::expected<Json, EngineError> call(Session& session, std::string_view id, const Json& params);
// The text of a failure as the prompts show it: a parameter failure's message alone.
std::string message(const EngineError& error);

namespace msg {
inline constexpr std::string_view kInvalidName = "invalid layer name";
// "Cannot find layer \"{name}\"."
std::string cannot_find(std::string_view name);
}  // namespace msg

}  // namespace brivok_engine::cmd::kit::layers

// What the style commands share with other families: the listings of text and dimension styles,
// the searches for what uses a style (purge asks the same questions before it removes one), and
// the per-dimension overrides that DIMOVERRIDE stores through the same function as
// `dimstyle.override`.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/function_ref.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/cmd/kit/name_refs.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_doc::tables {
struct TextStyle;
}

namespace brivok_engine {
class Session;
}
namespace brivok_engine::cmd::kit {
class Params;
}

namespace brivok_engine::cmd::props {

// The symbol-name rule of every text style, dimension style and linetype the commands create or
// rename: 1 to 255 bytes, not blank, none of < > / \ " : ; ? * | , = and the backquote. A name
// breaking it would be dropped when the drawing is saved.
bool valid_symbol_name(std::string_view name);

// Whether the name is "Standard" (ASCII case ignored): the style no command deletes or renames.
bool is_standard_style(std::string_view name);

// The "from" (as given) and the trimmed "to" of a style rename, once every refusal has been
// checked on the shared drawing, in the command's name: "`from` is required", "`to` is required"
// (missing, no text or blank), "bad style name", no document, "the Standard style cannot be
// renamed", `exists(to)` when another style `has` the new name, and `missing` when no style has
// the old one, and an xref's style, named `word` ("text style"), which no rename takes. The schema
// declares both as required texts with a bare refusal (`from`, `to`).
std::expected<std::pair<std::string, std::string>, EngineError> rename_checked(
    Session& session, const kit::Params& p,
    brivok_base::FunctionRef<bool(const brivok_doc::Drawing&, std::string_view)> has,
    std::string (*exists)(std::string_view), std::string_view missing, std::string_view word);

// ---- text styles ----

// TEXTSTYLE when it holds text, else "Standard".
std::string current_text_style(const brivok_doc::Drawing& drawing);
// The text style names in use (engine/cmd/kit/name_refs.hpp).
using kit::text_styles_in_use;

// ---- dimension styles ----

// {current: DIMSTYLE or "Standard", styles: [names in table order]}
Json dimstyles_json(const brivok_doc::Drawing& drawing);
// The dimensions, leaders and tolerance frames of model space and of each layout (the space as
// "" for model space or the layout's name) whose dimension style matches the name.
std::vector<std::pair<std::string, Handle>> dims_using(const brivok_doc::Drawing& drawing, std::string_view name);
// The same search over the block definitions, in name order: (block name, handle).
std::vector<std::pair<std::string, Handle>> block_dims_using(const brivok_doc::Drawing& drawing,
                                                             std::string_view name);

// Clears the block of every dimension, in model space, the layouts and the block definitions,
// that `drawn_with` names, and settles its text point: a style it is drawn with changed, so it
// is drawn (and saved) anew.
void redraw_dimensions(brivok_doc::Drawing& drawing,
                       brivok_base::FunctionRef<bool(const brivok_doc::entity::Dimension&)> drawn_with);

// The per-dimension overrides (engine/cmd/kit/dim_overrides.hpp).
using kit::dim_override;

}  // namespace brivok_engine::cmd::props

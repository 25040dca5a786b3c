// What objects name besides their layer (a linetype, a text style, a dimension style, a block, a
// multileader style or a table style) and the walk that moves those references to a new name
// over model space, every layout and every block definition (copying only the chunks and
// definitions that hold one): the renames, binding and bringing in other drawings, and purging
// all follow the same references.
//
// Names match ignoring ASCII case (doc/tables/name.hpp); a new name is written as given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"
#include "engine/doc_fwd.hpp"

namespace brivok_doc::entity {
struct Entity;
}

namespace brivok_engine::cmd::kit::rename {

// The kinds of name an object can carry besides its layer.
enum class Ref : std::uint8_t { Linetype, TextStyle, DimStyle, Block, MLeaderStyle, TableStyle };

// Calls `visit` with every name of a `ref` kind the object holds:
//   Linetype     its own linetype, its attributes' linetype overrides (a multileader's block
//                content's too), a dimension's linetype overrides;
//   TextStyle    texts, multiline texts, attribute definitions, the attributes of a block
//                reference, the text and the block content's attributes of a multileader, a
//                dimension's text style override;
//   DimStyle     dimensions, leaders and tolerance frames;
//   Block        block references, a multileader's block content, a dimension's arrowhead
//                overrides;
//   MLeaderStyle multileaders;  TableStyle tables.
void each_name(const brivok_doc::entity::Entity& e, Ref ref,
               brivok_base::FunctionRef<void(const std::string&)> visit);
// Whether one of those names matches `name`.
bool uses(const brivok_doc::entity::Entity& e, Ref ref, std::string_view name);
// Moves each of those references that names `old_name` to `new_name`.
void repoint_entity(brivok_doc::entity::Entity& e, Ref ref, std::string_view old_name, std::string_view new_name);
// Offers each of those references to `rename`, which gives its new name or none to keep it.
void rename_each(brivok_doc::entity::Entity& e, Ref ref,
                 brivok_base::FunctionRef<std::optional<std::string>(std::string_view)> rename);
// The same for every object of model space, the layouts and the block definitions.
void repoint(brivok_doc::Drawing& drawing, Ref ref, std::string_view old_name, std::string_view new_name);
// Calls `visit` with the name each of the header's DIM* variables of a text style, block or
// linetype kind holds, when set and not empty: new dimensions take them as overrides (the other
// kinds have none).
void dim_header_names(const brivok_doc::Drawing& drawing, Ref ref, brivok_base::FunctionRef<void(const std::string&)> visit);
// Moves the names of a text style, block or linetype kind that every dimension style holds
// (DIMTXSTY, the arrowheads, the linetypes) and the header's DIM* variables of those fields
// hold; other kinds name nothing there.
void follow_dim_names(brivok_doc::Drawing& drawing, Ref ref, std::string_view old_name, std::string_view new_name);

}  // namespace brivok_engine::cmd::kit::rename

namespace brivok_engine::cmd::kit {

// The text styles other records name: dimension, multileader and table styles (cell styles),
// the text elements of linetypes, the header's DIMTXSTY and the data entities kept from the file.
void table_text_styles(const brivok_doc::Drawing& drawing, brivok_base::FunctionRef<void(const std::string&)> add);
// The text styles objects name: model space, the layouts and the block definitions.
void entity_text_styles(const brivok_doc::Drawing& drawing, brivok_base::FunctionRef<void(const std::string&)> add);
// The records of a file's table (such as "STYLE", "LTYPE", "DIMSTYLE", "BLOCK_RECORD") that an
// object kept as read, of a kind the model does not know, names by handle.
void kept_entity_names(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e, std::string_view table,
                       brivok_base::FunctionRef<void(const std::string&)> add);
// The names of the text styles in use, repeats kept: of both of the above. Callers test membership ignoring
// ASCII case.
std::vector<std::string> text_styles_in_use(const brivok_doc::Drawing& drawing);

}  // namespace brivok_engine::cmd::kit

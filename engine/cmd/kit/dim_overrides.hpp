// The per-dimension overrides of `dimstyle.override`, DIMOVERRIDE and the dimension commands
// that store overrides with the dimensions they change.
#pragma once

#include <expected>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine {
class Session;
}
namespace brivok_doc {
struct Drawing;
namespace entity {
struct Dimension;
struct Entity;
}  // namespace entity
namespace tables {
struct DimStyle;
}
}  // namespace brivok_doc

namespace brivok_engine::cmd::kit {

// Stores or clears per-dimension overrides on the targets (`handles`, `handle` or the
// selection): every key but "clear", "handle" and "handles" names a style field or DIM*
// variable. {changed, ignored}; refusals are reported under `dimoverride`.
std::expected<Json, EngineError> dim_override(Session& session, const Json& params);

// Applies style fields as DimStyle::apply_fields does, refusing too the names of text styles,
// linetypes and arrow blocks the drawing does not hold (a built-in arrow is held); the refused
// keys in byte order.
std::vector<std::string> apply_held(const brivok_doc::Drawing& drawing, brivok_doc::tables::DimStyle& style,
                                    const Json& fields);

// Stores in the record the text point the dimension is drawn with when its paper sizes are drawn
// at `scale` (kit::placing_scale for a dimension being made), so that its grip, snaps and listings
// find the text where it is; a text the user placed keeps its point.
void settle_dim_text(const brivok_doc::Drawing& drawing, brivok_doc::entity::Dimension& dimension, double scale);
// The same for the record of a stored entity or an edit of it: at the scale the entity is drawn
// at (kit::drawn_scale), so an annotative one at its annotation scale.
void settle_dim_text(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& stored,
                     brivok_doc::entity::Dimension& dimension);
// The same for the dimensions among the handles (other objects and missing handles are passed
// over), in the drawing, after an edit of their points other than a move, which carries the text
// along exactly.
void settle_dim_texts(brivok_doc::Drawing& drawing, std::span<const Handle> handles);

// A dimension whose style, overrides or text changed (`dimension`, the record of `stored` or an
// edit of it): its stored graphics go, so that it is drawn again, and its text point follows what
// it is now drawn with.
void redrawn(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& stored,
             brivok_doc::entity::Dimension& dimension);
// As above, unless the edit left the dimension as `was` had it: then it keeps its graphics, so
// that an edit which changed nothing (text already home, the style it has) is no change.
void redrawn(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& stored,
             brivok_doc::entity::Dimension& dimension, const brivok_doc::entity::Dimension& was);

// The parameters without the named keys (compared exactly): the style fields a call gives.
Json without_keys(const Json& params, std::initializer_list<std::string_view> keys);

namespace dim_msg {
// "no valid dimension variables given (ignored: {keys})"
std::string no_valid_variables(const std::vector<std::string>& ignored);
}  // namespace dim_msg

}  // namespace brivok_engine::cmd::kit

// The measurement a dimension stores is the value its text is made from: whichever command made
// a dimension or moved its points, the stored value follows them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/doc_fwd.hpp"

namespace brivok_engine::dim_measure {

// The value a dimension of the drawing that a command made, or whose kind, points or style it
// changed, is to store against its former self (none for one it made): the value it now shows
// (a length by the style's length factor, as files store it) where that differs from the one it
// stores and from what it showed before (a MOVE or a rotation changes neither). None for any other
// object, and for a dimension that keeps what it stores.
std::optional<double> new_measurement(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e,
                                      const brivok_doc::entity::Entity* former);

// The dimension styles whose length factor differs from `before` to `now`, a style gone counting
// as the default one its dimensions then fall back to.
std::vector<std::string> refactored_styles(const brivok_doc::Drawing& now, const brivok_doc::Drawing& before);

// The value a dimension of one of `styles` is to store now that its length factor changed: what it
// shows in `now`; none for any other object, and for one whose factor its overrides keep.
std::optional<double> remeasured(const brivok_doc::Drawing& now, const brivok_doc::Drawing& before,
                                 const brivok_doc::entity::Entity& e, std::span<const std::string> styles);

}  // namespace brivok_engine::dim_measure

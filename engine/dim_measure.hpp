// The measurement a dimension stores is the value its text is made from: whichever command made
// a dimension or moved its points, the stored value follows them.
#pragma once

#include <optional>

#include "engine/doc_fwd.hpp"

namespace brivok_engine::dim_measure {

// The value a dimension of the drawing that a command made, or whose kind, points or style it
// changed, is to store against its former self (none for one it made): the value it now shows
// (a length by the style's length factor, as files store it) where that differs from the one it
// stores and from what it showed before (a MOVE or a rotation changes neither). None for any other
// object, and for a dimension that keeps what it stores.
std::optional<double> new_measurement(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e,
                                      const brivok_doc::entity::Entity* former);

}  // namespace brivok_engine::dim_measure

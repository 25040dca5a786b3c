// The measurement a dimension stores is the value its text is made from: whichever command made
// a dimension or moved its points, the stored value follows them.
#pragma once

#include <utility>
#include <vector>

#include "engine/doc_fwd.hpp"

namespace brivok_engine::dim_measure {

// After a command, the dimensions of model space and the layouts that it made, or whose kind or
// points it changed, with the value they now measure where it differs from the one they store.
// Those it left alone, or changed in nothing measured, keep the value they store.
std::vector<std::pair<Handle, double>> remeasures(const brivok_doc::Drawing& now, const brivok_doc::Drawing& before);

}  // namespace brivok_engine::dim_measure

// Field programs of the non-graphical objects.
#include "dwg/internal/registry.hpp"

namespace brivok_dwg::internal {

void define_objects(Registry&) {}

}  // namespace brivok_dwg::internal

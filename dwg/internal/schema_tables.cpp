// Field programs of the symbol tables: the control objects and their entries.
#include "dwg/internal/registry.hpp"

namespace brivok_dwg::internal {

void define_tables(Registry&) {}

}  // namespace brivok_dwg::internal

#include "doc/tables/view.hpp"

#include "doc/tables/name.hpp"

namespace brivok_doc::tables {

bool VportConfig::is_active() const { return same_name(name, "*Active"); }

}  // namespace brivok_doc::tables

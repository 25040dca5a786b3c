#include "doc/tables/view.hpp"

#include "doc/tables/name.hpp"

namespace brivok_doc::tables {

std::string view_snapshot_name(std::string_view view_name) { return "*VIEW " + std::string(view_name); }

bool VportConfig::is_active() const { return same_name(name, "*Active"); }

}  // namespace brivok_doc::tables

#include "io/dxf_read/pattern.hpp"

#include <string>
#include <vector>

#include "doc/patterns.hpp"
#include "doc/tables/name.hpp"

namespace brivok_io::dxf_read {

bool is_builtin_pattern(std::string_view name) {
    // The library builds its patterns anew on every call; hatch-heavy files ask once per hatch,
    // so the names are taken once (an immutable table, like the library itself).
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& p : brivok_doc::library::standard_patterns()) out.push_back(p.name);
        return out;
    }();
    for (const std::string& n : names)
        if (brivok_doc::tables::same_name(n, name)) return true;
    return false;
}

}  // namespace brivok_io::dxf_read

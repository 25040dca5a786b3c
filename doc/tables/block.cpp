#include "doc/tables/block.hpp"

#include <array>

namespace brivok_doc::tables {

std::string_view xref_status_name(std::uint8_t status) {
    static constexpr std::array<std::string_view, 5> kNames = {"Not loaded", "Loaded", "Unloaded", "Not Found",
                                                               "Unresolved"};
    return status < kNames.size() ? kNames[status] : std::string_view();
}

}  // namespace brivok_doc::tables

// How records of the tables and styles are found by name: two names match when they have the
// same length and equal bytes once the letters A to Z are folded to a to z; every other byte,
// non-ASCII ones included, must be identical. Nothing is trimmed. The first match in table order
// wins, so of two names that differ only in case the first is always found.
#pragma once

#include <cstddef>
#include <string_view>

namespace brivok_doc::tables {

constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

// The first record of `list` whose `name` matches, or null.
template <class List>
auto find_named(List& list, std::string_view name) -> decltype(&*list.begin()) {
    for (auto& rec : list) {
        if (same_name(rec.name, name)) return &rec;
    }
    return nullptr;
}

}  // namespace brivok_doc::tables

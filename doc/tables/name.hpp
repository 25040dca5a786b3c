// How records of the tables and styles are found by name: two names match when they have the
// same length and equal bytes once the letters A to Z are folded to a to z; every other byte,
// non-ASCII ones included, must be identical. Nothing is trimmed. The first match in table order
// wins, so of two names that differ only in case the first is always found.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/ascii.hpp"

namespace brivok_doc::tables {

constexpr bool same_name(std::string_view a, std::string_view b) { return brivok_base::ascii::iequals(a, b); }

// Whether a symbol name is an xref's dependent one ("XREF|NAME", as loading makes them; no name
// of the drawing's own holds a "|"). The host may show, hide or colour such a symbol, but its own
// objects, rows and current settings never name one and no rename takes one: the saved file
// leaves it out while its xref is loaded, and every reload, unload or detach changes it.
constexpr bool xref_dependent(std::string_view name) { return name.find('|') != std::string_view::npos; }

// The first record of `list` whose `name` matches, or null.
template <class List>
auto find_named(List& list, std::string_view name) -> decltype(&*list.begin()) {
    for (auto& rec : list) {
        if (same_name(rec.name, name)) return &rec;
    }
    return nullptr;
}

// The first record of `list` whose `name` matches, or a new default record of that name added at
// the end.
template <class List>
auto find_or_add_named(List& list, std::string_view name) -> decltype(&*list.begin()) {
    if (auto* rec = find_named(list, name)) return rec;
    auto& fresh = list.emplace_back();
    fresh.name = name;
    return &fresh;
}

}  // namespace brivok_doc::tables

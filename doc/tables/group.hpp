// Group: a named group of entities.
#pragma once

#include <string>
#include <vector>

#include "doc/handle.hpp"

namespace brivok_doc::tables {

struct Group {
    std::string name;
    std::string description;
    std::vector<Handle> members;  // in group order
    bool selectable = true;       // selecting one member selects the group (while group selection is on)

    friend bool operator==(const Group&, const Group&) = default;
};

}  // namespace brivok_doc::tables

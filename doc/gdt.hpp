// gdt::Tolerance: the record of a geometric tolerance frame entity.
#pragma once

#include <string>

#include "geom/json_sink.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::gdt {

struct Tolerance {
    brivok_geom::Vec3 insert;  // insertion point: the left end of the first line's centre line
    brivok_geom::Vec3 dir;     // direction of the frame's x axis
    std::string style;         // dimension style name
    std::string text;          // the frame in tolerance text syntax

    friend bool operator==(const Tolerance&, const Tolerance&) = default;
};

// The members "insert", "dir", "style", "text", without braces (they follow an entity kind's
// "type"); serialize writes them as an object.
void serialize_members(brivok_geom::json::Sink& s, const Tolerance& t);
void serialize(brivok_geom::json::Sink& s, const Tolerance& t);

}  // namespace brivok_doc::gdt

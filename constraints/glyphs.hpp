// What a display shows of each constraint: the objects it ties, where its marks belong, its
// value and whether the geometry as it stands meets it. Nothing is solved or changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "doc/drawing_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_constraints {

struct Glyph {
    std::uint32_t id = 0;
    std::string kind;  // the kind's display name
    bool dimensional = false;
    std::vector<std::string> handles;  // one per reference, upper-case hexadecimal
    // One per reference that has a point to show at (so possibly fewer than the handles).
    std::vector<brivok_geom::Vec2> anchors;
    std::string name;
    std::string expr;
    std::optional<double> value;  // dimensional constraints whose value evaluates
    bool satisfied = false;
};

// One glyph per constraint, for the first 5000 in list order.
std::vector<Glyph> glyphs(const brivok_doc::Drawing& drawing);

// Anchors as {"x", "y"}; "value" null when absent.
nlohmann::json to_json(const Glyph& g);

}  // namespace brivok_constraints

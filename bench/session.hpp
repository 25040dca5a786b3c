// What the command benchmarks share: a session on a drawing, a session on a grid of simple
// entities, and entities named as a command's handle list.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/handle.hpp"
#include "engine/session.hpp"

namespace brivok_bench {

// A session whose one document is the drawing, under that name and with no file.
inline brivok_engine::Session session_on(std::shared_ptr<const brivok_doc::Drawing> drawing, std::string name) {
    brivok_engine::Session s = brivok_engine::Session::empty();
    s.open_drawing(std::move(drawing), std::move(name), std::nullopt);
    return s;
}

// Where a grid session's entities stand: cells of 10 units, `per_row` to a row; in each cell a
// line from its corner to `line_end`, a circle of radius 3 at `circle_at` and a short text above.
struct Grid {
    std::size_t per_row;
    double line_end_x, line_end_y, circle_x, circle_y;
};

// A new session's model space with n lines, n circles and n texts laid out on the grid.
inline brivok_engine::Session grid_session(std::size_t n, const Grid& g) {
    namespace ent = brivok_doc::entity;
    brivok_engine::Session s = brivok_engine::Session::create();
    auto& d = **s.doc_mut();
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i % g.per_row) * 10.0;
        const double y = static_cast<double>(i / g.per_row) * 10.0;
        (void)d.add(brivok_doc::Space::model(), {}, ent::Line{{x, y, 0}, {x + g.line_end_x, y + g.line_end_y, 0}});
        (void)d.add(brivok_doc::Space::model(), {}, ent::Circle{{x + g.circle_x, y + g.circle_y, 0}, 3.0});
        ent::Text t;
        t.insert = {x, y + 6, 0};
        t.height = 1.5;
        t.value = fmt::format("T{}", i);
        (void)d.add(brivok_doc::Space::model(), {}, t);
    }
    return s;
}

// The handles as a JSON list of numbers.
inline nlohmann::json handle_list(const std::vector<brivok_doc::Handle>& handles) {
    nlohmann::json list = nlohmann::json::array();
    for (brivok_doc::Handle h : handles) list.push_back(h.value());
    return list;
}

}  // namespace brivok_bench

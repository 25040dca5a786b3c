/*
 * Appends closed polylines to the caller's list; the box form works out its four corners and
 * passes them on.
 */
#include "engine/cmd/view/outline.hpp"

#include "doc/entity/entity.hpp"

namespace brivok_engine::cmd::view {

void add_closed(std::vector<brivok_doc::entity::EntityKind>& out, std::initializer_list<brivok_geom::Vec2> corners) {
    brivok_doc::entity::LwPolyline pl;
    for (brivok_geom::Vec2 c : corners) pl.vertices.push_back({c, 0.0, 0.0, 0.0});
    // This flag supplies the last edge, so callers don't repeat the first corner.
    pl.closed = true;
    out.emplace_back(std::move(pl));
}

void add_outline(std::vector<brivok_doc::entity::EntityKind>& out, const brivok_geom::Bounds2& box) {
    add_closed(out, {box.min, {box.max.x, box.min.y}, box.max, {box.min.x, box.max.y}});
}

}  // namespace brivok_engine::cmd::view

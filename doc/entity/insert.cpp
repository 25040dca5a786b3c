#include "doc/entity/insert.hpp"

#include <cmath>

#include "doc/internal/json_write.hpp"

namespace brivok_doc::entity {

brivok_geom::Mat3 Insert::transform(brivok_geom::Vec2 base) const {
    const brivok_geom::Vec2 turn = brivok_geom::Vec2::from_angle(rotation);  // quarter turns exact
    const double c = turn.x;
    const double s = turn.y;
    const brivok_geom::Vec2 x_axis{scale.x * c, scale.x * s};
    const brivok_geom::Vec2 y_axis{-scale.y * s, scale.y * c};
    const brivok_geom::Vec2 t = brivok_geom::Vec2(insert.x, insert.y) - x_axis * base.x - y_axis * base.y;
    return {x_axis.x, x_axis.y, y_axis.x, y_axis.y, t.x, t.y};
}

void serialize_members(brivok_base::json::Sink& s, const Insert& i) {
    s.member("block", i.block);
    internal::write_member(s, "insert", i.insert);
    internal::write_member(s, "scale", i.scale);
    s.member("rotation", i.rotation);
    s.key("attribs");
    internal::write_list(s, i.attribs);
    s.member_uint("cols", i.cols);
    s.member_uint("rows", i.rows);
    s.member("colSpacing", i.colSpacing);
    s.member("rowSpacing", i.rowSpacing);
}

void serialize(brivok_base::json::Sink& s, const Insert& i) {
    s.begin_object();
    serialize_members(s, i);
    s.end_object();
}

}  // namespace brivok_doc::entity

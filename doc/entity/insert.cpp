#include "doc/entity/insert.hpp"

#include "doc/internal/json_write.hpp"

namespace brivok_doc::entity {

void serialize_members(brivok_geom::json::Sink& s, const Insert& i) {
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

void serialize(brivok_geom::json::Sink& s, const Insert& i) {
    s.begin_object();
    serialize_members(s, i);
    s.end_object();
}

}  // namespace brivok_doc::entity

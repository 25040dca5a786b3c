#include "doc/entity/viewport.hpp"

#include "doc/entity/internal/record_json.hpp"

namespace brivok_doc::entity {

void serialize_members(brivok_base::json::Sink& s, const Viewport& r) {
    internal::write_member(s, "center", r.center);
    s.member("width", r.width);
    s.member("height", r.height);
    internal::write_member(s, "viewCenter", r.viewCenter);
    s.member("viewHeight", r.viewHeight);
    s.member_uint("id", r.id);
    s.member("locked", r.locked);
    s.key("frozenLayers");
    s.begin_array();
    for (const auto& name : r.frozenLayers) s.string(name);
    s.end_array();
    if (!r.layerColors.empty()) internal::write_member(s, "layerColors", r.layerColors);
    if (r.clip) internal::write_member(s, "clip", *r.clip);
    s.member("on", r.on);
    if (r.twist != 0.0) s.member("twist", r.twist);
}

void serialize(brivok_base::json::Sink& s, const Viewport& r) { internal::write_object(s, r); }

}  // namespace brivok_doc::entity

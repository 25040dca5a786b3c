#include "doc/entity/image.hpp"

#include "doc/entity/internal/record_json.hpp"

namespace brivok_doc::entity {

void serialize_members(brivok_base::json::Sink& s, const Image& r) {
    internal::write_member(s, "insert", r.insert);
    internal::write_member(s, "u", r.u);
    internal::write_member(s, "v", r.v);
    internal::write_member(s, "size", r.size);
    s.member("path", r.path);
    if (!r.name.empty()) s.member("name", r.name);
    if (!r.clip.empty()) {
        s.key("clip");
        internal::write_list(s, r.clip);
    }
    s.member("clipping", r.clipping);
    s.member_uint("display", r.display);
    s.member_uint("brightness", r.brightness);
    s.member_uint("contrast", r.contrast);
    s.member_uint("fade", r.fade);
    internal::write_member(s, "pixelSize", r.pixelSize);
    s.member_uint("resolutionUnits", r.resolutionUnits);
}

void serialize_members(brivok_base::json::Sink& s, const Wipeout& r) {
    s.key("boundary");
    internal::write_list(s, r.boundary);
    if (r.elevation != 0.0) s.member("elevation", r.elevation);
}

void serialize(brivok_base::json::Sink& s, const Image& r) { internal::write_object(s, r); }
void serialize(brivok_base::json::Sink& s, const Wipeout& r) { internal::write_object(s, r); }

}  // namespace brivok_doc::entity

#include "doc/entity/text.hpp"

#include "doc/internal/json_write.hpp"

namespace brivok_doc::entity {

void serialize(brivok_base::json::Sink& s, HAlign a) {
    static constexpr const char* names[] = {"left", "center", "right", "aligned", "middle", "fit"};
    s.string(names[static_cast<int>(a)]);
}

void serialize(brivok_base::json::Sink& s, VAlign a) {
    static constexpr const char* names[] = {"baseline", "bottom", "middle", "top"};
    s.string(names[static_cast<int>(a)]);
}

void serialize_members(brivok_base::json::Sink& s, const Text& t) {
    internal::write_member(s, "insert", t.insert);
    s.key("alignPt");
    internal::write_optional(s, t.alignPt);
    s.member("height", t.height);
    s.member("value", t.value);
    s.member("rotation", t.rotation);
    s.member("widthFactor", t.widthFactor);
    s.member("oblique", t.oblique);
    s.member("style", t.style);
    internal::write_member(s, "halign", t.halign);
    internal::write_member(s, "valign", t.valign);
    if (t.backwards) s.member("backwards", true);
    if (t.upsideDown) s.member("upsideDown", true);
}

void serialize(brivok_base::json::Sink& s, const Text& t) {
    s.begin_object();
    serialize_members(s, t);
    s.end_object();
}

}  // namespace brivok_doc::entity

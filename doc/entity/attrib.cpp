#include "doc/entity/attrib.hpp"

#include "doc/internal/json_write.hpp"

namespace brivok_doc::entity {

void serialize_members(brivok_base::json::Sink& s, const Attrib& a) {
    s.member("tag", a.tag);
    internal::write_member(s, "text", a.text);
    s.member("invisible", a.invisible);
    s.member("constant", a.constant);
    s.member("prompt", a.prompt);
    if (!a.props.is_empty()) internal::write_member(s, "props", a.props);
    // Written only when set, as few attributes carry them.
    if (a.verify) s.member("verify", true);
    if (a.preset) s.member("preset", true);
    if (a.lock_position) s.member("lockPosition", true);
}

void serialize(brivok_base::json::Sink& s, const Attrib& a) {
    s.begin_object();
    serialize_members(s, a);
    s.end_object();
}

}  // namespace brivok_doc::entity

// The shape a new single-line text takes from its style: texts and attribute definitions are
// drawn with their own width factor, obliquing and mirroring, and files keep those with them.
#pragma once

namespace brivok_doc::entity {
struct Text;
}

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

// Gives `t` the width factor, obliquing and mirroring of its style in the active drawing; without
// that style (or a drawing) `t` stays as it is, and so does an unusable width factor or obliquing.
void take_style_shape(const Session& session, brivok_doc::entity::Text& t);

}  // namespace brivok_engine::cmd::kit

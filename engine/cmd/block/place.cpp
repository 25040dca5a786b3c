// The tags a reference lacks, which INSERT and attribute editing report (the placement itself
// is the kit's, engine/cmd/kit/block_refs.hpp).
#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/block/block.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::attedit {

namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;

Json with_unknown_tags(const Session& session, Handle handle, const Json& tags, Json result) {
    std::vector<std::string> known;
    if (auto drawing = session.doc()) {
        if (auto e = (*drawing)->entity(handle)) {
            if (const auto* ins = e->kind.get_if<ent::EntityKind::Type::Insert>()) {
                for (const auto& a : ins->attribs) known.push_back(a.tag);
            }
        }
    }
    if (!tags.is_object() || !result.is_object()) return result;
    Json unknown = Json::array();
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        bool hit = false;
        for (const auto& k : known) hit = hit || ascii::iequals(k, it.key());
        if (!hit) unknown.push_back(it.key());
    }
    if (!unknown.empty()) result["unknownTags"] = std::move(unknown);
    return result;
}

bool has_line_break(std::string_view value) { return value.find_first_of("\r\n") != std::string_view::npos; }

std::string_view say_line_breaks(Session& session) {
    session.echo(std::string(kit::msg::kAttribLineBreaks));
    return kit::msg::kAttribLineBreaks;
}

Json with_line_break_note(Session& session, Handle handle, const Json& tags, Json result) {
    if (!result.is_object()) return result;
    bool breaks = false;
    if (auto drawing = session.doc()) {
        if (auto e = (*drawing)->entity(handle)) {
            if (const auto* ins = e->kind.get_if<ent::EntityKind::Type::Insert>()) {
                for (const auto& a : ins->attribs) {
                    const auto v = value_for(tags, a.tag);
                    breaks = breaks || (v && has_line_break(*v));
                }
            }
        }
    }
    if (breaks) result["message"] = std::string(say_line_breaks(session));
    return result;
}

}  // namespace brivok_engine::cmd::attedit

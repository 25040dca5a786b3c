// The tags a reference lacks, which INSERT and attribute editing report (the placement itself
// is the kit's, engine/cmd/kit/block_refs.hpp).
#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/block/block.hpp"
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

}  // namespace brivok_engine::cmd::attedit

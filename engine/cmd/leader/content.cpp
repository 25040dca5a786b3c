// What a multileader carries: its leader type, and a block in place of its text.
#include <cmath>
#include <utility>

#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "doc/tables/block.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/leader/leader.hpp"
#include "engine/cmd/leader/msg.hpp"
#include "engine/error.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::mleader_content {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
namespace lmsg = annotate::leader_msg;

}  // namespace

// Settles a multileader's content once its leader and text are laid out: one step finds a block's
// name as the drawing stores it, the other edits the laid-out entity. apply puts the name it is
// given straight into the insert, so the lookup has to come first. It works on its own copy and
// returns that, so an error leaves the caller's entity unchanged.
std::expected<std::string, EngineError> block_name(const Session& session, std::string_view name) {
    const std::string_view trimmed = brivok_base::unicode::trim(name);
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto block = (*doc)->block(trimmed);
    if (block == nullptr || (!block->name.empty() && block->name.front() == '*')) {
        return std::unexpected(EngineError::message(lmsg::block_not_found(trimmed)));
    }
    // An xref's block goes with the xref: the saved file leaves it out, so the multileader
    // would come back with no content.
    if (auto why = brivok_engine::msg::xref_refusal("block", block->name)) {
        return std::unexpected(EngineError::message(*why));
    }
    return block->name;
}

std::expected<ent::EntityKind, EngineError> apply(const Session& session, ent::EntityKind kind,
                                                  const MLeaderContent& content) {
    auto* ml = kind.get_if<Type::MLeader>();
    if (ml == nullptr) return kind;
    ml->spline = content.leaderType == LeaderType::Spline;
    const double side = ml->leader_side().value_or(1.0);
    if (content.leaderType == LeaderType::None) {
        ml->leaders.clear();
        ml->dogleg = 0.0;
        if (ml->text) {
            // With no leader line there is no side to keep clear of, so the text drops its gap and
            // dogleg offset and sits on the landing itself.
            ml->text->insert = ml->landing;
            ml->text->attach = 1;
        }
    }
    if (!content.block) return kind;

    // With landing x 10, dogleg 0.5 and side -1 this is x 9.5; after None the dogleg is 0 and it
    // is the landing.
    const brivok_geom::Vec3 at{ml->landing.x + side * ml->dogleg, ml->landing.y, ml->landing.z};
    ent::Insert insert;
    insert.block = *content.block;
    insert.insert = at;
    if (content.attachCenter) {
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        ent::Entity measured{Handle(), ent::Common(), ent::EntityKind(insert)};
        const auto box = brivok_doc::extents::entity_bounds(**doc, measured, 0);
        const auto c = box.center();
        if (!box.is_empty() && std::isfinite(c.x) && std::isfinite(c.y)) {
            // Shifts the insertion by at - c, which brings the centre onto at: at.x 10 and c.x 12
            // give 8. An empty or non-finite box keeps the insertion at the content point.
            insert.insert = {2 * at.x - c.x, 2 * at.y - c.y, at.z};
        }
    }
    ml->text.reset();
    ml->block = std::move(insert);
    return kind;
}

}  // namespace brivok_engine::cmd::mleader_content

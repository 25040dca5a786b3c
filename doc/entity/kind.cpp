#include "doc/entity/kind.hpp"

namespace brivok_doc::entity {

EntityKind::EntityKind(const EntityKind& other) = default;
EntityKind::EntityKind(EntityKind&& other) noexcept = default;
EntityKind& EntityKind::operator=(const EntityKind& other) = default;
EntityKind& EntityKind::operator=(EntityKind&& other) noexcept = default;
EntityKind::~EntityKind() = default;

bool operator==(const EntityKind& a, const EntityKind& b) { return a.v_ == b.v_; }

std::string_view EntityKind::tag() const {
    static constexpr std::string_view tags[] = {"text",   "mText",   "attDef", "insert", "dimension",
                                                "leader", "mLeader", "hatch",  "table",  "tolerance"};
    static_assert(std::size(tags) == std::variant_size_v<Variant>);
    return tags[v_.index()];
}

void serialize(brivok_geom::json::Sink& s, const EntityKind& k) {
    s.begin_object();
    s.member("type", k.tag());
    std::visit([&s](const auto& record) { serialize_members(s, record); }, k.get());
    s.end_object();
}

}  // namespace brivok_doc::entity

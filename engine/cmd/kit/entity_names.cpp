#include "engine/cmd/kit/entity_names.hpp"

#include "doc/entity/descriptor.hpp"
#include "doc/entity/entity.hpp"

namespace brivok_engine::cmd::kit {

std::string_view dxf_name(const brivok_doc::entity::EntityKind& kind) {
    using Type = brivok_doc::entity::EntityKind::Type;
    if (const auto* u = kind.get_if<Type::Unknown>()) return u->dxf_type;
    return brivok_doc::entity::describe(kind.type()).dxf_name;
}

}  // namespace brivok_engine::cmd::kit

// IMAGE records.

#include "doc/entity/entity.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_write/ext.hpp"
#include "io/dxf_write/internal_kinds.hpp"

namespace brivok_io::dxf_write::kinds {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::EntityKind;
using Type = EntityKind::Type;

bool other(W& w, const Drawing&, const Entity& e, std::string_view owner, bool paper, const Ctx& ctx) {
    switch (e.kind.type()) {
    case Type::Image: {
        auto planned = ctx.image_plan.images.find(e.handle.value());
        if (planned == ctx.image_plan.images.end()) return false;
        head(w, e, owner, paper);
        append(w, ext::image_tags(*e.kind.get_if<Type::Image>(), planned->second.first, planned->second.second));
        return true;
    }
    default: return false;
    }
}

}  // namespace brivok_io::dxf_write::kinds

#include "engine/block_names.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>

#include "doc/dim_style.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json_object.hpp"

namespace brivok_engine {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

// The override keys are field or DIM* names, in any case.
constexpr std::array<std::string_view, 4> kArrowFields = {"arrowBlock", "arrowBlock1", "arrowBlock2",
                                                        "leaderArrowBlock"};

// One walk for reading (a const entity) and for editing.
template <class E, class F>
void walk_block_names(E& e, F&& f) {
    auto& kind = e.kind;
    if (auto* i = kind.template get_if<Type::Insert>()) f(i->block);
    if (auto* ml = kind.template get_if<Type::MLeader>(); ml && ml->block) f(ml->block->block);
    auto* d = kind.template get_if<Type::Dimension>();
    if (d == nullptr || d->overrides.empty()) return;
    auto& map = [&]() -> auto& {
        if constexpr (std::is_const_v<E>) {
            return d->overrides.value();
        } else {
            return d->overrides.edit();
        }
    }();
    for (auto& [key, value] : map.items()) {
        const auto field = brivok_doc::tables::DimStyle::field_name(key);
        if (!field || !value.is_string() || std::find(kArrowFields.begin(), kArrowFields.end(), *field) == kArrowFields.end()) {
            continue;
        }
        if constexpr (std::is_const_v<E>) {
            f(value.template get_ref<const std::string&>());
        } else {
            f(value.template get_ref<std::string&>());
        }
    }
}

}  // namespace

void each_block_name(const ent::Entity& e, brivok_base::FunctionRef<void(const std::string&)> visit) {
    walk_block_names(e, visit);
}

void each_block_name(ent::Entity& e, brivok_base::FunctionRef<void(std::string&)> visit) { walk_block_names(e, visit); }

void each_drawn_block(const ent::Entity& e, brivok_base::FunctionRef<void(const std::string&)> visit) {
    each_block_name(e, visit);
    if (const auto* dim = e.kind.get_if<Type::Dimension>(); dim && dim->block) visit(*dim->block);
}

}  // namespace brivok_engine

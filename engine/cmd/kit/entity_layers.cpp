#include "engine/cmd/kit/entity_layers.hpp"

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/tables/block.hpp"

namespace brivok_engine::cmd::kit::layers {

void moved_from(const brivok_doc::Drawing& drawing, brivok_doc::entity::Entity& e, std::string_view was) {
    namespace ascii = brivok_base::ascii;
    auto* dim = e.kind.get_if<brivok_doc::entity::EntityKind::Type::Dimension>();
    if (dim == nullptr || !dim->block || ascii::iequals(was, e.common.layer)) return;
    // Pieces on layer 0 take the dimension's layer wherever it lies.
    if (was == "0") return;
    const auto block = drawing.block(*dim->block);
    if (!block) return;
    for (const auto& piece : block->entities) {
        if (ascii::iequals(piece->common.layer, was)) {
            dim->block.reset();
            return;
        }
    }
}

}  // namespace brivok_engine::cmd::kit::layers

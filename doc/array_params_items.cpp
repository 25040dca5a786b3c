#include "doc/array_params.hpp"

#include <limits>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/internal/array_items.hpp"

namespace brivok_doc {

std::expected<std::vector<entity::Entity>, DocError> ArrayParams::item_entities(Drawing& drawing) const {
    std::vector<entity::Entity> out;
    if (!is_valid()) return out;
    const std::uint64_t n = item_count();
    HandleCounter& counter = drawing.next_handle;
    // All handles or none: a half-filled array block would not match its record.
    if (counter.exhausted() || n - 1 > std::numeric_limits<std::uint64_t>::max() - counter.next()) {
        return std::unexpected(DocError::handles_exhausted());
    }
    const internal::ReplacedIndex index(replaced);
    out.reserve(static_cast<std::size_t>(n));
    entity::Common common;
    common.layer = "0";
    common.color = brivok_color::Color::by_block();
    common.linetype = "ByBlock";
    common.lineweight = entity::Lineweight::by_block();
    internal::for_each_item(*this, [&](const ArrayItem& item) {
        entity::Insert ref;
        const auto r = index.find(item.i, item.j, item.level);
        ref.block = r ? replaced[*r].block : source;
        ref.insert = {item.position.x, item.position.y, item.elevation};
        ref.scale = {1.0, 1.0, 1.0};
        ref.rotation = item.rotation;
        out.push_back(entity::Entity{*counter.take(), common, std::move(ref)});
        return true;
    });
    return out;
}

}  // namespace brivok_doc

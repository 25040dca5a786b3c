#include "engine/cmd/kit/dim_style.hpp"

#include "doc/dim_style.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"

namespace brivok_engine::cmd::kit {

brivok_doc::tables::DimStyle effective_style(const brivok_doc::Drawing& drawing,
                                            const brivok_doc::entity::Dimension& dimension) {
    const auto* named = drawing.dim_style(dimension.style);
    const brivok_doc::tables::DimStyle style = named != nullptr ? *named : brivok_doc::tables::DimStyle();
    return style.with_overrides(dimension.overrides);
}

}  // namespace brivok_engine::cmd::kit

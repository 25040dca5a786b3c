#include "engine/cmd/kit/dim_style.hpp"

#include "doc/anno.hpp"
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

namespace {

// An annotative style places at the current annotation scale in model space, at 1 on a sheet.
double annotative_placing_scale(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space) {
    return space.is_model() ? drawing.current_anno_scale().factor() : 1.0;
}

}  // namespace

double placing_scale(const brivok_doc::Drawing& drawing, std::string_view style, const brivok_doc::Space& space) {
    const auto* named = drawing.dim_style(style);
    if (named != nullptr && named->annotative) return annotative_placing_scale(drawing, space);
    return (named != nullptr ? *named : brivok_doc::tables::DimStyle()).effective_scale(drawing.header.f64("DIMSCALE", 1.0));
}

double placing_scale(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Dimension& dimension,
                     const brivok_doc::Space& space) {
    const auto* named = drawing.dim_style(dimension.style);
    if (named != nullptr && named->annotative) return annotative_placing_scale(drawing, space);
    return effective_style(drawing, dimension).effective_scale(drawing.header.f64("DIMSCALE", 1.0));
}

double drawn_scale(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& entity) {
    const auto* d = entity.kind.get_if<brivok_doc::entity::EntityKind::Type::Dimension>();
    if (d == nullptr) return 1.0;
    if (const auto f = brivok_doc::anno::shown_factor(entity, drawing.anno_draw(entity))) return *f;
    return effective_style(drawing, *d).effective_scale(drawing.header.f64("DIMSCALE", 1.0));
}

void follow_moved_text(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& stored,
                       brivok_doc::entity::Dimension& dimension) {
    brivok_doc::tables::DimStyle style = effective_style(drawing, dimension);
    // An annotative dimension is drawn at its annotation scale, not at DIMSCALE.
    style.scale = drawn_scale(drawing, stored);
    style.follow_text(dimension, 1.0);
}

}  // namespace brivok_engine::cmd::kit

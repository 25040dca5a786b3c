// What entity boxes depend on besides the entities themselves, so that boxes measured in one
// state of a drawing can be reused in a later state: the dimension and annotation scales and the
// attribute display (every box), and the block definitions, dimension and text styles and layer
// visibility (boxes measured through blocks or styles). Block definitions are compared by
// identity: a changed definition is a new record.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "doc/anno_scale.hpp"
#include "doc/dim_style.hpp"
#include "doc/extents.hpp"
#include "doc/header.hpp"
#include "doc/tables/block.hpp"
#include "doc/tables/text_style.hpp"

namespace brivok_doc::extents {

class Context {
public:
    static Context of(const Drawing& d);
    // Compared in place: asking allocates nothing.
    bool same_scales(const Drawing& d) const;
    bool same_tables(const Drawing& d) const;
    // The ATTMODE the boxes were measured under, 1 when the header has none.
    std::int64_t attmode() const;

private:
    std::optional<header::HVal> dimscale_, cannoscale_, annoallvisible_, hpannotative_, attmode_;
    std::vector<AnnoScale> scales_;
    // Holding the records keeps their identities from being taken by new ones.
    std::vector<std::pair<std::string, std::shared_ptr<const tables::Block>>> blocks_;
    std::vector<tables::DimStyle> dim_styles_;
    std::vector<tables::TextStyle> text_styles_;
    std::vector<std::tuple<std::string, bool, bool>> layers_;
};

// Block boxes kept from one measure to the next, across commands, while the drawing's context
// stays the same; measures as Measurer does.
class KeptBoxes {
public:
    // Forgets the kept boxes unless they were measured in this drawing's context. Once per
    // drawing state, before measuring in it.
    void bind(const Drawing& d);
    brivok_geom::Bounds2 entity_bounds(const Drawing& d, const entity::Entity& e);

private:
    std::optional<Context> context_;
    BlockCache cache_;
};

}  // namespace brivok_doc::extents

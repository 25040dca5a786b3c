#include "engine/bounds.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/kind.hpp"
#include "doc/extents.hpp"
#include "engine/doc_state.hpp"

namespace brivok_engine::bounds {

brivok_geom::Bounds2 entity(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e) {
    return brivok_doc::extents::entity_bounds(drawing, e, 0);
}

bool surely_inside(const brivok_doc::entity::Entity& e, const brivok_geom::Bounds2& held) {
    return brivok_doc::extents::surely_inside(e, held);
}

brivok_geom::Bounds2 space(const brivok_doc::Drawing& drawing, const brivok_doc::Space& s) {
    return drawing.extents(s);
}

namespace {

// The turned box of the visible entities of a space, leaving out those on the `frozen` layers.
brivok_geom::Bounds2 turned_without(const brivok_doc::Drawing& drawing, const brivok_doc::Space& s,
                                    const brivok_doc::entity::ViewTurn& turn, std::span<const std::string> frozen) {
    const brivok_doc::store::EntityStore* store = drawing.space(s);
    if (store == nullptr) return {};
    brivok_geom::Bounds2 out;
    brivok_doc::extents::Measurer measure(drawing);
    for (const auto& chunk : store->chunk_slices()) {
        for (const auto& e : chunk->entities) {
            if (!drawing.is_visible(*e)) continue;
            const std::string& layer = e->common.layer;
            if (std::ranges::any_of(frozen, [&](const std::string& f) { return brivok_base::ascii::iequals(f, layer); })) {
                continue;
            }
            const brivok_geom::Bounds2 b = measure.entity_bounds(*e);
            if (b.is_empty()) continue;
            const brivok_geom::Bounds2 t = turn.sheet_box(b);
            out = out.is_empty() ? t : out.union_with(t);
        }
    }
    return out;
}

brivok_geom::Bounds2 space_turned(const brivok_doc::Drawing& drawing, const brivok_doc::Space& s,
                                  const brivok_doc::entity::ViewTurn& turn) {
    if (turn.none()) return space(drawing, s);
    return turned_without(drawing, s, turn, {});
}

}  // namespace

brivok_geom::Bounds2 space_shown(const DocState& doc, const brivok_doc::Space& s,
                                 const brivok_doc::entity::ViewTurn& turn) {
    if (!doc.current) return {};
    const brivok_doc::Drawing& drawing = *doc.current;
    if (auto vp = doc.active_viewport()) {
        const auto e = drawing.entity(vp->handle);
        const auto* record = e ? e->kind.get_if<brivok_doc::entity::EntityKind::Type::Viewport>() : nullptr;
        if (record != nullptr && !record->frozenLayers.empty()) return turned_without(drawing, s, turn, record->frozenLayers);
    }
    return space_turned(drawing, s, turn);
}

namespace {
thread_local const Measured* handed = nullptr;
}  // namespace

Measured::Measured(const brivok_doc::Drawing* drawing, const brivok_doc::extents::StoreMeasure& measure)
    : drawing_(drawing), measure_(measure), outer_(handed) {
    handed = this;
}

Measured::~Measured() { handed = outer_; }

brivok_geom::Bounds2 model_space(const DocState& doc) {
    if (auto box = doc.model_extents_memo()) return *box;
    for (const Measured* m = handed; m != nullptr; m = m->outer_) {
        if (doc.current && m->drawing_ == doc.current.get()) {
            doc.remember_model_extents(m->measure_.box, m->measure_.but_dimensions, m->measure_.counts);
            return m->measure_.box;
        }
    }
    // The measure's walk counts the kinds too, for the summary to take.
    std::optional<brivok_geom::Bounds2> but_dimensions;
    std::array<std::uint64_t, brivok_doc::entity::EntityKind::kCount> counts{};
    const brivok_geom::Bounds2 box =
        doc.current ? brivok_doc::extents::store_extents(*doc.current, doc.current->model, counts, &but_dimensions) : brivok_geom::Bounds2();
    doc.remember_model_extents(box, but_dimensions, counts);
    return box;
}

}  // namespace brivok_engine::bounds

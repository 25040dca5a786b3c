// Snap candidates inside block references and dimensions.
#include <cmath>
#include <optional>

#include "base/ascii.hpp"
#include "doc/anno.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/block.hpp"
#include "engine/snap/checks.hpp"
#include "engine/snap/modes.hpp"
#include "engine/snap/sink.hpp"
#include "render/dim/dimension.hpp"

namespace brivok_engine::snap {

using brivok_doc::entity::Dimension;
using brivok_doc::entity::DimKind;
using brivok_doc::entity::EntityKind;
using brivok_doc::entity::Insert;
using brivok_geom::Vec3;
using Type = EntityKind::Type;

void block_leaves(const brivok_doc::Drawing& drawing, const Insert& ref, const Mat3& parent, std::uint32_t depth,
                  Budget& budget, std::span<const std::string> frozen, Sink& sink, LeafFn leaf) {
    if (depth > kMaxBlockDepth) return;
    const auto block = drawing.block(ref.block);
    if (!block) return;
    const std::uint32_t cols = std::min(std::max(ref.cols, 1u), kMaxArrayCount);
    const std::uint32_t rows = std::min(std::max(ref.rows, 1u), kMaxArrayCount);
    const Mat3 place = ref.transform(block->base.xy());
    const double cr = std::cos(ref.rotation);
    const double sr = std::sin(ref.rotation);
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < cols; ++c) {
            if (!budget.take()) return;
            // The array offset turns with the reference but is not scaled.
            const double ox = c * ref.colSpacing;
            const double oy = r * ref.rowSpacing;
            const Mat3 cell = place.then(Mat3::translation(ox * cr - oy * sr, ox * sr + oy * cr)).then(parent);
            for (const auto& e : block->entities) {
                if (!budget.take()) return;
                if (!e->common.visible) continue;
                if (e->common.layer != "0" && (!drawing.is_visible(*e) || frozen_in(frozen, e->common.layer))) continue;
                switch (e->kind.type()) {
                    case Type::AttDef: break;
                    case Type::Insert:
                        block_leaves(drawing, *e->kind.get_if<Type::Insert>(), cell, depth + 1, budget, frozen, sink,
                                     leaf);
                        break;
                    default: leaf(sink, e->kind, cell); break;
                }
            }
        }
    }
}

std::vector<Vec2> dim_def_points(const Dimension& d) {
    std::vector<const Vec3*> pts;
    switch (d.kind.tag) {
        case DimKind::Tag::Linear:
        case DimKind::Tag::Aligned:
        case DimKind::Tag::ArcLength: pts = {&d.defpt, &d.p13, &d.p14}; break;
        case DimKind::Tag::Angular: pts = {&d.defpt, &d.p13, &d.p14, &d.p15, &d.p16}; break;
        case DimKind::Tag::Angular3P: pts = {&d.defpt, &d.p13, &d.p14, &d.p15}; break;
        case DimKind::Tag::Diameter:
        case DimKind::Tag::Radius: pts = {&d.defpt, &d.p15}; break;
        case DimKind::Tag::Ordinate: pts = {&d.p13, &d.p14}; break;
    }
    std::vector<Vec2> out;
    for (const Vec3* p : pts) {
        if (std::isfinite(p->x) && std::isfinite(p->y)) out.push_back(p->xy());
    }
    return out;
}

void Sink::dimension(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& entity, Budget& budget,
                     std::span<const std::string> frozen) {
    // An annotative one is met as its copy at the scale it is drawn at; others as stored.
    std::optional<brivok_doc::entity::Entity> drawn;
    if (brivok_doc::anno::is_annotative(entity)) drawn = brivok_render::drawn_dimension(drawing, entity);
    const auto* d = (drawn ? *drawn : entity).kind.get_if<brivok_doc::entity::EntityKind::Type::Dimension>();
    if (d == nullptr) return;
    const Dimension& dim = *d;
    const auto block = dim.block ? drawing.block(*dim.block) : nullptr;
    if (block) {
        // The block holds the drawn dimension in place: the identity placement.
        Insert ref;
        ref.block = *dim.block;
        ref.insert = block->base;
        block_leaves(drawing, ref, Mat3::identity(), 0, budget, frozen, *this,
                     [](Sink& s, const EntityKind& kind, const Mat3& m) { s.object(kind, m); });
    } else {
        const auto geometry = brivok_render::dimension_in(drawing, dim);
        for (const auto& line : geometry.lines) {
            if (line.empty()) continue;
            add(kEndpoint, line.front());
            add(kEndpoint, line.back());
            if (line.size() == 2) add(kMidpoint, line[0] + (line[1] - line[0]) * 0.5);
            for (std::size_t i = 1; i < line.size(); ++i) {
                if (near(Bounds2::from_points({line[i - 1], line[i]}))) {
                    prims.push_back(Prim{Prim::Seg{Segment::line(line[i - 1], line[i])}});
                }
            }
        }
    }
    if (wants(kNode)) {
        for (Vec2 p : dim_def_points(dim)) add(kNode, p);
    }
}

}  // namespace brivok_engine::snap

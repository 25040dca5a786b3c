#include "engine/snap/reach.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/block.hpp"
#include "engine/snap/sink.hpp"
#include "geom/mat.hpp"
#include "geom/polyline.hpp"

namespace brivok_engine::snap {

using brivok_doc::entity::Entity;
using brivok_doc::entity::EntityKind;
using brivok_doc::entity::Insert;
using brivok_geom::Bounds2;
using brivok_geom::Mat3;
using brivok_geom::Vec2;
using Type = EntityKind::Type;

namespace {

// The centres of the arcs and ellipses a kind draws; only kinds that can draw them are taken
// apart (a circle's centre lies in its box).
void curve_centres(const EntityKind& kind, Bounds2& out) {
    switch (kind.type()) {
        // The common kinds straight from their records: indexing a store measures every entity.
        case Type::Arc: out.add(kind.get_if<Type::Arc>()->center.xy()); return;
        case Type::Ellipse: out.add(kind.get_if<Type::Ellipse>()->center.xy()); return;
        case Type::LwPolyline: {
            // The pieces the polyline's segments would give, without building them.
            const auto& pl = *kind.get_if<Type::LwPolyline>();
            const std::size_t n = pl.vertices.size();
            const std::size_t pieces = n == 0 ? 0 : pl.closed ? n : n - 1;
            for (std::size_t i = 0; i < pieces; ++i) {
                const double b = pl.vertices[i].bulge;
                if (b == 0.0) continue;
                if (auto a = brivok_geom::curve::bulge_to_arc(pl.vertices[i].p, pl.vertices[(i + 1) % n].p, b)) {
                    out.add(a->arc.center);
                }
            }
            return;
        }
        case Type::Hatch:
        case Type::Region:
        case Type::MLine: break;
        default: return;
    }
    std::vector<Prim> prims;
    kind.append_prims(prims);
    for (const Prim& p : prims) {
        if (const auto* s = p.as<Prim::Seg>()) {
            if (const auto* a = s->seg.as_arc()) out.add(a->arc.center);
        } else if (const auto* e = p.as<Prim::Ellipse>()) {
            out.add(e->ellipse.center);
        }
    }
}

// The box of a box's four corners under a transform.
Bounds2 mapped_box(const Bounds2& b, const Mat3& m) {
    if (b.is_empty()) return b;
    return Bounds2::from_points({m.apply(b.min), m.apply(b.max), m.apply(Vec2{b.min.x, b.max.y}),
                                 m.apply(Vec2{b.max.x, b.min.y})});
}

}  // namespace

struct OutlyingBoxes::Impl {
    const brivok_doc::Drawing& drawing;
    // Block name to the box of its contents' centres in block coordinates, and the nesting depth
    // it was measured at: measured deeper, fewer levels below it were followed, so it serves
    // only as deep a reference.
    struct Measured {
        Bounds2 box;
        std::uint32_t depth = 0;
    };
    std::unordered_map<std::string, Measured> blocks;

    Bounds2 block(const std::string& name, std::uint32_t depth) {
        if (depth > kMaxBlockDepth) return {};
        if (auto it = blocks.find(name); it != blocks.end() && it->second.depth <= depth) return it->second.box;
        blocks[name] = {Bounds2::empty(), depth};  // a block that holds itself adds nothing more
        Bounds2 out;
        if (const auto b = drawing.block(name)) {
            for (const auto& e : b->entities) {
                if (const auto* ins = e->kind.get_if<Type::Insert>()) {
                    out = out.union_with(cells(*ins, depth + 1));
                } else {
                    curve_centres(e->kind, out);
                }
            }
        }
        blocks[name] = {out, depth};
        return out;
    }

    // The block's centres under every cell of the reference: the cells' offsets grow linearly,
    // so the four corner cells bound them all.
    Bounds2 cells(const Insert& ref, std::uint32_t depth) {
        const Bounds2 inner = block(ref.block, depth);
        if (inner.is_empty()) return inner;
        const auto b = drawing.block(ref.block);
        if (!b) return {};
        const std::uint32_t cols = std::min(std::max(ref.cols, 1u), kMaxArrayCount);
        const std::uint32_t rows = std::min(std::max(ref.rows, 1u), kMaxArrayCount);
        const Mat3 place = ref.transform(b->base.xy());
        const double cr = std::cos(ref.rotation);
        const double sr = std::sin(ref.rotation);
        Bounds2 out;
        for (const std::uint32_t r : {0u, rows - 1}) {
            for (const std::uint32_t c : {0u, cols - 1}) {
                const double ox = c * ref.colSpacing;
                const double oy = r * ref.rowSpacing;
                const Mat3 cell = place.then(Mat3::translation(ox * cr - oy * sr, ox * sr + oy * cr));
                out = out.union_with(mapped_box(inner, cell));
            }
        }
        return out;
    }
};

OutlyingBoxes::OutlyingBoxes(const brivok_doc::Drawing& drawing) : impl_(std::make_unique<Impl>(Impl{drawing, {}})) {}
OutlyingBoxes::~OutlyingBoxes() = default;

Bounds2 OutlyingBoxes::of(const Entity& e) {
    Bounds2 out;
    const EntityKind& kind = e.kind;
    switch (kind.type()) {
        case Type::Text: out.add(text_insertion(*kind.get_if<Type::Text>())); break;
        case Type::AttDef: out.add(text_insertion(kind.get_if<Type::AttDef>()->text)); break;
        case Type::MText: out.add(kind.get_if<Type::MText>()->insert.xy()); break;
        case Type::Tolerance: out.add(kind.get_if<Type::Tolerance>()->insert.xy()); break;
        case Type::MLeader: {
            const auto& ml = *kind.get_if<Type::MLeader>();
            if (ml.text) out.add(ml.text->insert.xy());
            if (ml.block) out.add(ml.block->insert.xy());
            break;
        }
        case Type::Insert: {
            const auto& ins = *kind.get_if<Type::Insert>();
            out.add(ins.insert.xy());
            for (const auto& a : ins.attribs) out.add(text_insertion(a.text));
            out = out.union_with(impl_->cells(ins, 0));
            break;
        }
        case Type::Dimension: {
            const auto& dim = *kind.get_if<Type::Dimension>();
            for (Vec2 p : dim_def_points(dim)) out.add(p);
            // A dimension's block is placed where it stands.
            if (dim.block) out = out.union_with(impl_->block(*dim.block, 0));
            break;
        }
        default: curve_centres(kind, out); break;
    }
    return out;
}

Bounds2 outlying_box(const brivok_doc::Drawing& drawing, const Entity& e) { return OutlyingBoxes(drawing).of(e); }

}  // namespace brivok_engine::snap

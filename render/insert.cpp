#include "render/insert.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/name.hpp"
#include "fonts/shaped.hpp"
#include "render/builder.hpp"
#include "render/context.hpp"
#include "render/entity.hpp"
#include "render/text_draw.hpp"

namespace brivok_render {

namespace be = brivok_doc::entity;
using Type = be::EntityKind::Type;

bool attdef_tag(const be::Entity& e, std::string_view tag) {
    const be::Attrib* def = e.kind.get_if<Type::AttDef>();
    return def && brivok_doc::tables::same_name(def->tag, tag);
}

namespace {

std::uint32_t array_count(std::uint32_t n) { return n == 0 ? 1 : std::min(n, kMaxArrayCount); }

// Whether a constant attribute definition shows through a reference: as ATTMODE shows attributes.
bool constant_shown(const Builder& b, const be::Attrib& def) {
    return def.constant && be::attribute_shown(b.vars().attmode, def.invisible);
}

// The block's content once per array cell, until the expansion budget runs out.
void expand(Builder& b, const Ctx& ctx, const be::Entity& e, const be::Insert& rec,
            const brivok_doc::tables::Block& block) {
    const std::uint32_t cols = array_count(rec.cols);
    const std::uint32_t rows = array_count(rec.rows);
    DisplayList& list = b.list();
    if (cols != std::max(rec.cols, 1u) || rows != std::max(rec.rows, 1u)) list.inserts_cut = true;
    const brivok_geom::Mat3 one = rec.transform({block.base.x, block.base.y});
    const double c = std::cos(rec.rotation);
    const double s = std::sin(rec.rotation);
    for (std::uint32_t i = 0; i < rows; ++i) {
        for (std::uint32_t j = 0; j < cols; ++j) {
            if (list.count_insert() > kMaxExpansions) {
                list.inserts_cut = true;
                return;
            }
            // Array offsets turn with the reference but are not scaled by it.
            const double ox = static_cast<double>(j) * rec.colSpacing;
            const double oy = static_cast<double>(i) * rec.rowSpacing;
            brivok_geom::Mat3 cell = one;
            cell.e += c * ox - s * oy;
            cell.f += s * ox + c * oy;
            Ctx child = sub_ctx(ctx, e, cell);
            child.block_style = b.named_style;
            for (const auto& inner : block.entities) {
                const be::Attrib* def = inner->kind.get_if<Type::AttDef>();
                // A variable definition is drawn by the reference's own attribute; a constant one
                // has none, and shows its value in every reference as an attribute would.
                if (def != nullptr && !constant_shown(b, *def)) continue;
                if (list.count_insert() > kMaxExpansions) {
                    list.inserts_cut = true;
                    return;
                }
                if (def != nullptr) {
                    entity(b, child, be::Entity{inner->handle, inner->common, be::EntityKind::of<Type::Text>(def->text)});
                } else {
                    entity(b, child, *inner);
                }
            }
        }
    }
}

void attributes(Builder& b, const Ctx& ctx, const be::Entity& e, const be::Insert& rec, Ink ink,
                const brivok_doc::tables::Block* block) {
    if (!ctx.drawing) return;
    const std::int64_t attmode = b.vars().attmode;
    if (attmode == 0) return;
    // The block's definitions once, so that matching tags costs nothing per block entity.
    std::vector<const be::Entity*> defs;
    if (block) {
        for (const auto& inner : block->entities) {
            if (inner->kind.type() == Type::AttDef) defs.push_back(inner.get());
        }
    }
    for (const be::Attrib& a : rec.attribs) {
        if (!be::attribute_shown(attmode, a.invisible)) continue;
        const auto def = std::find_if(defs.begin(), defs.end(), [&](const be::Entity* d) { return attdef_tag(*d, a.tag); });

        Ink pen = ink;
        float width = 0.0f;
        if (def == defs.end() && a.props.is_empty()) {
            width = resolve_common(ctx, e.common, b.plot(), &b.vars(), &b.layers).lineweight;
        } else {
            be::Common common;
            if (def != defs.end()) {
                common = (*def)->common;
            } else {
                common.color = Color::by_block();
                common.linetype = "ByBlock";
                common.lineweight = Lineweight::by_block();
            }
            common = a.props.over(std::move(common));
            // ByBlock and layer "0" of the attribute resolve to the reference.
            const Ctx own = sub_ctx(ctx, e, brivok_geom::Mat3::identity());
            const Resolved r = resolve_common(own, common, b.plot(), &b.vars(), &b.layers);
            if (!r.visible) continue;
            pen = r.ink;
            width = r.lineweight;
        }
        if (!b.options().lineweights) width = 0.0f;
        // Attribute positions are absolute: placed with the reference's context, not a cell's.
        b.shaped(ctx, pen, width, place_text_entity(*ctx.drawing, a.text, a.text.value));
    }
}

}  // namespace

bool dimension_block(Builder& b, const Ctx& ctx, const be::Entity& e, const be::Dimension& dim) {
    if (!dim.block || !ctx.drawing || ctx.depth > kMaxInsertDepth) return false;
    const std::shared_ptr<const brivok_doc::tables::Block> block = ctx.drawing->block(*dim.block);
    if (!block) return false;
    Ctx child = sub_ctx(ctx, e, brivok_geom::Mat3::identity());
    child.block_style = b.named_style;
    DisplayList& list = b.list();
    for (const auto& inner : block->entities) {
        if (list.count_insert() > kMaxExpansions) {
            list.inserts_cut = true;
            break;
        }
        entity(b, child, *inner);
    }
    return true;
}

void insert(Builder& b, const Ctx& ctx, const be::Entity& e, const be::Insert& rec, Ink ink) {
    if (ctx.depth > kMaxInsertDepth) {
        b.list().nesting_cut = true;
        return;
    }
    const std::shared_ptr<const brivok_doc::tables::Block> block = ctx.drawing ? ctx.drawing->block(rec.block) : nullptr;
    if (block) expand(b, ctx, e, rec, *block);
    if (b.options().text && !rec.attribs.empty()) attributes(b, ctx, e, rec, ink, block.get());
}

}  // namespace brivok_render

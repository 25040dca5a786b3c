#include "render/composite.hpp"

#include "doc/entity/entity.hpp"
#include "fonts/shaped.hpp"
#include "render/builder.hpp"
#include "render/dim/dimension.hpp"
#include "render/hatch.hpp"
#include "render/insert.hpp"
#include "render/internal/draw.hpp"
#include "render/leader.hpp"
#include "render/mline.hpp"
#include "render/table.hpp"
#include "render/text_draw.hpp"
#include "render/tolerance/frame.hpp"

namespace brivok_render {

namespace be = brivok_doc::entity;
using Type = be::EntityKind::Type;

bool is_composite(const be::EntityKind& kind) {
    switch (kind.type()) {
        case Type::Text:
        case Type::MText:
        case Type::AttDef:
        case Type::Insert:
        case Type::Dimension:
        case Type::MLine:
        case Type::Leader:
        case Type::MLeader:
        case Type::Hatch:
        case Type::Table:
        case Type::Tolerance: return true;
        default: return false;
    }
}

void composite(Builder& b, const Ctx& ctx, const be::Entity& e, const internal::Drawn& d) {
    const be::EntityKind& k = e.kind;
    const Ink ink = d.props.ink;
    switch (k.type()) {
        case Type::Text:
            if (b.options().text && ctx.drawing) {
                const be::Text& t = *k.get_if<Type::Text>();
                b.shaped(ctx, ink, d.w, place_text_entity(*ctx.drawing, t, t.value));
            }
            break;
        case Type::MText:
            if (b.options().text) mtext(b, ctx, *k.get_if<Type::MText>(), ink, d.w, e.common.layer);
            break;
        case Type::AttDef: {
            // A definition shows its tag, whatever the text switch says: it is what the block's
            // author placed, not a value.
            const be::Attrib& a = *k.get_if<Type::AttDef>();
            if (ctx.drawing) b.shaped(ctx, ink, d.w, place_text_entity(*ctx.drawing, a.text, a.tag));
            break;
        }
        case Type::Insert: insert(b, ctx, e, *k.get_if<Type::Insert>(), ink); break;
        case Type::MLine: mline::draw(b, ctx, e, *k.get_if<Type::MLine>(), ink, d.w, d.t); break;
        case Type::Leader: draw_leader(b, ctx, e, d, *k.get_if<Type::Leader>()); break;
        case Type::MLeader: draw_mleader(b, ctx, e, d, *k.get_if<Type::MLeader>()); break;
        case Type::Hatch: hatch::draw(b, ctx, e, *k.get_if<Type::Hatch>(), ink, d.w, d.t); break;
        case Type::Table: table::draw(b, ctx, *k.get_if<Type::Table>(), ink, d.w); break;
        case Type::Dimension: {
            // A dimension that carries its picture as a block is drawn as stored.
            const be::Dimension& dim = *k.get_if<Type::Dimension>();
            if (!dimension_block(b, ctx, e, dim)) dimension(b, ctx, e.common, dim, d.w, d.props.linetype, d.props.ltscale);
            break;
        }
        case Type::Tolerance: tolerance::draw(b, ctx, e.common, *k.get_if<Type::Tolerance>(), d.w, d.t); break;
        default: break;
    }
}

}  // namespace brivok_render

#include "render/composite.hpp"

#include <array>
#include <cmath>

#include "doc/entity/entity.hpp"
#include "fonts/shaped.hpp"
#include "render/builder.hpp"
#include "render/dim/dimension.hpp"
#include "render/hatch.hpp"
#include "render/insert.hpp"
#include "render/internal/draw.hpp"
#include "render/mline.hpp"
#include "render/table.hpp"
#include "render/text_draw.hpp"
#include "render/tolerance/frame.hpp"

namespace brivok_render {

namespace be = brivok_doc::entity;
using Type = be::EntityKind::Type;

namespace {

Vec2 xy(const brivok_geom::Vec3& p) { return {p.x, p.y}; }

void draw_leader(Builder& b, const Ctx& ctx, const internal::Drawn& d, const be::Leader& l) {
    std::vector<Vec2> pts;
    pts.reserve(l.vertices.size());
    for (const auto& v : l.vertices) pts.push_back(xy(v));
    internal::stroke_path(b, ctx, d, pts);
}

// The dogleg from the landing point, pointing toward the content at content_x.
void dogleg(Builder& b, const Ctx& ctx, const internal::Drawn& d, const be::MLeader& m, double content_x) {
    const Vec2 land = xy(m.landing);
    const double len = land.x > content_x ? -m.dogleg : m.dogleg;
    const std::array<Vec2, 2> pts{land, land + Vec2(len, 0)};
    b.polyline(ctx, d.props.ink, d.w, pts);
}

void draw_mleader(Builder& b, const Ctx& ctx, const internal::Drawn& d, const be::MLeader& m) {
    const double a = m.arrowSize;
    for (const std::vector<Vec2>& path : m.leader_paths()) {
        b.polyline(ctx, d.props.ink, d.w, path);
        if (path.size() < 2) continue;
        const Vec2 tip = path[0];
        const Vec2 u = (tip - path[1]).normalized();
        const Vec2 n(-u.y, u.x);
        const std::array<Vec2, 3> head{tip, tip - u * a + n * (a / 6.0), tip - u * a - n * (a / 6.0)};
        b.tris(ctx, d.props.ink, head);
    }
    // The text and block contents themselves are drawn by the text and block reference code.
    if (m.text) {
        dogleg(b, ctx, d, m, m.text->insert.x);
    } else if (m.block && m.dogleg > 0.0 && !m.leaders.empty()) {
        dogleg(b, ctx, d, m, m.block->insert.x);
    }
}

}  // namespace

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
        case Type::Leader: draw_leader(b, ctx, d, *k.get_if<Type::Leader>()); break;
        case Type::MLeader: draw_mleader(b, ctx, d, *k.get_if<Type::MLeader>()); break;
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
        case Type::Hatch: hatch::draw(b, ctx, e, *k.get_if<Type::Hatch>(), ink, d.w, d.t); break;
        case Type::Table: table::draw(b, ctx, *k.get_if<Type::Table>(), ink, d.w); break;
        case Type::Dimension:
            dimension(b, ctx, e.common, *k.get_if<Type::Dimension>(), d.w, d.props.linetype, d.props.ltscale);
            break;
        case Type::Tolerance: tolerance::draw(b, ctx, e.common, *k.get_if<Type::Tolerance>(), d.w, d.t); break;
        // Texts, attribute definitions, block references, dimensions, multilines, hatches, tables
        // and tolerance frames are drawn by their own code, which plugs in here.
        default: break;
    }
}

}  // namespace brivok_render

// Leaders and multileaders. A leader is its path, stroked with the entity's linetype, and an
// arrowhead of its dimension style at the first vertex. A multileader draws its leader lines with
// small filled arrowheads of its own size, its landing line from the landing point away from the
// leader, then its text content and its block content.
#pragma once

#include <optional>
#include <string>

#include "doc/drawing_fwd.hpp"
#include "doc/entity_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {
struct Leader;
struct MLeader;
}  // namespace brivok_doc::entity
namespace brivok_doc::tables {
struct DimStyle;
}

namespace brivok_render {

class Builder;
struct Ctx;
namespace internal {
struct Drawn;
}

// The scale of leader arrowheads: anno_factor, the factor annotative objects are drawn at where
// the leader is, when its style is annotative (a leader carries no scales of its own, so it
// follows the view as its annotative note does); else the style's DIMSCALE (the default style's
// without one) when a positive finite number, else the header's DIMSCALE when one, else 1.
double leader_scale(const brivok_doc::Drawing& drawing, const brivok_doc::tables::DimStyle* style, double anno_factor);

// The arrowhead of a leader: the arrow block name of its dimension style (empty: closed filled),
// the tip, the unit direction it points in ((0, 0) when the first two vertices coincide) and the
// size in entity units.
struct LeaderArrow {
    std::string block;
    brivok_geom::Vec2 tip;
    brivok_geom::Vec2 dir;
    double size = 0.0;
};
// None without the arrow flag or with fewer than two vertices. style is the leader's dimension
// style as the drawing holds it (`Drawing::dim_style` of its name); none gives size 0.18 times
// the default style's scale and the empty block name. anno_factor as for leader_scale.
std::optional<LeaderArrow> leader_arrow(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Leader& l,
                                        const brivok_doc::tables::DimStyle* style, double anno_factor);

// The entity switch's steps for the two kinds, with the entity's resolved pen.
void draw_leader(Builder& b, const Ctx& ctx, const brivok_doc::entity::Entity& e, const internal::Drawn& d,
                 const brivok_doc::entity::Leader& l);
void draw_mleader(Builder& b, const Ctx& ctx, const brivok_doc::entity::Entity& e, const internal::Drawn& d,
                  const brivok_doc::entity::MLeader& m);

}  // namespace brivok_render

// LEADER: a dimension-styled path with an arrowhead and an optional text at its end; and the layout
// of a new multileader from the current style, which both faces of MLEADER use.
#include "engine/cmd/leader/leader.hpp"

#include <cmath>
#include <utility>

#include "doc/anno.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/dim_style.hpp"
#include "engine/cmd/kit/paragraphs.hpp"
#include "engine/cmd/leader/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::annotate {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
using brivok_geom::Vec3;
namespace lmsg = leader_msg;

constexpr double kDefaultTextHeight = 0.18;

// A new multiline text as leaders place it: unrotated, no reference width, single spacing.
ent::MText leader_text(Vec3 at, double height, std::string style, std::string contents, std::uint8_t attach) {
    ent::MText t;
    t.insert = at;
    t.height = height;
    t.width = 0.0;
    t.attach = attach;
    t.rotation = 0.0;
    t.style = std::move(style);
    t.contents = std::move(contents);
    t.lineSpacing = 1.0;
    t.lineSpacingExact = false;
    return t;
}

// CMLEADERSTYLE's style (ASCII case ignored), else the drawing's first, else the default.
brivok_doc::tables::MLeaderStyle current_style(const brivok_doc::Drawing& d) {
    std::string name = "Standard";
    if (const auto* v = d.header.get("CMLEADERSTYLE"); v != nullptr && v->if_text() != nullptr) name = *v->if_text();
    if (const auto* s = brivok_doc::tables::find_named(d.mleader_styles, name)) return *s;
    if (!d.mleader_styles.empty()) return d.mleader_styles.front();
    return {};
}

// The current dimension style's name: DIMSTYLE when it holds text, else "Standard".
std::string dim_style_name(const Session& session) {
    auto d = session.doc();
    if (!d) return "Standard";
    return (*d)->header.str("DIMSTYLE", "Standard");
}

}  // namespace

MLeaderSettings& mleader_settings(Session& session) { return session.module_state<MLeaderSettings>(); }

std::optional<ent::EntityKind> mleader_kind(const Session& session, const std::vector<brivok_geom::Vec2>& points,
                                            const std::optional<std::string>& text, bool dogleg) {
    if (points.empty()) return std::nullopt;
    auto doc = session.doc();
    if (!doc) return std::nullopt;
    const brivok_doc::Drawing& d = **doc;
    const auto style = current_style(d);
    // A DIMSCALE of 0 or less scales nothing, as it scales no dimension: taken as it stands it
    // made a text, arrow and landing of no size or turned inside out.
    const double dimscale = d.header.f64("DIMSCALE", 1.0);
    const double s = style.annotative || !(dimscale > 0) || !std::isfinite(dimscale) ? 1.0 : dimscale;
    const double len = dogleg ? style.dogleg * s : 0.0;

    ent::MLeader ml;
    std::vector<Vec3> vertices;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) vertices.push_back(points[i].to3());
    ml.leaders.push_back(std::move(vertices));
    ml.landing = points.back().to3();
    ml.dogleg = len;
    ml.style = style.name;
    ml.arrowSize = style.arrowSize * s;
    ml.spline = false;
    // Away from the last segment: taken from the arrowhead, a leader turning back towards its
    // landing ran through its own text.
    const double side = ml.leader_side().value_or(1.0);
    if (text && !text->empty()) {
        const Vec3 at{ml.landing.x + side * (style.landingGap * s + len), ml.landing.y, 0.0};
        ml.text = leader_text(at, style.textHeight * s, style.textStyle, kit::paragraph_breaks(*text), side > 0 ? 4 : 6);
    }
    return ent::EntityKind(std::move(ml));
}

namespace {

constexpr kit::Param kLeaderParams[] = {kit::points("points").required().bare_refusal(), kit::text("text")};

// {"handles": [leader, text?]}
std::expected<kit::Answer, EngineError> run_leader(Session& session, const kit::Params& p) {
    auto points = p.points("points");
    if (!points) return std::unexpected(points.error());
    if (points->size() < 2) return std::unexpected(p.bad(lmsg::kLeaderTwoPoints));
    auto text = p.opt_text("text");
    if (!text) return std::unexpected(text.error());
    ent::Leader leader;
    for (const auto pt : *points) leader.vertices.push_back(pt.to3());
    leader.arrow = true;
    leader.spline = false;
    leader.style = dim_style_name(session);
    auto handle = session.add_entity(ent::EntityKind(leader));
    if (!handle) return std::unexpected(handle.error());
    std::vector<Handle> made{*handle};

    if (*text) {
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        const auto* dim_style = (*doc)->dim_style(leader.style);
        const double paper = dim_style != nullptr ? dim_style->textHeight : kDefaultTextHeight;
        // Drawn at the scale of its arrowhead, so that the note keeps its size beside it. With an
        // annotative style the note is annotative too and stored at paper size, as a dimension is.
        const bool annotative = dim_style != nullptr && dim_style->annotative;
        const double drawn = paper * kit::placing_scale(**doc, leader.style, session.space());
        // The note goes on the side the leader ends towards, so that it stays off its last segment.
        const auto last = points->back();
        const bool left = last.x < (*points)[points->size() - 2].x;
        const double side = left ? -1.0 : 1.0;
        auto t = leader_text({last.x + side * drawn / 2, last.y + drawn / 2, 0.0}, annotative ? paper : drawn,
                             "Standard", **text, left ? 6 : 4);
        auto text_handle = session.add_entity(ent::EntityKind(std::move(t)));
        if (!text_handle) return std::unexpected(text_handle.error());
        made.push_back(*text_handle);
        if (annotative) {
            auto d = session.doc_mut();
            if (!d) return std::unexpected(d.error());
            const auto scale = (*d)->current_anno_scale();
            auto set = (*d)->modify_entity(*text_handle,
                                           [&](ent::Entity& e) { brivok_doc::anno::set_annotative(e, true, scale); });
            if (!set) return std::unexpected(EngineError::from(set.error()));
        }
    }
    return kit::Answer::added(made);
}

}  // namespace

const kit::Register leader_commands{
    kit::Command("leader", "Leader", {.enabled = &has_doc, .undo = true})
        .aliases({"lead"})
        .params("{points: [[x,y]...], text?}")
        .schema(kLeaderParams)
        .run(&run_leader),
};

}  // namespace brivok_engine::cmd::annotate

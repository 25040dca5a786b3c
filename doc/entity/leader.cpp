#include "doc/entity/leader.hpp"

#include <cmath>

#include "doc/internal/json_write.hpp"
#include "geom/spline.hpp"

namespace brivok_doc::entity {

std::vector<std::vector<brivok_geom::Vec2>> MLeader::leader_paths() const {
    std::vector<std::vector<brivok_geom::Vec2>> out;
    out.reserve(leaders.size());
    for (const auto& leader : leaders) {
        std::vector<brivok_geom::Vec2> path;
        path.reserve(leader.size() + 1);
        for (const auto& v : leader) path.push_back(v.xy());
        path.push_back(landing.xy());
        if (spline && path.size() >= 3) {
            path = brivok_geom::Spline::fit_with(path, false, brivok_geom::FitOptions{}).tessellate(0.001);
        }
        out.push_back(std::move(path));
    }
    return out;
}

std::optional<double> MLeader::leader_side() const {
    // The line leaves the landing along its last segment, whatever way its arrowhead lies.
    for (const auto& leader : leaders) {
        if (leader.empty()) continue;
        if (leader.back().x > landing.x) return -1.0;
        if (leader.back().x < landing.x) return 1.0;
        break;
    }
    return std::nullopt;
}

double MLeader::content_side() const {
    // A text content was laid out at the end of the landing line: the line runs to it, wherever
    // the leader has been moved since. A block, when there is one, is the content.
    if (text && !block && text->insert.x != landing.x) return text->insert.x < landing.x ? -1.0 : 1.0;
    if (const auto side = leader_side()) return *side;
    // A centred block's insertion point tells nothing of the side: MLEADER then puts it right.
    return 1.0;
}

brivok_geom::Vec2 MLeader::landing_end() const { return {landing.x + content_side() * dogleg, landing.y}; }

void MLeader::set_dogleg(double length) {
    const double shift = content_side() * (length - dogleg);
    dogleg = length;
    if (!std::isfinite(shift)) return;
    move_content(shift, 0.0);
}

void MLeader::move_content(double dx, double dy) {
    if (text) {
        text->insert.x += dx;
        text->insert.y += dy;
    }
    move_block(dx, dy);
}

void MLeader::move_block(double dx, double dy) {
    if (!block) return;
    const auto move = [&](brivok_geom::Vec3& p) {
        p.x += dx;
        p.y += dy;
    };
    move(block->insert);
    for (auto& a : block->attribs) {
        move(a.text.insert);
        if (a.text.alignPt) move(*a.text.alignPt);
    }
}

void serialize_members(brivok_base::json::Sink& s, const Leader& l) {
    s.key("vertices");
    internal::write_list(s, l.vertices);
    s.member("arrow", l.arrow);
    s.member("spline", l.spline);
    s.member("style", l.style);
}

void serialize(brivok_base::json::Sink& s, const Leader& l) {
    s.begin_object();
    serialize_members(s, l);
    s.end_object();
}

void serialize_members(brivok_base::json::Sink& s, const MLeader& m) {
    s.key("leaders");
    s.begin_array();
    for (const auto& line : m.leaders) internal::write_list(s, line);
    s.end_array();
    internal::write_member(s, "landing", m.landing);
    s.member("dogleg", m.dogleg);
    s.key("text");
    internal::write_optional(s, m.text);
    s.member("style", m.style);
    s.member("arrowSize", m.arrowSize);
    s.member("spline", m.spline);
    s.key("block");
    internal::write_optional(s, m.block);
}

void serialize(brivok_base::json::Sink& s, const MLeader& m) {
    s.begin_object();
    serialize_members(s, m);
    s.end_object();
}

}  // namespace brivok_doc::entity

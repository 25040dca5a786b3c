#include "doc/entity/mline/mline.hpp"

#include <algorithm>

#include "doc/internal/json_write.hpp"

namespace brivok_doc::entity::mline {

MLine MLine::make(const MLineStyle& style, std::span<const brivok_geom::Vec2> points, bool closed,
                  MLineJust justification, double scale) {
    MLine m;
    m.style = style.name;
    m.def = style;
    m.scale = scale;
    m.justification = justification;
    m.closed = closed;
    m.vertices.reserve(points.size());
    for (brivok_geom::Vec2 p : points) m.vertices.push_back({p.to3(0.0), {}});
    return m;
}

std::vector<brivok_geom::Vec2> MLine::points() const {
    std::vector<brivok_geom::Vec2> out;
    out.reserve(vertices.size());
    for (const auto& v : vertices) out.push_back(v.p.xy());
    return out;
}

void move_vertices(MLine& m, std::span<const std::pair<std::size_t, brivok_geom::Vec2>> moves) {
    const std::size_t n = m.vertices.size();
    // Where the element lines ran before the moves.
    const auto p0 = m.points();
    const auto m0 = m.miters();
    const auto d0 = m.directions();
    std::vector<bool> moved(n, false);
    for (const auto& [i, to] : moves) {
        if (i >= n) continue;
        m.vertices[i].p.x = to.x;
        m.vertices[i].p.y = to.y;
        moved[i] = true;
    }
    if (n < 2) return;
    const std::size_t segs = m.closed ? n : n - 1;
    const auto p1 = m.points();
    const auto m1 = m.miters();
    const auto d1 = m.directions();
    const auto off = m.offsets();
    const auto usable = [](brivok_geom::Vec2 d) { return !(d.x == 0.0 && d.y == 0.0); };
    for (std::size_t j = 0; j < segs; ++j) {
        auto& cuts = m.vertices[j].cuts;
        const std::size_t k = (j + 1) % n;
        // Only the segments whose element lines start or end elsewhere now, a corner turned by a
        // neighbour's move included.
        if (cuts.empty() || (p0[j] == p1[j] && p0[k] == p1[k] && m0[j] == m1[j] && m0[k] == m1[k])) continue;
        if (!usable(d0[j]) || !usable(d1[j])) continue;
        // Along the path, how far the segment's start lies from where its gaps were measured:
        // from the end that stayed when only the start moved, else from the start.
        const double shift = moved[j] && !moved[k] ? p1[k].dist(p1[j]) - p0[k].dist(p0[j]) : 0.0;
        std::vector<MLineCut> kept;
        kept.reserve(cuts.size());
        for (MLineCut c : cuts) {
            if (c.element < off.size()) {
                const double o = off[c.element];
                const double delta = o * m0[j].dot(d0[j]) + shift - o * m1[j].dot(d1[j]);
                const double len = (p1[k] + m1[k] * o).dist(p1[j] + m1[j] * o);
                // A gap the start moved into begins at the start, as a file holds it.
                c.start = std::max(c.start + delta, 0.0);
                c.end = std::max(c.end + delta, 0.0);
                if (std::max(c.start, c.end) <= 0.0 || std::min(c.start, c.end) >= len) continue;
            }
            kept.push_back(c);
        }
        cuts = std::move(kept);
    }
}

void move_vertex(MLine& m, std::size_t i, brivok_geom::Vec2 to) {
    const std::pair<std::size_t, brivok_geom::Vec2> one[] = {{i, to}};
    move_vertices(m, one);
}

void serialize(brivok_base::json::Sink& s, MLineJust j) {
    switch (j) {
        case MLineJust::Top: s.string("top"); return;
        case MLineJust::Zero: s.string("zero"); return;
        case MLineJust::Bottom: s.string("bottom"); return;
    }
    s.string("top");
}

void serialize(brivok_base::json::Sink& s, const MLineCut& c) {
    s.begin_object();
    s.member_uint("element", c.element);
    s.member("start", c.start);
    s.member("end", c.end);
    s.end_object();
}

void serialize(brivok_base::json::Sink& s, const MLineVertex& v) {
    s.begin_object();
    internal::write_member(s, "p", v.p);
    if (!v.cuts.empty()) {
        s.key("cuts");
        internal::write_list(s, v.cuts);
    }
    s.end_object();
}

void serialize_members(brivok_base::json::Sink& s, const MLine& m) {
    s.member("style", m.style);
    internal::write_member(s, "def", m.def);
    s.member("scale", m.scale);
    internal::write_member(s, "justification", m.justification);
    s.member("closed", m.closed);
    s.member("noStartCaps", m.noStartCaps);
    s.member("noEndCaps", m.noEndCaps);
    s.key("vertices");
    internal::write_list(s, m.vertices);
}

void serialize(brivok_base::json::Sink& s, const MLine& m) {
    s.begin_object();
    serialize_members(s, m);
    s.end_object();
}

}  // namespace brivok_doc::entity::mline

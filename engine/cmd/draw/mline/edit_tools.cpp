// MLEDIT's tools on one multiline: adding and deleting a vertex (AV, DV), cutting a gap into one
// element or across all of them (CS, CA) and welding gaps closed again (WA). A pick far from the
// multiline is never refused: the nearest segment or vertex is taken.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/cmd/draw/mline/edit.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "geom/num.hpp"

namespace brivok_engine::cmd::draw2::mline {

namespace {

namespace msg = draw::msg;
namespace num = brivok_geom::num;
using kit::message;

// The position of q along the line from its first point, clamped to the line.
double position(const Line& l, Vec2 q) {
    const double len = l.len();
    const Vec2 u = len > 1e-9 ? (l.b - l.a) / len : Vec2(0.0, 0.0);
    return num::clamp((q - l.a).dot(u), 0.0, len);
}

std::pair<double, double> stretch(const Line& l, Vec2 p1, Vec2 p2) {
    const double a = position(l, p1);
    const double b = position(l, p2);
    return {std::min(a, b), std::max(a, b)};
}

// The same gaps with those of one element that overlap or touch made one, element by element
// and in order along each: what is drawn stays as it was.
std::vector<MLineCut> merged_gaps(std::vector<MLineCut> cuts) {
    std::stable_sort(cuts.begin(), cuts.end(), [](const MLineCut& a, const MLineCut& b) {
        return a.element != b.element ? a.element < b.element : num::total_less(a.start, b.start);
    });
    std::vector<MLineCut> out;
    for (const MLineCut& c : cuts) {
        if (!out.empty() && out.back().element == c.element && c.start <= out.back().end) {
            out.back().end = std::max(out.back().end, c.end);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::expected<void, EngineError> add_vertex(MLine& m, Vec2 q, std::size_t s) {
    const std::size_t n = m.vertices.size();
    const Vec2 a = m.vertices[s].p.xy();
    const Vec2 b = m.vertices[(s + 1) % n].p.xy();
    const Vec2 f = Line{a, b}.closest(q);
    if (f.dist(a) <= 1e-9 || f.dist(b) <= 1e-9 || n >= kMaxVertices) return std::unexpected(message(msg::kVertexThere));
    // The gaps stay where they are: each lies on the part of its element's line before or after
    // the new vertex, or across it on both.
    const MLine before = m;
    m.vertices.insert(m.vertices.begin() + static_cast<std::ptrdiff_t>(s + 1),
                      MLineVertex{{f.x, f.y, m.vertices[s].p.z}, {}});
    carry_cuts(before, s, m, s);
    carry_cuts(before, s, m, s + 1);
    return {};
}

std::expected<void, EngineError> delete_vertex(MLine& m, Vec2 q) {
    const std::size_t n = m.vertices.size();
    if (n < (m.closed ? 4u : 3u)) return std::unexpected(message(msg::kTooFewVertices));
    std::size_t k = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (m.vertices[i].p.xy().dist(q) < m.vertices[k].p.xy().dist(q)) k = i;
    }
    const MLine was = m;
    m.vertices.erase(m.vertices.begin() + static_cast<std::ptrdiff_t>(k));
    // The segment that now spans the removed vertex loses its gaps: they were measured on
    // another line.
    const std::size_t before = k > 0 ? k - 1 : (m.closed ? m.vertices.size() - 1 : 0);
    m.vertices[before].cuts.clear();
    // The vertex after it turns another corner now, so its elements start elsewhere: its gaps
    // stay where they were on their lines.
    if (m.closed || k + 1 < n) {
        const std::size_t after = (k + 1) % n;
        const std::size_t now = after > k ? after - 1 : after;
        if (now != before) carry_cuts(was, after, m, now);
    }
    return {};
}

}  // namespace

std::expected<void, EngineError> mledit_cut(Session& session, Tool tool, Handle handle, Vec2 p1, Vec2 p2) {
    auto m = editable(session, handle);
    if (!m) return std::unexpected(m.error());
    const auto s = nearest_seg(*m, p1);
    if (!s) return std::unexpected(message(kit::msg::kInvalidSelection));
    const Drawn drawn(*m);
    std::vector<std::pair<std::size_t, Line>> lines;
    for (std::size_t e = 0; e < drawn.offsets.size(); ++e) {
        if (auto l = drawn.element_line(e, *s)) lines.emplace_back(e, *l);
    }
    auto& cuts = m->vertices[*s].cuts;
    if (tool == Tool::CS) {
        if (lines.empty()) return std::unexpected(message(kit::msg::kInvalidSelection));
        const auto near = [&](const auto& el) { return el.second.dist(p1); };
        const auto best = std::min_element(lines.begin(), lines.end(),
                                           [&](const auto& x, const auto& y) { return near(x) < near(y); });
        const auto [lo, hi] = stretch(best->second, p1, p2);
        add_cut(m->vertices, *s, best->first, lo, hi);
    } else if (tool == Tool::CA) {
        for (const auto& [e, l] : lines) {
            const auto [lo, hi] = stretch(l, p1, p2);
            add_cut(m->vertices, *s, e, lo, hi);
        }
    } else {
        // What is left of each gap outside the stretch; a gap that covers it splits in two.
        std::vector<MLineCut> left;
        for (const MLineCut& c : cuts) {
            const auto it = std::find_if(lines.begin(), lines.end(), [&](const auto& el) { return el.first == c.element; });
            if (it == lines.end()) continue;
            const double clo = std::min(c.start, c.end);
            const double chi = std::max(c.start, c.end);
            const auto [wlo, whi] = stretch(it->second, p1, p2);
            if (wlo > clo) left.push_back({c.element, clo, std::min(wlo, chi)});
            if (whi < chi) left.push_back({c.element, std::max(clo, whi), chi});
        }
        // Splitting gaps adds cuts: past the limit a saved file would drop the last ones, so
        // overlapping ones are joined first and a weld that still passes it is refused.
        if (left.size() > kMaxCuts) left = merged_gaps(std::move(left));
        if (left.size() > kMaxCuts) return std::unexpected(message(msg::kTooManyGaps));
        cuts = std::move(left);
    }
    return store(session, handle, std::move(*m));
}

std::expected<void, EngineError> mledit_vertex(Session& session, Tool tool, Handle handle, Vec2 point) {
    auto m = editable(session, handle);
    if (!m) return std::unexpected(m.error());
    std::expected<void, EngineError> done;
    if (tool == Tool::AV) {
        const auto s = nearest_seg(*m, point);
        if (!s || *s >= m->vertices.size()) return std::unexpected(message(kit::msg::kInvalidSelection));
        done = add_vertex(*m, point, *s);
    } else {
        done = delete_vertex(*m, point);
    }
    if (!done) return done;
    return store(session, handle, std::move(*m));
}

}  // namespace brivok_engine::cmd::draw2::mline

// MLEDIT: the two faces, the geometry the tools share, and the tools that join two multilines:
// crosses (one multiline interrupted across the other's width), tees (a stem cut or extended to
// a bar's face) and corner joints (two multilines cut or extended to their corner, and joined
// into one when they match).
#include "engine/cmd/draw/mline/edit.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/in_range.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/command.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "geom/intersect.hpp"
#include "geom/num.hpp"

namespace brivok_engine::cmd::draw2 {

namespace mline {

namespace {

namespace msg = draw::msg;
namespace num = brivok_geom::num;
using kit::message;

constexpr std::string_view kMleditId = "mledit";

// An open multiline of 3 vertices has 2 segments and a closed one 3, the last running back to
// vertex 0. Below two vertices the count is 0, which is how nearest_seg comes to answer none.
std::size_t segment_count(const MLine& m) {
    const std::size_t n = m.vertices.size();
    if (n < 2) return 0;
    return m.closed ? n : n - 1;
}

// The indices 0 to n − 1, empty for a style without elements, so that cut_across then cuts
// nothing.
std::vector<std::size_t> all_elements(const MLine& m) {
    std::vector<std::size_t> out(m.def.elements.size());
    for (std::size_t e = 0; e < out.size(); ++e) out[e] = e;
    return out;
}

// The outermost pair, one element when both are the same, none for an empty style.
std::vector<std::size_t> outermost(const MLine& m) {
    // The pair is equal only for a single element: on ties outer takes the later index as largest
    // and the earlier as smallest. Listing that element twice would store the same gap twice.
    const auto o = outer(m.offsets());
    if (!o) return {};
    if (o->first == o->second) return {o->first};
    return {o->first, o->second};
}

// The path segment i as a line.
Line path_segment(const MLine& m, std::size_t i) {
    // The index i must be below n. The modulo gives a closed multiline its closing segment; on an
    // open one, i = n − 1 would also wrap round, so callers take i from nearest_seg.
    const std::size_t n = m.vertices.size();
    return {m.vertices[i].p.xy(), m.vertices[(i + 1) % n].p.xy()};
}

// Where along the line the point lies, from its first point.
double along(const Line& l, Vec2 p) { return (p - l.a).dot(l.dir()); }

// CC cuts all elements of the first and leaves the second whole; OC also cuts the outermost pair
// of the second; MC cuts just the outermost pair of each, so inner elements run through. Cutting
// the first before the second doesn't disturb the result, since cuts change neither the points nor
// the offsets that the second call measures from.
void cross(Tool tool, MLine& first, std::size_t s1, MLine& second, std::size_t s2) {
    if (tool == Tool::MC) {
        cut_across(first, s1, outermost(first), second, s2);
    } else {
        cut_across(first, s1, all_elements(first), second, s2);
    }
    if (tool != Tool::CC) cut_across(second, s2, outermost(second), first, s1);
}

// The stem (first) meets the bar (second): the stem is cut or extended to the bar's face on the
// side of its pick; an open tee also opens the bar's facing element where the stem meets it.
std::expected<void, EngineError> tee(Tool tool, MLine& stem, std::size_t s1, Vec2 p1, MLine& bar, std::size_t s2) {
    const Line path = path_segment(stem, s1);
    const Drawn bar_drawn(bar);
    const auto o = outer(bar_drawn.offsets);
    if (!o) return std::unexpected(message(kit::msg::kInvalidSelection));
    // Built from the bar as it is before any cut. Further down, face refers into this array, so it
    // has to live until the end of the function.
    const auto lines = std::array{bar_drawn.element_line(o->first, s2), bar_drawn.element_line(o->second, s2)};
    if (!lines[0] || !lines[1]) return std::unexpected(message(kit::msg::kInvalidSelection));
    const auto d1 = meet(path, *lines[0]);
    const auto d2 = meet(path, *lines[1]);
    if (!d1 || !d2) return std::unexpected(message(msg::kParallel));
    // The middle of the bar decides which side of the stem the pick is on. With the faces at 9 and
    // 11 along the stem, a pick at 5 gives 10 > 5: the start is kept and the stem ends at 9, the
    // nearer face. A pick at 15 keeps the end, and the stem starts at 11.
    const bool keep_start = (*d1 + *d2) / 2.0 > along(path, p1);
    // The face toward the pick: the nearer one when the start is kept, else the farther one.
    const bool first_faces = keep_start ? *d1 < *d2 : *d1 >= *d2;
    const double at = first_faces ? *d1 : *d2;
    const std::size_t facing = first_faces ? o->first : o->second;
    const Line& face = first_faces ? *lines[0] : *lines[1];
    // The distance may lie outside segment s1, in which case the stem is extended to the bar
    // instead of shortened. The stem is replaced only once the result has passed both checks.
    auto cut = trim_at(stem, s1, at, keep_start);
    if (!cut) return std::unexpected(message(msg::kNothingLeftFirst));
    // A closed stem opened at the bar gains its new end twice: it may pass the vertex limit.
    if (cut->vertices.size() > kMaxVertices) return std::unexpected(message(msg::kTooManyVertices));
    stem = std::move(*cut);
    if (tool != Tool::OT) return {};
    const std::size_t n = stem.vertices.size();
    // The segment of the trimmed stem that touches the bar: the last one when the start was kept,
    // else the first. This also holds for a stem that was closed, because trim_at puts the new
    // point at both ends.
    const std::size_t junction = keep_start ? (n >= 2 ? n - 2 : 0) : 0;
    // Taken after the trim, because the stem's new end can have another miter and so other element
    // lines than before.
    const Drawn stem_drawn(stem);
    const auto so = outer(stem_drawn.offsets);
    if (!so) return {};
    const auto c = stem_drawn.element_line(so->first, junction);
    const auto d = stem_drawn.element_line(so->second, junction);
    if (!c || !d) return {};
    // Measured along the face, that is from the first point of the bar's facing element line,
    // which is the origin its cuts use. The opening therefore reaches from one outermost stem
    // element to the other.
    const auto e1 = meet(face, *c);
    const auto e2 = meet(face, *d);
    // If either line runs parallel to the face the bar stays closed, but the tee still succeeds
    // with the trimmed stem.
    if (e1 && e2) add_cut(bar.vertices, s2, facing, *e1, *e2);
    return {};
}

// Two multilines a corner joint may make one: the same band, at the same height (one joined
// across heights would not lie in a plane).
bool same_band(const MLine& a, const MLine& b) {
    return brivok_base::ascii::iequals(a.style, b.style) && a.def == b.def && a.justification == b.justification &&
           a.scale == b.scale && a.vertices.front().p.z == b.vertices.front().p.z;
}

// Works out the corner as a distance along each picked segment, trims both multilines to it on the
// side of their picks, then either joins them under h1 and removes h2 or stores the two
// separately. Unlike the other pair tools it does its own storing, so mledit_pair returns its
// result directly.
std::expected<void, EngineError> corner(Session& session, Handle h1, MLine& first, std::size_t s1, Vec2 p1,
                                        Handle h2, MLine& second, std::size_t s2, Vec2 p2) {
    if (s1 >= first.vertices.size() || s2 >= second.vertices.size()) {
        return std::unexpected(message(kit::msg::kInvalidSelection));
    }
    const Line a = path_segment(first, s1);
    const Line b = path_segment(second, s2);
    const auto hit = brivok_geom::intersect::line_line_infinite(a.a, a.b, b.a, b.b);
    if (!hit) return std::unexpected(message(msg::kParallel));
    if (first.closed || second.closed) return std::unexpected(message(msg::kCornerOpen));
    // A joint may delete the second multiline: never across spaces.
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    if ((*doc)->space_of(h1) != (*doc)->space_of(h2)) return std::unexpected(message(msg::kCornerSpaces));
    // The intersection gives fractions of each segment; times the length they become distances, as
    // trim_at expects. They can be negative or beyond the length when the corner lies off the
    // segment.
    const double D1 = hit->t * a.len();
    const double D2 = hit->u * b.len();
    // True when the pick lies before the corner, so the part from the start is kept. For a segment
    // from (0,0) to (20,0) picked at (5,0), with the corner at (15,0), 15 > 5 keeps the start.
    const bool k1 = D1 > along(a, p1);
    const bool k2 = D2 > along(b, p2);
    auto first_cut = trim_at(first, s1, D1, k1);
    if (!first_cut) return std::unexpected(message(msg::kNothingLeftFirst));
    auto second_cut = trim_at(second, s2, D2, k2);
    if (!second_cut) return std::unexpected(message(msg::kNothingLeftSecond));
    // With k1 and k2 different, one piece ends at the corner and the other starts there, so they
    // chain without reversing either. When both end or both start there, they stay two multilines
    // that meet at the corner.
    if (k1 != k2 && same_band(*first_cut, *second_cut)) {
        // The front is the piece that ends at the corner, which may be the second multiline. The
        // joined record is stored under h1 in both cases.
        MLine& front = k1 ? *first_cut : *second_cut;
        const MLine& back = k1 ? *second_cut : *first_cut;
        if (front.vertices.size() + back.vertices.size() - 1 > kMaxVertices) {
            return std::unexpected(message(msg::kTooManyVertices));
        }
        // A copy from before the join: carry_cuts needs the old element lines to measure from, and
        // the insertion below changes the miter at the corner.
        const MLine ends = front;
        const std::size_t corner = front.vertices.size() - 1;
        // The first vertex of the back is the corner, which the front already has as its last, so
        // it is skipped. (0,0), (15,0) and (15,0), (15,20) become three vertices, with the corner
        // at index 1.
        front.vertices.insert(front.vertices.end(), back.vertices.begin() + 1, back.vertices.end());
        // The joined multiline ends where the back ended, so it takes over that end's cap setting;
        // its start keeps the front's own.
        front.noEndCaps = back.noEndCaps;
        // The corner's miter moves where the lines meeting there end and start.
        carry_cuts(ends, corner - 1, front, corner - 1);
        // The corner vertex came from the front's cut end and has no gaps, so those of the back's
        // first segment have to be brought over to it.
        carry_cuts(back, 0, front, corner);
        // The joined record is stored before h2 is removed, so a failed store leaves the second
        // multiline in the drawing.
        if (auto ok = store(session, h1, std::move(front)); !ok) return ok;
        auto drawing = session.doc_mut();
        if (!drawing) return std::unexpected(drawing.error());
        (*drawing)->remove_entity(h2);
        return {};
    }
    if (auto ok = store(session, h1, std::move(*first_cut)); !ok) return ok;
    return store(session, h2, std::move(*second_cut));
}

}  // namespace

std::optional<Tool> tool_of(std::string_view text) {
    const std::string_view t = brivok_base::ascii::trim(text);
    for (std::size_t i = 0; i < std::size(kToolKeywords); ++i) {
        // The cast works because the keywords stand in the same order as the enum: "cs" matches
        // index 9, which is Tool::CS. A change to one list needs the same change in the other.
        if (brivok_base::ascii::iequals(t, kToolKeywords[i])) return static_cast<Tool>(i);
    }
    return std::nullopt;
}

std::optional<Line> Drawn::element_line(std::size_t e, std::size_t i) const {
    const std::size_t n = points.size();
    if (n == 0 || i >= n || i >= miters.size() || e >= offsets.size()) return std::nullopt;
    const std::size_t j = (i + 1) % n;
    if (j >= miters.size()) return std::nullopt;
    // Both ends use the same offset but each its own vertex's miter, so neighbouring segments
    // share the element's point at a corner. The line's length can therefore differ from that of
    // the path segment, which is why cuts are measured along the element and not along the path.
    return Line{points[i] + miters[i] * offsets[e], points[j] + miters[j] * offsets[e]};
}

std::optional<std::size_t> nearest_seg(const MLine& m, Vec2 q) {
    const std::size_t count = segment_count(m);
    if (count == 0) return std::nullopt;
    std::size_t best = 0;
    double best_d = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double dist = path_segment(m, i).dist(q);
        // The first segment seeds the search. The strict comparison keeps the earlier segment when
        // a pick is equally far from two, as at a shared vertex.
        if (i == 0 || dist < best_d) {
            best = i;
            best_d = dist;
        }
    }
    return best;
}

std::optional<double> meet(const Line& a, const Line& b) {
    const auto hit = brivok_geom::intersect::line_line_infinite(a.a, a.b, b.a, b.b);
    if (!hit) return std::nullopt;
    // The intersection parameter is a fraction of a: for a from (0,0) to (4,0) and a vertical b at
    // x = 6, t is 1.5 and the distance 6, beyond the end of a.
    const double d = hit->t * a.len();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<std::pair<std::size_t, std::size_t>> outer(std::span<const double> offsets) {
    if (offsets.empty()) return std::nullopt;
    std::size_t hi = 0;
    std::size_t lo = 0;
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        // Not less, instead of greater, moves on to the later index on ties, while the strict test
        // below stays with the earlier. Offsets 2, 5, 5, 2 give 2 for the largest and 0 for the
        // smallest.
        if (!num::total_less(offsets[i], offsets[hi])) hi = i;
        if (num::total_less(offsets[i], offsets[lo])) lo = i;
    }
    return std::pair{hi, lo};
}

void add_cut(std::vector<MLineVertex>& vertices, std::size_t i, std::size_t e, double a, double b) {
    if (i >= vertices.size()) return;
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    // Negating the comparison also turns away NaN, not just an empty stretch. A cut that isn't
    // added is dropped silently; callers get no sign of it.
    if (!(lo < hi) || vertices[i].cuts.size() >= kMaxCuts) return;
    vertices[i].cuts.push_back({e, lo, hi});
}

void cut_across(MLine& target, std::size_t i, std::span<const std::size_t> elements, const MLine& other,
                std::size_t k) {
    const Drawn mine(target);
    const Drawn theirs(other);
    const auto o = outer(theirs.offsets);
    if (!o) return;
    const auto A = theirs.element_line(o->first, k);
    const auto B = theirs.element_line(o->second, k);
    if (!A || !B) return;
    // Each element gets a gap of its own, since a slanted crossing meets every line at other
    // distances. A horizontal element starting at x = 0, crossed by upright outer lines at 8 and
    // 12, gets the cut 8 to 12. An element parallel to the other's lines gets none.
    for (std::size_t e : elements) {
        if (e >= target.def.elements.size()) continue;
        const auto L = mine.element_line(e, i);
        if (!L) continue;
        const auto d1 = meet(*L, *A);
        const auto d2 = meet(*L, *B);
        // Not clamped to the line: drawing clamps the cut.
        if (d1 && d2) add_cut(target.vertices, i, e, *d1, *d2);
    }
}

std::optional<MLine> trim_at(const MLine& m, std::size_t c, double x, bool keep_start) {
    const std::size_t n = m.vertices.size();
    if (c >= n) return std::nullopt;
    const Vec2 a = m.vertices[c].p.xy();
    const Vec2 d = m.vertices[(c + 1) % n].p.xy() - a;
    const double len = d.len();
    // A segment of practically no length has no direction; the zero vector then puts the cut at
    // vertex c, whatever x is.
    const Vec2 u = len > 1e-9 ? d / len : Vec2(0.0, 0.0);
    const Vec2 t = a + u * x;
    if (!std::isfinite(t.x) || !std::isfinite(t.y)) return std::nullopt;
    // The new end lies at the height of the segment it is on.
    const MLineVertex cut_point{t.to3(m.vertices[c].p.z), {}};
    MLine out = m;
    out.vertices.clear();
    if (m.closed) {
        out.vertices.reserve(n + 2);
        out.vertices.push_back(cut_point);
        // Goes once round from the vertex after c back to c itself, between two copies of the cut
        // point. With 4 vertices and c = 1 this gives cut, 2, 3, 0, 1, cut: n + 2 in all, with old
        // vertex c at index n.
        for (std::size_t k = 1; k <= n; ++k) out.vertices.push_back(m.vertices[(c + k) % n]);
        out.vertices.push_back(cut_point);
        out.closed = false;
        out.noStartCaps = true;
        out.noEndCaps = true;
        // Segment c now runs from vertex c to the new end, and on from the new start.
        carry_cuts(m, c, out, n);
        carry_cuts(m, c, out, 0);
    } else if (keep_start) {
        out.vertices.assign(m.vertices.begin(), m.vertices.begin() + static_cast<std::ptrdiff_t>(c + 1));
        out.vertices.push_back(cut_point);
        out.noEndCaps = true;
        // Called once the vertices are complete, because the new element lines depend on the
        // miters of the finished multiline. It also replaces the gaps that vertex c brought along
        // from the copy, which were measured over the whole segment.
        carry_cuts(m, c, out, c);
    } else {
        out.vertices.push_back(cut_point);
        out.vertices.insert(out.vertices.end(), m.vertices.begin() + static_cast<std::ptrdiff_t>(c + 1),
                            m.vertices.end());
        out.noStartCaps = true;
        carry_cuts(m, c, out, 0);
    }
    // Fails only for an open multiline whose end is kept when c is its last vertex: nothing
    // follows it, so the cut point would stand alone.
    if (out.vertices.size() < 2) return std::nullopt;
    return out;
}

void carry_cuts(const MLine& from, std::size_t i, MLine& to, std::size_t k) {
    if (i >= from.vertices.size() || k >= to.vertices.size()) return;
    // Without gaps to carry, vertex k must still lose its own, as it may be a copy holding old
    // ones. Returning here also saves building both drawn forms.
    if (from.vertices[i].cuts.empty()) {
        to.vertices[k].cuts.clear();
        return;
    }
    const Drawn was(from);
    const Drawn now(to);
    std::vector<MLineCut> kept;
    for (const MLineCut& c : from.vertices[i].cuts) {
        const auto a = was.element_line(c.element, i);
        const auto b = now.element_line(c.element, k);
        // An element missing on either side, a line with practically no length or a piece running
        // backwards gives no usable measure, so that gap is dropped and the rest go on.
        if (!a || !b || a->len() <= 1e-9 || b->len() <= 1e-9 || a->dir().dot(b->dir()) <= 0.0) continue;
        // Where the element's line now starts, along its old line.
        const double shift = (b->a - a->a).dot(a->dir());
        // A gap of 8 to 12 on a straight line of length 20, split at 10: the first piece has shift
        // 0 and keeps 8 to 10, the second has shift 10, so −2 to 2 becomes 0 to 2. A gap wholly
        // outside the piece ends with lo not below hi and is left out.
        const double lo = num::max(std::min(c.start, c.end) - shift, 0.0);
        const double hi = num::min(std::max(c.start, c.end) - shift, b->len());
        if (lo < hi) kept.push_back({c.element, lo, hi});
    }
    to.vertices[k].cuts = std::move(kept);
}

std::expected<MLine, EngineError> editable(const Session& session, Handle handle) {
    // The lookup comes first, so a handle of another kind gets that error and not the one for a
    // locked layer.
    auto m = mline_of(session, handle);
    if (!m) return m;
    if (curves::is_locked(session, handle)) return std::unexpected(message(kit::msg::kLockedLayer));
    return m;
}

// Works on copies of both records: the tool changes them in memory, and they are written back
// after it has succeeded. The picks choose the segments, and for tees and corners also the side
// that is kept.
std::expected<void, EngineError> mledit_pair(Session& session, Tool tool, Handle h1, Vec2 p1, Handle h2, Vec2 p2) {
    if (h1 == h2) return std::unexpected(message(msg::kTwoDifferent));
    // Only the multilines a tool changes must be editable: a cross or a closed tee leaves the
    // second as it is.
    const bool second_changes = tool != Tool::CC && tool != Tool::CT;
    auto first = editable(session, h1);
    if (!first) return std::unexpected(first.error());
    auto second = second_changes ? editable(session, h2) : mline_of(session, h2);
    if (!second) return std::unexpected(second.error());
    const auto s1 = nearest_seg(*first, p1);
    if (!s1) return std::unexpected(message(msg::kFirstNoSegments));
    const auto s2 = nearest_seg(*second, p2);
    if (!s2) return std::unexpected(message(msg::kSecondNoSegments));
    switch (tool) {
        case Tool::CC:
        case Tool::OC:
        case Tool::MC: cross(tool, *first, *s1, *second, *s2); break;
        case Tool::CT:
        case Tool::OT:
            if (auto ok = tee(tool, *first, *s1, p1, *second, *s2); !ok) return ok;
            break;
        case Tool::MT: return std::unexpected(message(msg::kMergedTee));
        case Tool::CJ: return corner(session, h1, *first, *s1, p1, h2, *second, *s2, p2);
        default: return std::unexpected(message(kit::msg::kInvalidSelection));
    }
    if (auto ok = store(session, h1, std::move(*first)); !ok) return ok;
    // For a cross or tee that leaves the second multiline alone, its record served only for
    // measuring and is dropped here, so an object on a locked layer isn't written.
    if (!second_changes) return {};
    return store(session, h2, std::move(*second));
}

}  // namespace mline

namespace {

using mline::Tool;
namespace msg = draw::msg;

// Only the tool is required here, since which of the others are needed depends on it. handle_req
// and point_req check those once the tool is known.
constexpr kit::Param kMleditParams[] = {
    kit::text("tool").required().refused_as(msg::kToolParam),
    kit::value("first").described("multiline handle"),
    kit::point("p1"),
    kit::value("second").described("multiline handle"),
    kit::point("p2"),
    kit::value("handle").described("multiline handle"),
    kit::point("point"),
};

// The multiline under the key, which the tool needs.
std::expected<Handle, EngineError> handle_req(const kit::Params& p, std::string_view key) {
    auto h = p.opt_object_handle(key);
    // Two levels: an error means the value was given but couldn't be read, an empty optional that
    // it wasn't given at all, which is refused as missing.
    if (!h) return std::unexpected(h.error());
    if (!*h) return std::unexpected(p.missing(key));
    return **h;
}

// The point under the key, which the tool needs.
std::expected<Vec2, EngineError> point_req(const kit::Params& p, std::string_view key) {
    auto v = p.opt_point(key);
    if (!v) return std::unexpected(v.error());
    if (!*v) return std::unexpected(p.missing(key));
    return **v;
}

// {tool, first, p1, second, p2} | {tool, handle, point} | {tool, handle, p1, p2} -> null
std::expected<kit::Answer, EngineError> run_mledit(Session& session, const kit::Params& p) {
    const auto text = p.text("tool");
    if (!text) return std::unexpected(text.error());
    const auto tool = mline::tool_of(*text);
    if (!tool) return std::unexpected(p.refuse("tool"));
    std::expected<void, EngineError> done;
    if (mline::is_pair(*tool)) {
        auto h1 = handle_req(p, "first");
        if (!h1) return std::unexpected(h1.error());
        auto p1 = point_req(p, "p1");
        if (!p1) return std::unexpected(p1.error());
        auto h2 = handle_req(p, "second");
        if (!h2) return std::unexpected(h2.error());
        auto p2 = point_req(p, "p2");
        if (!p2) return std::unexpected(p2.error());
        done = mline::mledit_pair(session, *tool, *h1, *p1, *h2, *p2);
    } else if (!mline::is_cut(*tool)) {
        auto h = handle_req(p, "handle");
        if (!h) return std::unexpected(h.error());
        auto pt = point_req(p, "point");
        if (!pt) return std::unexpected(pt.error());
        done = mline::mledit_vertex(session, *tool, *h, *pt);
    } else {
        auto h = handle_req(p, "handle");
        if (!h) return std::unexpected(h.error());
        auto p1 = point_req(p, "p1");
        if (!p1) return std::unexpected(p1.error());
        auto p2 = point_req(p, "p2");
        if (!p2) return std::unexpected(p2.error());
        done = mline::mledit_cut(session, *tool, *h, *p1, *p2);
    }
    if (!done) return std::unexpected(done.error());
    return kit::Answer();
}

}  // namespace

namespace {

using kit::message;

// The interactive form, in up to three stages: no tool yet, tool without a pick, and tool with a
// first pick. The tool stays set for the whole command, so after each edit it asks for the next
// pick until Enter ends it. It calls the same mledit functions as run_mledit.
class MleditM final : public Interactive {
public:
    std::string name() const override { return "MLEDIT"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;

private:
    StepResult point(Session& session, Vec2 p);

    std::optional<Tool> tool_;
    // The multiline and point of the first pick, for pair and cut tools only; AV and DV finish on
    // a single point and never set it.
    std::optional<std::pair<Handle, Vec2>> picked_;
};

Prompt MleditM::prompt(const Session&) const {
    Prompt p;
    if (!tool_) {
        p = Prompt("Enter mline editing option", Accept{.enter = true});
        p.keywords.assign(std::begin(mline::kToolKeywords), std::end(mline::kToolKeywords));
    } else if (!picked_) {
        p = Prompt(mline::is_pair(*tool_) ? "Select first mline" : "Select mline", Accept{.point = true, .enter = true});
    } else if (mline::is_pair(*tool_)) {
        p = Prompt("Select second mline", Accept{.point = true, .enter = true});
        p.keywords = {"Undo"};
    } else {
        p = Prompt("Select second point", Accept{.point = true, .enter = true});
        p.keywords = {"Undo"};
        // For a cut, the second point marks the other end of a stretch that begins at the first
        // pick, so that point is the base. A pair tool picks a separate object and gets none.
        p.base = picked_->second;
    }
    p.style = PromptStyle::Or;
    return p;
}

// The multiline under the point.
std::expected<Handle, EngineError> pick(const Session& session, Vec2 p) {
    const auto h = curves::pick_at(session, p);
    if (!h) return std::unexpected(message(msg::kSelectMultiline));
    // Checked at the pick, so an object of another kind is refused at once and not after the
    // second point.
    if (auto m = mline::mline_of(session, *h); !m) return std::unexpected(m.error());
    return *h;
}

// Needs tool_ to be set, which input sees to. The second point of a cut tool is not looked up as
// an object: it may lie off the multiline, as only its position along the picked one counts.
StepResult MleditM::point(Session& session, Vec2 p) {
    const Tool tool = *tool_;
    std::expected<void, EngineError> done;
    if (!picked_ || !mline::is_cut(tool)) {
        auto h = pick(session, p);
        if (!h) return std::unexpected(h.error());
        if (!picked_ && tool != Tool::AV && tool != Tool::DV) {
            picked_ = std::pair{*h, p};
            return Step::Continue;
        }
        // An edit the drawing can't hold is refused now, the first pick kept: the check at the
        // command's end would take back the edits made before it as well.
        done = kit::in_range(session, [&] {
            return picked_ ? mline::mledit_pair(session, tool, picked_->first, picked_->second, *h, p)
                           : mline::mledit_vertex(session, tool, *h, p);
        });
    } else {
        done = kit::in_range(session, [&] { return mline::mledit_cut(session, tool, picked_->first, picked_->second, p); });
    }
    // A failed edit leaves picked_ as it was, so a second pick can be tried again without
    // repeating the first.
    if (!done) return std::unexpected(done.error());
    picked_.reset();
    return Step::Continue;
}

StepResult MleditM::input(Session& session, const Input& in) {
    if (!tool_) {
        switch (in.kind()) {
            case Input::Kind::Keyword:
            case Input::Kind::Text:
                tool_ = mline::tool_of(in.str());
                if (!tool_) return std::unexpected(message(msg::kEnterTool));
                return Step::Continue;
            case Input::Kind::Enter: return Step::Cancel;
            default: return Step::Continue;
        }
    }
    switch (in.kind()) {
        case Input::Kind::Point: return point(session, in.where());
        case Input::Kind::Keyword:
            // Undo here only forgets the pending first pick. Edits already stored stay.
            if (in.str() == "Undo") picked_.reset();
            return Step::Continue;
        case Input::Kind::Enter: return Step::Done;
        default: return Step::Continue;
    }
}

MachineResult mledit_machine(Session&) { return std::make_unique<MleditM>(); }

}  // namespace

// Both forms are registered under one name: run takes all parameters at once, the machine asks for
// them step by step.
const kit::Register mledit_commands{
    kit::Command("mledit", "Multiline...", draw::kRowDefaults)
        .menu({"Modify", "Object", "Multiline..."})
        .aliases({"-mledit"})
        .params(
            "{tool: cc|oc|mc|ct|ot|cj, first, p1, second, p2} | {tool: av|dv, handle, point} | "
            "{tool: cs|ca|wa, handle, p1, p2} (handles of multilines; points pick segments and "
            "sides)")
        .schema(kMleditParams)
        .machine(&mledit_machine)
        .run(&run_mledit),
};

}  // namespace brivok_engine::cmd::draw2

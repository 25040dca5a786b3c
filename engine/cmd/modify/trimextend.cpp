// TRIM and EXTEND from their parameters, and the pick, fence and crossing gestures.
#include "engine/cmd/modify/trimextend.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/handle_key.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/select/select.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::trimextend {

namespace {

namespace msg = modify::msg;
using brivok_geom::Bounds2;

// The command refuses a fence with more points than this; the check is in run_trim_or_extend, and
// fence() itself sets no limit.
constexpr std::size_t kMaxFence = 10000;

// A fence or window's pick tolerance: 1/2000 of its width plus height (1e-9 at least); none when
// that is not finite (points so far apart that they make no drawing).
std::optional<double> pick_tolerance(const Bounds2& box) {
    const double span = box.width() + box.height();
    // An empty or point-sized box still gets 1e-9 / 2000 = 5e-13, so the tolerance is never zero.
    // This comes before the division because an empty box has no meaningful span.
    if (box.is_empty() || !(span > 1e-9)) return 1e-9 / 2000.0;
    if (!std::isfinite(span)) return std::nullopt;
    // A box 100 wide and 50 high gives 150 / 2000 = 0.075; run_picks then reaches three times
    // that, 0.225, around each pick point.
    return span / 2000.0;
}

// The answer both when no pick reaches an object and when a gesture has no usable tolerance.
EngineError no_objects() { return kit::message(msg::kNoObjectsFound); }

// Where segment A-B (as d = B - A) crosses segment C-D, parameters within 1e-9 of both.
std::optional<Vec2> cross(Vec2 a, Vec2 b, Vec2 c, Vec2 d2) {
    const Vec2 d = b - a;
    const Vec2 e = d2 - c;
    // The cross product of the two directions, the shared denominator of both parameters. With A
    // (0,0), B (10,0), C (4,-2), D (4,2): k = 4 * 10 = 40, s = 16 / 40 = 0.4, u = 20 / 40 = 0.5,
    // and the point is (4,0).
    const double k = e.y * d.x - e.x * d.y;
    // Parallel segments have no single crossing. The limit is relative to both lengths, so it
    // tests the angle and not the drawing's scale. The 1e-300 floor keeps the limit above zero for
    // a zero-length segment, which would otherwise pass this strict test and divide by zero.
    if (std::fabs(k) < std::max(d.len() * e.len(), 1e-300) * 1e-14) return std::nullopt;
    const double s = (e.y * (c.x - a.x) - e.x * (c.y - a.y)) / k;
    const double u = ((c.x - a.x) * d.y - (c.y - a.y) * d.x) / k;
    if (s < -1e-9 || s > 1 + 1e-9 || u < -1e-9 || u > 1 + 1e-9) return std::nullopt;
    return a + d * s;
}

// Null when the drawing holds no such entity; callers skip it. The raw pointer carries no
// ownership, and callers use it before any edit and look the entity up again afterwards.
const brivok_doc::entity::Entity* find(const brivok_doc::Drawing& drawing, Handle h) {
    const auto e = drawing.entity(h);
    return e ? e.get() : nullptr;
}

// Collects the points where the fence crosses one object's drawn polylines, in the order the fence
// is walked: segment by segment, and within a segment by distance from its start. Crossings within
// `tol` of one already kept are dropped, because each pick kept becomes one operation in
// run_picks.
std::vector<Vec2> fence_picks(const select::Polylines& hit, std::span<const Vec2> points, double tol) {
    std::vector<Vec2> picks;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Vec2 a = points[i];
        const Vec2 b = points[i + 1];
        std::vector<Vec2> found;
        for (const auto& line : hit) {
            for (std::size_t j = 0; j + 1 < line.size(); ++j) {
                const auto x = cross(a, b, line[j], line[j + 1]);
                if (!x) continue;
                // A fence vertex on the object is found by both fence segments: once is enough.
                const bool known = std::any_of(picks.begin(), picks.end(), [&](Vec2 p) { return p.dist(*x) <= tol; });
                if (!known) found.push_back(*x);
            }
        }
        // Crossings are found in the order of the object's own geometry, so they are sorted along
        // the fence segment here. strong_order gives the sort a total order over doubles.
        std::stable_sort(found.begin(), found.end(),
                         [&](Vec2 p, Vec2 q) { return std::strong_order(p.dist(a), q.dist(a)) < 0; });
        std::optional<Vec2> last;
        for (Vec2 p : found) {
            // A fence passing through a vertex of the object's polyline crosses both segments that
            // meet there. After sorting, the two finds are neighbours, so comparing with the last
            // one kept is enough.
            if (last && p.dist(*last) <= tol) continue;
            picks.push_back(p);
            last = p;
        }
    }
    return picks;
}

// Finds the point of the object's drawn geometry nearest `first` within the window. For each
// segment the candidates are its two ends, its point nearest `first` and its crossings with the
// four window sides: the nearest point of the clipped segment is one of these. None when no
// candidate lies in `inside`.
std::optional<Vec2> window_pick(const select::Polylines& hit, const Bounds2& window, const Bounds2& inside, Vec2 first) {
    auto in = [&](Vec2 p) {
        return inside.min.x <= p.x && p.x <= inside.max.x && inside.min.y <= p.y && p.y <= inside.max.y;
    };
    const Vec2 lo = window.min;
    const Vec2 hi = window.max;
    const Vec2 corners[4][2] = {{lo, {hi.x, lo.y}}, {{hi.x, lo.y}, hi}, {hi, {lo.x, hi.y}}, {{lo.x, hi.y}, lo}};
    std::optional<Vec2> best;
    double best_d = INFINITY;
    auto offer = [&](Vec2 p) {
        if (!in(p)) return;
        const double d = p.dist(first);
        // The strict comparison keeps the earliest candidate when distances are equal.
        if (d < best_d) {
            best_d = d;
            best = p;
        }
    };
    for (const auto& line : hit) {
        if (line.size() < 2) continue;
        for (std::size_t j = 0; j + 1 < line.size(); ++j) {
            const Vec2 p = line[j];
            const Vec2 q = line[j + 1];
            const Vec2 pq = q - p;
            const double l2 = pq.dot(pq);
            offer(p);
            offer(q);
            // Projects `first` onto the segment and clamps to its ends: from (0,0) to (10,0) with
            // `first` at (4,3) the factor is 40 / 100 = 0.4, giving (4,0). A segment no longer
            // than 1e-9 uses its start, which avoids dividing by about zero.
            offer(p + pq * (l2 <= 1e-18 ? 0.0 : std::clamp((first - p).dot(pq) / l2, 0.0, 1.0)));
            for (const auto& side : corners) {
                if (auto x = cross(side[0], side[1], p, q)) offer(*x);
            }
        }
    }
    return best;
}

// The edges name `was` as what now stands for it, in its place.
void edges_follow(EdgeOpts& opts, Handle was, std::span<const Handle> now) {
    // Without an explicit edge list there is nothing to keep in step.
    if (!opts.edges) return;
    std::vector<Handle>& list = *opts.edges;
    const auto at = std::find(list.begin(), list.end(), was);
    if (at == list.end()) return;
    // The place is kept as an index because erasing invalidates the iterator. It is the first
    // occurrence, so it stays valid even when std::erase removes duplicates: in the list 5, 7, 9,
    // 7, replacing 7 by 7 and 12 gives 5, 7, 12, 9.
    const auto place = at - list.begin();
    std::erase(list, was);
    list.insert(list.begin() + place, now.begin(), now.end());
}

}  // namespace

std::expected<std::vector<Handle>, EngineError> apply(Session& session, Handle handle, Vec2 pick, bool extend,
                                                      EdgeOpts& opts, bool quick) {
    if (extend) {
        auto done = modify::extend(session, handle, pick, opts);
        if (!done) return std::unexpected(done.error());
        return std::vector<Handle>{handle};
    }
    auto pieces = modify::trim(session, handle, pick, opts);
    if (pieces) {
        // This must come before the move below, which empties the vector the span looks at.
        edges_follow(opts, handle, *pieces);
        return std::move(*pieces);
    }
    // Only a miss in quick mode goes on to the erase; any other failure is returned as it came.
    if (!quick || !pieces.error().misses) return std::unexpected(pieces.error().error);
    // Quick mode: what meets no cutting edge goes altogether.
    auto access = modify::internal::DrawingAccess::of(session);
    if (!access) return std::unexpected(access.error());
    (void)access->write().remove_entity(handle);
    // An empty replacement takes the erased handle out of the edge list, so later picks don't name
    // an object that is gone.
    edges_follow(opts, handle, {});
    return std::vector<Handle>{};
}

// Keeps, for each record, the list of objects that now stand for the original one, and sends each
// pick to the nearest of them. `opts` is shared by all the records, so edges replaced by one trim
// are already up to date for the next.
std::expected<std::size_t, EngineError> run_picks(Session& session, std::span<const PickRecord> records, bool extend,
                                                  EdgeOpts& opts, bool quick, double tolerance) {
    std::size_t count = 0;
    std::optional<EngineError> failure;
    for (const PickRecord& record : records) {
        std::vector<Handle> live{record.handle};
        for (Vec2 p : record.picks) {
            // Each operation may change the drawing, so the document and its entities are fetched
            // anew for every pick.
            auto doc = session.doc();
            if (!doc) return std::unexpected(doc.error());
            std::optional<std::size_t> chosen;
            double best = INFINITY;
            for (std::size_t i = 0; i < live.size(); ++i) {
                const auto* e = find(**doc, live[i]);
                if (e == nullptr) continue;
                const double d = select::entity_distance(**doc, *e, p, tolerance);
                // On equal distances the earlier entry in `live` is kept.
                if (d <= 3 * tolerance && d < best) {
                    best = d;
                    chosen = i;
                }
            }
            // A pick out of reach is no failure. If this happens to all of them, the result is "No
            // objects found.".
            if (!chosen) continue;
            const Handle h = live[*chosen];
            auto made = apply(session, h, p, extend, opts, quick);
            if (made) {
                // The object worked on gives way to its results: the pieces of a trim, the same
                // handle for EXTEND, or nothing after a quick erase, when the record's later picks
                // find no target.
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(*chosen));
                live.insert(live.end(), made->begin(), made->end());
                ++count;
            } else {
                // The list stays as it was, so TRIM's later picks can still try the same piece. A
                // later failure replaces this one.
                failure = made.error();
            }
            // Reached after a failure too: EXTEND makes one attempt per object, while picks that
            // hit nothing were skipped above.
            if (extend) break;
        }
    }
    // One success is enough for a count; failures beside it are not reported.
    if (count > 0) return count;
    if (failure) return std::unexpected(*failure);
    return std::unexpected(no_objects());
}

// All pick points are worked out from the drawing as it stands before the first edit, then
// run_picks does the work. One tolerance serves for the polylines, for merging crossings and for
// the reach of the picks.
std::expected<std::size_t, EngineError> fence(Session& session, std::span<const Vec2> points, bool extend,
                                              EdgeOpts& opts, bool quick) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto tol = pick_tolerance(Bounds2::from_points(points));
    if (!tol) return std::unexpected(no_objects());
    const brivok_doc::Drawing& drawing = **doc;
    std::vector<PickRecord> records;
    for (Handle h : select::select_fence(drawing, session.space(), points)) {
        const auto* e = find(drawing, h);
        if (e == nullptr) continue;
        // A record may end up without picks; run_picks then passes over it.
        records.push_back({h, fence_picks(select::hit_polylines(drawing, *e, *tol), points, *tol)});
    }
    return run_picks(session, records, extend, opts, quick, *tol);
}

std::expected<std::size_t, EngineError> crossing(Session& session, Vec2 first, Vec2 opposite, bool extend,
                                                 EdgeOpts& opts, bool quick) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const Bounds2 window = Bounds2::from_points({first, opposite});
    const auto tol = pick_tolerance(window);
    if (!tol) return std::unexpected(no_objects());
    // A crossing computed on a window side can land just outside it through rounding, so points
    // are accepted up to one tolerance beyond. An empty window is left alone, having no corners to
    // move.
    const Bounds2 inside =
        window.is_empty() ? window : Bounds2::of(window.min - Vec2{*tol, *tol}, window.max + Vec2{*tol, *tol});
    const brivok_doc::Drawing& drawing = **doc;
    std::vector<PickRecord> records;
    for (Handle h : select::select_window(drawing, session.space(), window, true)) {
        const auto* e = find(drawing, h);
        if (e == nullptr) continue;
        // An object without a drawn point in the window gets no record, even though the selection
        // returned it.
        if (auto pick = window_pick(select::hit_polylines(drawing, *e, *tol), window, inside, first)) {
            records.push_back({h, {*pick}});
        }
    }
    return run_picks(session, records, extend, opts, quick, *tol);
}


namespace {

// In the order of the quick flag.
constexpr std::string_view kTrimModeWords[] = {"standard", "quick"};
// "edgeMode" is true or false, or a word: it has an entry of each shape.
constexpr kit::Param kTrimParams[] = {
    kit::handles(),
    kit::point("pick"),
    kit::points("fence"),
    kit::points("crossing"),
    kit::value("edges"),
    kit::boolean("edgeMode"),
    kit::text("edgeMode"),
    kit::word("mode", kTrimModeWords).must_be("\"quick\" or \"standard\""),
};

// "edgeMode": true or false, or "extend", "none" or "noextend" (case, spaces, '_' and '-' aside).
std::expected<bool, EngineError> extend_edges_of(const kit::Params& p) {
    if (!p.has("edgeMode")) return false;
    // The boolean reading is tried first; a value that is not one falls through to the text
    // reading.
    if (auto on = p.opt_boolean("edgeMode")) return on->value_or(false);
    auto text = p.opt_text("edgeMode");
    if (!text) return std::unexpected(p.bad(msg::kEdgeModeParam));
    // The text is kept in a name of its own: a range-for over a view of a temporary would read
    // freed memory.
    const std::string given = text->value_or("");
    // Reduces the text to bare lower-case letters before comparing: " No-Extend " becomes
    // "noextend".
    std::string word;
    for (char c : brivok_base::ascii::trim(given)) {
        if (c != ' ' && c != '_' && c != '-') word.push_back(brivok_base::ascii::lower(c));
    }
    if (word == "extend") return true;
    if (word == "none" || word == "noextend") return false;
    return std::unexpected(p.bad(msg::kEdgeModeParam));
}

// The edge options and the quick flag from "edges", "edgeMode" and "mode".
std::expected<std::pair<EdgeOpts, bool>, EngineError> options(const kit::Params& p, bool extend) {
    EdgeOpts opts;
    // Edges that cannot be read are refused: taken as absent, every object would be an edge.
    auto edges = kit::opt_handle_list_at(p, "edges");
    if (!edges) return std::unexpected(edges.error());
    opts.edges = std::move(*edges);
    auto extend_edges = extend_edges_of(p);
    if (!extend_edges) return std::unexpected(extend_edges.error());
    opts.extend_edges = *extend_edges;
    // EXTEND has no quick mode, but refuses a bad `mode` as TRIM does.
    auto mode = p.opt_word("mode");
    if (!mode) return std::unexpected(mode.error());
    // Index 1 in kTrimModeWords is "quick"; an absent mode counts as 0, "standard".
    const bool quick = !extend && mode->value_or(0) == 1;
    return std::pair{opts, quick};
}

kit::Answer counted(bool extend, std::size_t n) {
    kit::Answer a = kit::Answer::object();
    a.set(extend ? "extended" : "trimmed", n);
    return a;
}

// Reads the options first, so a bad one is refused whichever gesture is given. Then "fence" takes
// precedence over "crossing", and both over a handle with "pick". The gestures answer with a
// count, a single pick with its result.
std::expected<kit::Answer, EngineError> run_trim_or_extend(Session& session, const kit::Params& p, bool extend) {
    auto opts = options(p, extend);
    if (!opts) return std::unexpected(opts.error());
    // Bound by reference, so the edge list that the operations update is the one held in `opts`.
    auto& [edges, quick] = *opts;
    if (p.has("fence")) {
        auto points = p.opt_points("fence");
        // A fence needs two points to have a segment. The read is tested first because the size
        // checks dereference it.
        if (!points || (*points)->size() < 2 || (*points)->size() > kMaxFence ||
            !std::isfinite(Bounds2::from_points(**points).width() + Bounds2::from_points(**points).height())) {
            return std::unexpected(p.bad(msg::kFenceParam));
        }
        auto n = fence(session, **points, extend, edges, quick);
        if (!n) return std::unexpected(n.error());
        return counted(extend, *n);
    }
    if (p.has("crossing")) {
        auto corners = p.opt_points("crossing");
        // Corners without a finite tolerance are refused here as a bad parameter; crossing() would
        // report that no objects were found.
        if (!corners || (*corners)->size() != 2 || !pick_tolerance(Bounds2::from_points(**corners))) {
            return std::unexpected(p.bad(msg::kCrossingParam));
        }
        auto n = crossing(session, (**corners)[0], (**corners)[1], extend, edges, quick);
        if (!n) return std::unexpected(n.error());
        return counted(extend, *n);
    }
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    if (targets->empty()) return std::unexpected(p.bad(msg::kHandleRequired));
    auto pick = p.opt_point("pick");
    if (!pick) return std::unexpected(pick.error());
    if (!*pick) return std::unexpected(p.missing("pick"));
    // Only the first handle is worked on, even when several are given.
    auto made = apply(session, targets->front(), **pick, extend, edges, quick);
    if (!made) return std::unexpected(made.error());
    // EXTEND keeps the object's handle, so there is nothing new to name; TRIM returns the handles
    // of the pieces, an empty list after a quick erase.
    if (extend) return kit::Answer();
    return kit::Answer::added(*made);
}

std::expected<kit::Answer, EngineError> run_trim(Session& session, const kit::Params& p) {
    return run_trim_or_extend(session, p, false);
}

// EXTEND's `mode` is read as TRIM's is: callers of the older form share TRIM's parameters.
constexpr kit::Param kExtendParams[] = {
    kit::handles(),
    kit::point("pick"),
    kit::points("fence"),
    kit::points("crossing"),
    kit::value("edges"),
    kit::boolean("edgeMode"),
    kit::text("edgeMode"),
    kit::word("mode", kTrimModeWords).must_be("\"quick\" or \"standard\"").unlisted(),
};

std::expected<kit::Answer, EngineError> run_extend(Session& session, const kit::Params& p) {
    return run_trim_or_extend(session, p, true);
}

}  // namespace

// Both commands end in run_trim_or_extend through wrappers that fix the extend flag. EXTEND's
// schema accepts `mode`, but its parameter text leaves it out; a change to the shared parameters
// has to be made in both schemas and both texts.
const kit::Register trimextend_commands{
    kit::Command("trim", "Trim", modify::kRowDefaults)
        .menu({"Modify", "Trim"})
        .aliases({"tr"})
        .params(
            "{handle, pick: [x,y] | fence: [[x,y],...] | crossing: [[x,y],[x,y]], edges?: [hex], edgeMode?: "
            "\"extend\"|\"none\", mode?: \"quick\"|\"standard\"}")
        .schema(kTrimParams)
        .machine(&trim_machine)
        .run(&run_trim),
    kit::Command("extend", "Extend", modify::kRowDefaults)
        .menu({"Modify", "Extend"})
        .aliases({"ex"})
        .params(
            "{handle, pick: [x,y] | fence: [[x,y],...] | crossing: [[x,y],[x,y]], edges?: [hex], edgeMode?: "
            "\"extend\"|\"none\"}")
        .schema(kExtendParams)
        .machine(&extend_machine)
        .run(&run_extend),
};

}  // namespace brivok_engine::cmd::trimextend

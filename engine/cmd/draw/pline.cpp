// PLINE: the JSON face and the interactive machine.
#include "engine/cmd/draw/pline.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/growing.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/in_range.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::draw {

namespace {

namespace ent = brivok_doc::entity;
using kit::message;

// Takes the vertices by value so callers can move a list in. The JSON call, the interactive writes
// and the preview build their polylines here.
ent::LwPolyline polyline(std::vector<PolyVertex> vertices, bool closed, double const_width) {
    ent::LwPolyline p;
    p.vertices = std::move(vertices);
    p.closed = closed;
    p.const_width = const_width;
    return p;
}

}  // namespace

namespace {

// "points" stands in for "vertices", which the row shows without "?".
constexpr kit::Param kPlineParams[] = {
    kit::value("vertices").defaulted(),
    kit::value("points").unlisted(),
    kit::boolean("closed"),
    kit::number("width").zero_or_positive(),
};

// {vertices: [[x,y] | {p, bulge, startWidth, endWidth}], closed?, width?} -> {"handle"}
std::expected<kit::Answer, EngineError> run_pline(Session& session, const kit::Params& p) {
    auto vertices = pline_vertices(p);
    if (!vertices) return std::unexpected(vertices.error());
    // Two vertices make one segment, the least a polyline can hold. The count is checked after
    // reading, so an element that could not be read is reported first, under its own error.
    if (vertices->size() < 2) return std::unexpected(p.bad(msg::kVerticesTwo));
    auto width = p.opt_number("width");
    if (!width) return std::unexpected(width.error());
    auto closed = p.opt_boolean("closed");
    if (!closed) return std::unexpected(closed.error());
    // A call that leaves out "closed" gives an open polyline, and one that leaves out "width" a
    // constant width of 0.
    auto h = session.add_entity(polyline(std::move(*vertices), closed->value_or(false), width->value_or(0.0)));
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}

}  // namespace

MachineResult pline_machine(Session&) { return std::make_unique<PlineM>(); }

const kit::Register pline_commands{
    kit::Command("pline", "Polyline", kRowDefaults)
        .menu({"Draw", "Polyline"})
        .aliases({"pl"})
        .params("{vertices: [[x,y] | {p:[x,y], bulge, startWidth, endWidth}], closed?, width?}")
        .schema(kPlineParams)
        .machine(&pline_machine)
        .run(&run_pline),
};

Vec2 PlineM::end_tangent(const std::vector<PolyVertex>& v) {
    // A point given twice ends the list with a segment of no length, which has no direction: the
    // tangent is that of the last segment that has one.
    std::size_t end = v.size();
    while (end >= 2 && v[end - 2].p.near(v[end - 1].p, 1e-9)) --end;
    // With one vertex, or when the vertices skipped leave a single point, no segment gives a
    // direction, so travel is taken along +X.
    if (end < 2) return {1, 0};
    const PolyVertex& a = v[end - 2];
    const Vec2 e = v[end - 1].p;
    auto arc = brivok_geom::curve::bulge_to_arc(a.p, e, a.bulge);
    // The bulge of the segment gives no arc here, so the direction is simply that of the chord.
    if (!arc) return (e - a.p).normalized();
    const Vec2 c = arc->arc.center;
    // The tangent is the radius at the end turned a quarter turn counterclockwise. With the centre
    // at (0,0) and the end at (1,0) this gives (0,1), the direction of a counterclockwise arc; a
    // clockwise one takes the opposite.
    const Vec2 along = Vec2{-(e.y - c.y), e.x - c.x}.normalized();
    return arc->ccw ? along : -along;
}

std::optional<double> PlineM::tangent_bulge(const std::vector<PolyVertex>& vertices, Vec2 p) {
    // Reads the last vertex, so the list must not be empty; callers test that first.
    return curves::tangent_arc_bulge(vertices.back().p, p, end_tangent(vertices));
}

// Call this while the vertex the segment leaves is still the last one, before its end is pushed.
// With widths 2 and 5 the segment tapers from 2 to 5, and the next one then runs at 5 throughout
// unless Width is asked again.
void PlineM::apply_widths() {
    vertices_.back().start_width = start_width_;
    vertices_.back().end_width = end_width_;
    start_width_ = end_width_;
}

std::expected<void, EngineError> PlineM::sync(Session& session, bool closed, std::size_t kept) {
    const std::size_t n = vertices_.size();
    // One vertex is no polyline, so nothing may stand in the drawing. Setting stored_ to 0 shuts
    // the tail path below, and the next write sends the whole list.
    if (n < 2) {
        auto removed = sync_growing(session, handle_, std::nullopt);
        if (removed) stored_ = 0;
        return removed;
    }
    // Segment i leaves vertex i, so an open list of 4 vertices has 3 segments and a closed one 4.
    // The last vertex of an open list starts none, and its widths are left out of the comparison.
    const std::size_t segments = closed ? n : n - 1;
    const auto segment_has = [&](std::size_t i, double w) {
        return vertices_[i].start_width == w && vertices_[i].end_width == w;
    };
    // Only the segments from `kept` on are new when every one stored before is kept: they
    // decide alone whether the widths stay shared.
    if (handle_ && stored_ >= 2 && !stored_closed_ && kept >= 1 && kept <= stored_ && kept + 1 >= stored_) {
        // Adding a sixth vertex comes here with stored_ 5 and kept 4: vertex 4 is sent again
        // because its bulge and widths have just been set, and vertex 5 is new. An Undo passes
        // kept 0 and so takes the whole write instead.
        bool same = true;
        // Without a shared width the vertices in the drawing carry their own widths, so the loop
        // ends at once and the tail may go alone. With one, a new segment of another width makes
        // the constant width wrong for the list, and everything is written again.
        for (std::size_t i = kept; i < segments && stored_width_ && same; ++i) same = segment_has(i, *stored_width_);
        if (same) return write_tail(session, closed, kept);
    }
    // Equal widths on every segment are stored once, as the constant width.
    const double w = vertices_.front().start_width;
    bool uniform = true;
    // Both ends of a segment must equal w, so a single segment tapering from 2 to 5 already counts
    // as mixed.
    for (std::size_t i = 0; i < segments && uniform; ++i) uniform = segment_has(i, w);
    // Widths are zeroed in a copy because vertices_ must keep the real ones: once a later segment
    // differs, each vertex is written with its own.
    std::vector<PolyVertex> copy = vertices_;
    if (uniform) {
        for (PolyVertex& v : copy) v.start_width = v.end_width = 0.0;
    }
    auto written = kit::in_range(session, [&] {
        return sync_growing(session, handle_, ent::EntityKind(polyline(std::move(copy), closed, uniform ? w : 0.0)));
    });
    if (!written) return written;
    // These fields change only after the write has succeeded, since the next sync uses them to
    // decide whether the tail alone will do.
    stored_ = n;
    stored_closed_ = closed;
    stored_width_ = uniform ? std::optional<double>(w) : std::nullopt;
    return {};
}

// Called by sync once it has found a handle, at least two stored vertices, an open stored polyline
// and widths that fit. It checks the new segments first and then changes the entity in place.
std::expected<void, EngineError> PlineM::write_tail(Session& session, bool closed, std::size_t kept) {
    const bool shared = stored_width_.has_value();
    const auto as_stored = [&](PolyVertex v) {
        // Under a shared width the vertices in the drawing hold 0 and the constant width speaks
        // for them, so new ones must be written the same way.
        if (shared) v.start_width = v.end_width = 0.0;
        return v;
    };
    bool whole = false;
    {
        // Nothing of the drawing is held past this check: a copy held would make the write copy
        // the whole polyline.
        auto drawing = session.doc();
        if (!drawing) return std::unexpected(drawing.error());
        const auto held = (*drawing)->entity(*handle_);
        const auto* was = held ? held->kind.get_if<ent::EntityKind::Type::LwPolyline>() : nullptr;
        // Changed behind the machine's back (by nothing that runs inside it now): written whole.
        whole = was == nullptr || was->vertices.size() != stored_ || was->closed != stored_closed_;
        if (!whole) {
            // The new segments as a polyline of their own, refused as the whole one would be.
            ent::LwPolyline tail;
            // The piece takes over the constant width and elevation, so it is judged with the
            // values its segments will have in the polyline.
            tail.const_width = was->const_width;
            tail.elevation = was->elevation;
            for (std::size_t i = kept; i < vertices_.size(); ++i) tail.vertices.push_back(as_stored(vertices_[i]));
            // Closing passes kept as n - 1, which leaves only the last vertex in the piece. Adding
            // the first one gives the closing segment its end.
            if (closed) tail.vertices.push_back(as_stored(vertices_.front()));
            const ent::Entity piece{held->handle, held->common, ent::EntityKind(std::move(tail))};
            // The refusal comes before anything is modified, and the machine's input relies on
            // this when it rolls back only its own state.
            if (auto refused = session.refuse_faulty(piece); !refused) return refused;
        }
    }
    if (whole) {
        // With stored_ at 0 sync cannot choose the tail path again, so this call goes straight to
        // the whole write and does not recurse further.
        stored_ = 0;
        return sync(session, closed, 0);
    }
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    auto done = (*d)->modify_entity(*handle_, [&](ent::Entity& e) {
        auto* p = e.kind.get_if<ent::EntityKind::Type::LwPolyline>();
        // Room is made first, doubling, so nothing below can fail with the list half written,
        // and growing by one each time stays linear over the whole polyline.
        const std::size_t need = vertices_.size();
        if (p->vertices.capacity() < need) p->vertices.reserve(std::max(need, 2 * p->vertices.capacity()));
        // The vertices from kept on are dropped even if they were stored, because the former last
        // vertex now has the bulge and widths of the segment leaving it.
        p->vertices.resize(kept);
        for (std::size_t i = kept; i < vertices_.size(); ++i) p->vertices.push_back(as_stored(vertices_[i]));
        p->closed = closed;
    });
    if (!done) return std::unexpected(EngineError::from(done.error()));
    // stored_width_ is left alone: sync came here only because the new segments match it, or
    // because there was no shared width.
    stored_ = vertices_.size();
    stored_closed_ = closed;
    return {};
}

Prompt PlineM::prompt(const Session& session) const {
    // The order of these tests follows step: the width questions come before an open option, and
    // both before the next point, so the question shown is the one the next input answers.
    if (width_stage_ != 0) {
        double shown = width_stage_ == 1 ? start_width_ : end_width_;
        // The fields hold full widths in both modes. A width of 3 is offered as 1.5000 when
        // half-widths are asked for.
        if (half_width_) shown /= 2;
        Prompt p(fmt::format("Specify {} {}", width_stage_ == 1 ? "starting" : "ending",
                             half_width_ ? "half-width" : "width"),
                 Accept{.number = true, .enter = true});
        p.style = PromptStyle::Or;
        p.default_answer = fmt::format("{:.4f}", shown);
        return p;
    }
    if (vertices_.empty()) {
        Prompt p("Specify start point", Accept{.point = true, .enter = true});
        p.style = PromptStyle::Or;
        return p;
    }
    if (option_) return option_->prompt(vertices_.back().p, end_tangent(vertices_), session);
    Prompt p(arc_mode_ ? "Specify endpoint of arc" : "Specify next point", Accept{.point = true, .enter = true});
    p.style = PromptStyle::Or;
    p.base = vertices_.back().p;
    if (arc_mode_) {
        p.keywords = {"Angle", "CEnter", "CLose", "Direction", "Halfwidth", "Line", "Radius", "Second pt", "Undo", "Width"};
    } else {
        p.keywords = {"Arc"};
        if (vertices_.size() >= 2) p.keywords.emplace_back("Close");
        for (const char* k : {"Halfwidth", "Length", "Undo", "Width"}) p.keywords.emplace_back(k);
    }
    return p;
}

StepResult PlineM::keyword(Session& session, const std::string& k) {
    const std::size_t n = vertices_.size();
    if (k == "Arc") {
        arc_mode_ = true;
    } else if (k == "Line") {
        arc_mode_ = false;
    } else if (k == "Undo") {
        if (n > 0) {
            vertices_.pop_back();
            if (!vertices_.empty()) {
                // The segment that left this vertex is gone, so its bulge and widths go too. A
                // straight segment added next sets no bulge and would otherwise inherit the old
                // curve.
                vertices_.back().bulge = 0;
                vertices_.back().start_width = vertices_.back().end_width = 0;
                // Relative input goes on from the new last vertex.
                session.set_last_point(vertices_.back().p);
            }
        }
        // Kept is 0 because the list got shorter, so it is written whole, or taken out of the
        // drawing when fewer than two vertices remain.
        auto synced = sync(session, false, 0);
        if (!synced) return std::unexpected(synced.error());
    } else if (k == "Close" || k == "CLose") {
        if (n > 0) {
            if (arc_mode_) {
                // Closing straight back along the tangent has no arc: the polyline stays open.
                auto bulge = tangent_bulge(vertices_, vertices_.front().p);
                if (!bulge) return std::unexpected(message(msg::kInvalidArc));
                vertices_.back().bulge = *bulge;
            }
            // The closing segment leaves the last vertex, so it takes the current widths like any
            // other segment.
            apply_widths();
        }
        // Only the last vertex has changed, hence n - 1 kept. With no vertices the 0 avoids
        // wrapping the unsigned count, and the command ends with nothing drawn.
        auto synced = sync(session, true, n == 0 ? 0 : n - 1);
        if (!synced) return std::unexpected(synced.error());
        return Step::Done;
    } else if (k == "Width" || k == "Halfwidth") {
        half_width_ = k == "Halfwidth";
        width_stage_ = 1;
    } else {
        using State = PlineAsk::State;
        std::optional<State> open;
        if (arc_mode_ && k == "Angle") open = State::Angle;
        if (arc_mode_ && k == "CEnter") open = State::Center;
        if (arc_mode_ && k == "Direction") open = State::Direction;
        if (arc_mode_ && k == "Radius") open = State::Radius;
        if (arc_mode_ && k == "Second pt") open = State::Second;
        if (!arc_mode_ && k == "Length") open = State::Length;
        // An option belongs to its mode, such as Length to lines and Radius to arcs, and needs a
        // last vertex to start from. Anything else is refused.
        if (!open || n == 0) return std::unexpected(message(msg::kPointOrKeyword));
        option_ = PlineAsk{*open, {}};
    }
    return Step::Continue;
}

StepResult PlineM::step(Session& session, const Input& in) {
    if (width_stage_ != 0) {
        if (in.is(Input::Kind::Text)) {
            auto d = units::parse_distance(in.str());
            if (!d || !std::isfinite(*d)) return std::unexpected(message(msg::kRequiresDistance));
            // A negative entry counts as 0. A half-width is doubled on the way in, so 1.5 is held
            // as 3.
            const double w = std::max(*d, 0.0) * (half_width_ ? 2.0 : 1.0);
            (width_stage_ == 1 ? start_width_ : end_width_) = w;
        } else if (!in.is(Input::Kind::Enter)) {
            // A point or keyword does not answer a width question; the stage stays and the same
            // question is asked again.
            return Step::Continue;
        }
        if (width_stage_ == 1) {
            // The ending width starts out equal to the starting one, so Enter at the second
            // question gives a constant width. This also holds when Enter kept the starting width.
            end_width_ = start_width_;
            width_stage_ = 2;
        } else {
            width_stage_ = 0;
        }
        return Step::Continue;
    }

    if (option_ && !vertices_.empty()) {
        auto outcome = option_->input(session, in, vertices_.back().p, end_tangent(vertices_));
        if (!outcome) return std::unexpected(outcome.error());
        if (const auto* next = std::get_if<PlineAsk>(&*outcome)) {
            option_ = *next;
            return Step::Continue;
        }
        // The option is closed for a finished segment and for leaving without one, so the next
        // prompt asks for a point again.
        option_.reset();
        if (const auto* seg = std::get_if<PlineSegment>(&*outcome)) {
            // Widths and bulge go on the vertex the segment leaves, so both are set before the new
            // end becomes the last vertex.
            apply_widths();
            vertices_.back().bulge = seg->bulge;
            vertices_.push_back(PolyVertex{seg->end});
            auto synced = sync(session, false, vertices_.size() - 2);
            if (!synced) return std::unexpected(synced.error());
            // A segment given by its length ends where no point was typed: relative input goes on from there.
            session.set_last_point(seg->end);
        }
        return Step::Continue;
    }

    if (in.is(Input::Kind::Point)) {
        const Vec2 p = in.where();
        if (vertices_.empty()) {
            session.echo(fmt::format(msg::kCurrentWidth, start_width_));
        } else {
            if (arc_mode_) {
                auto bulge = tangent_bulge(vertices_, p);
                // Refused before the widths or the list are touched, so the same point question
                // stands.
                if (!bulge) return std::unexpected(message(msg::kInvalidArc));
                vertices_.back().bulge = *bulge;
            }
            apply_widths();
        }
        vertices_.push_back(PolyVertex{p});
        // The first point gives a list of one, where size - 2 would wrap around. From the second
        // on, only the former last vertex and the new one are sent.
        auto synced = sync(session, false, vertices_.size() < 2 ? 0 : vertices_.size() - 2);
        if (!synced) return std::unexpected(synced.error());
        return Step::Continue;
    }
    if (in.is(Input::Kind::Keyword)) return keyword(session, in.str());
    // The polyline is already in the drawing after each point, so ending needs no further write.
    if (in.is(Input::Kind::Enter)) return Step::Done;
    return std::unexpected(message(msg::kPointOrKeyword));
}

StepResult PlineM::input(Session& session, const Input& in) {
    // A refused input leaves the drawing as it was before it (what it would write is checked
    // first), so the machine goes back too. One input changes at most the last two vertices and
    // adds or drops one, so keeping those is enough (and keeps each input's cost free of the
    // polyline's length).
    const std::size_t n = vertices_.size();
    std::optional<PolyVertex> last, before_last;
    if (n >= 1) last = vertices_[n - 1];
    if (n >= 2) before_last = vertices_[n - 2];
    const auto handle = handle_;
    const auto option = option_;
    const double start_width = start_width_, end_width = end_width_;
    const bool arc_mode = arc_mode_, half_width = half_width_;
    const std::uint8_t width_stage = width_stage_;
    const std::size_t stored = stored_;
    const bool stored_closed = stored_closed_;
    const std::optional<double> stored_width = stored_width_;

    StepResult r = step(session, in);
    if (r) return r;
    // After a failed step the list holds n - 1, n or n + 1 vertices. Cutting to n - 1 and putting
    // back the saved two covers each case: with n = 3 and a point pushed, 4 are cut to 2, vertex 1
    // is restored and vertex 2 is appended.
    vertices_.resize(n >= 1 ? n - 1 : 0);
    if (before_last) vertices_[n - 2] = *before_last;
    if (last) vertices_.push_back(*last);
    handle_ = handle;
    option_ = option;
    start_width_ = start_width;
    end_width_ = end_width;
    arc_mode_ = arc_mode;
    half_width_ = half_width;
    width_stage_ = width_stage;
    // The tail path may have set stored_ to 0 before a whole write that then failed, so the record
    // of what the drawing holds goes back as well.
    stored_ = stored;
    stored_closed_ = stored_closed;
    stored_width_ = stored_width;
    return r;
}

// Adds just the segment being aimed at, without widths. When no arc reaches the cursor, or the
// open option is at a step that yields no segment, nothing is added.
void PlineM::preview(const Session&, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    if (vertices_.empty()) return;
    const Vec2 last = vertices_.back().p;
    std::optional<PlineSegment> seg;
    if (option_) {
        seg = option_->segment_at(last, end_tangent(vertices_), cursor);
    } else if (!arc_mode_) {
        out.push_back(ent::Line{last.to3(), cursor.to3()});
        return;
    } else if (auto bulge = tangent_bulge(vertices_, cursor)) {
        seg = PlineSegment{*bulge, cursor};
    }
    if (seg) out.push_back(polyline({PolyVertex{last, seg->bulge}, PolyVertex{seg->end}}, false, 0.0));
}

}  // namespace brivok_engine::cmd::draw

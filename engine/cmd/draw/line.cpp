// LINE: the JSON face and the interactive machine.
#include "engine/cmd/draw/line.hpp"

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/snap/deferred.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::draw {

namespace {

namespace ent = brivok_doc::entity;

// Two points this close are the same point.
constexpr double kSamePoint = 1e-12;

std::expected<Handle, EngineError> add_line(Session& session, Vec2 a, Vec2 b) {
    return session.add_entity(ent::Line{a.to3(), b.to3()});
}

using snap::Pick;
using kit::message;

constexpr kit::Param kLineParams[] = {
    kit::points("points").required().refused_as(msg::kLinePointsRequired).unbounded(),
    kit::boolean("closed"),
};

}  // namespace

// {points: [[x,y],...], closed?: bool} -> {"handles": [...]}, one line per pair of consecutive
// distinct points (within 1e-12 counts as the same point), then the closing line when "closed"
// is true, at least 3 distinct points remain and the last lies apart from the first.
namespace {

std::expected<kit::Answer, EngineError> run_line(Session& session, const kit::Params& p) {
    auto given = p.points("points");
    if (!given) return std::unexpected(given.error());
    if (given->size() < 2) return std::unexpected(p.bad(msg::kLineTwoPoints));
    const std::vector<Vec2> pts = distinct_points(*given);
    if (pts.size() < 2) return std::unexpected(p.bad(msg::kLineTwoDifferent));
    auto closed = p.opt_boolean("closed");
    if (!closed) return std::unexpected(closed.error());

    std::vector<Handle> made;
    made.reserve(pts.size());
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        auto h = add_line(session, pts[i], pts[i + 1]);
        if (!h) return std::unexpected(h.error());
        made.push_back(*h);
    }
    if (closed->value_or(false) && pts.size() >= 3 && pts.back().dist(pts.front()) > kSamePoint) {
        auto h = add_line(session, pts.back(), pts.front());
        if (!h) return std::unexpected(h.error());
        made.push_back(*h);
    }
    return kit::Answer::added(made);
}

MachineResult line_machine(Session&) { return std::make_unique<LineM>(); }

}  // namespace

Prompt LineM::prompt(const Session&) const {
    const Accept accept{.point = true, .enter = true};
    Prompt p(points_.empty() && !pending_ ? "Specify first point" : "Specify next point", accept);
    p.style = PromptStyle::Or;
    if (points_.empty()) {
        // A tangent or perpendicular pick may stay deferred until the line's other end is known.
        p.deferral = true;
        if (pending_) p.keywords = {"Undo"};
        return p;
    }
    p.base = points_.back();
    p.keywords = points_.size() >= 3 ? std::vector<std::string>{"Close", "Undo"} : std::vector<std::string>{"Undo"};
    return p;
}

StepResult LineM::add_point(Session& session, Vec2 p) {
    if (points_.empty()) {
        points_.push_back(p);
        return Step::Continue;
    }
    if (points_.back().dist(p) <= kSamePoint) return Step::Continue;
    auto h = add_line(session, points_.back(), p);
    if (!h) return std::unexpected(h.error());
    lines_.push_back(*h);
    points_.push_back(p);
    return Step::Continue;
}

StepResult LineM::resolve_first(Session& session, const Input& next) {
    Pick other = next.is(Input::Kind::Snap) ? Pick(next.deferred()) : Pick(next.where());
    auto ends = snap::resolve_deferred(*pending_, other);
    if (!ends) {
        return std::unexpected(
            message(pending_->mode == snap::kTangent ? msg::kNoTangentLine : msg::kNoPerpendicularLine));
    }
    auto h = add_line(session, ends->first, ends->second);
    if (!h) return std::unexpected(h.error());
    lines_.push_back(*h);
    points_ = {ends->first, ends->second};
    pending_.reset();
    session.set_last_point(ends->second);
    return Step::Continue;
}

StepResult LineM::input(Session& session, const Input& in) {
    const bool point_like = in.is(Input::Kind::Point) || in.is(Input::Kind::Snap);
    if (points_.empty() && pending_ && point_like) return resolve_first(session, in);

    if (in.is(Input::Kind::Point)) return add_point(session, in.where());

    if (in.is(Input::Kind::Snap)) {
        if (points_.empty()) {
            pending_ = in.deferred();
            return Step::Continue;
        }
        auto ends = snap::resolve_deferred(Pick(points_.back()), Pick(in.deferred()));
        if (!ends) return std::unexpected(message(msg::kNoDeferredFromLast));
        // The resolved end is where the chain now goes on from, as for a typed point.
        auto step = add_point(session, ends->second);
        if (step) session.set_last_point(ends->second);
        return step;
    }

    if (in.is_keyword("Undo")) {
        if (pending_) {
            pending_.reset();
            return Step::Continue;
        }
        if (!lines_.empty()) {
            auto drawing = session.doc_mut();
            if (!drawing) return std::unexpected(drawing.error());
            (void)(*drawing)->remove_entity(lines_.back());
            lines_.pop_back();
            points_.pop_back();
        } else if (!points_.empty()) {
            points_.pop_back();
        }
        // Relative input goes on from where the chain now ends.
        if (!points_.empty()) session.set_last_point(points_.back());
        return Step::Continue;
    }

    if (in.is_keyword("Close")) {
        // Like the JSON face, a chain closes only from three points on, and a chain already back
        // at its start gets no zero-length closing line.
        if (points_.size() >= 3 && points_.back().dist(points_.front()) > kSamePoint) {
            auto h = add_line(session, points_.back(), points_.front());
            if (!h) return std::unexpected(h.error());
            lines_.push_back(*h);
        }
        return Step::Done;
    }

    if (in.is(Input::Kind::Enter)) return Step::Done;
    return std::unexpected(message(msg::kPointOrKeyword));
}

void LineM::preview(const Session&, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    if (pending_) {
        if (auto ends = snap::resolve_deferred(*pending_, Pick(cursor))) {
            out.push_back(ent::Line{ends->first.to3(), ends->second.to3()});
        }
        return;
    }
    if (!points_.empty()) out.push_back(ent::Line{points_.back().to3(), cursor.to3()});
}


const kit::Register line_commands{
    kit::Command("line", "Line", kRowDefaults)
        .menu({"Draw", "Line"})
        .aliases({"l"})
        .params("{points: [[x,y],...], closed?: bool}")
        .schema(kLineParams)
        .machine(&line_machine)
        .run(&run_line),
};

}  // namespace brivok_engine::cmd::draw

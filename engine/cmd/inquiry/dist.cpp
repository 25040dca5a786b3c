// DIST and ID: the distance, direction and deltas between two points (also along a chain of
// points), and the coordinates of one point.
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "doc/entity/entity.hpp"
#include "engine/cmd/inquiry/inquiry.hpp"
#include "engine/cmd/inquiry/internal.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "engine/snap/viewport_point.hpp"

namespace brivok_engine::cmd::inquiry {

namespace {

namespace ent = brivok_doc::entity;
using snap::ViewportPoint;

// Degrees in one radian; run_dist uses it for the numeric angle of its answer.
constexpr double kDegrees = 57.29577951308232;

std::string id_text(const Session& session, Vec2 p) {
    return fmt::format("X = {}     Y = {}     Z = {}", internal::fmt_d(session, p.x), internal::fmt_d(session, p.y),
                       internal::fmt_d(session, 0.0));
}

// Copies the session's viewport point out of the pointer, so that it can be kept beside the pick
// while later picks go on; none when the session has none for this pick.
std::optional<ViewportPoint> pick_vp(const Session& session) {
    const ViewportPoint* vp = session.pick_viewport_point();
    return vp ? std::optional<ViewportPoint>(*vp) : std::nullopt;
}

// The chain as one polyline ending at the cursor, so the preview shows the fixed segments together
// with the one still being chosen.
ent::EntityKind band(const std::vector<Vec2>& points, Vec2 cursor) {
    ent::LwPolyline pl;
    for (Vec2 p : points) pl.vertices.push_back({p, 0.0, 0.0, 0.0});
    pl.vertices.push_back({cursor, 0.0, 0.0, 0.0});
    return pl;
}

// The members are the state: first_ empty asks for the first point, first_ alone for the second,
// and an engaged points_ means a chain is being measured. prompt() and input() both work out the
// step from them, so a new state has to be added to both.
class DistM final : public Interactive {
public:
    std::string name() const override { return "DIST"; }

    Prompt prompt(const Session&) const override {
        const Accept point_enter{.point = true, .enter = true};
        // This can be tested first because length_mode_ is set only once points_ is engaged.
        if (length_mode_) return Prompt("Specify length of line", Accept{.number = true, .enter = true});
        if (points_) {
            // With a single point there is nothing to total yet, so Total is neither offered nor
            // made the default.
            if (points_->size() < 2) {
                Prompt p = Prompt("Specify second point", point_enter).kw({"Arc", "Length", "Undo"});
                if (!points_->empty()) p.base = points_->front();
                return p;
            }
            Prompt p = Prompt("Specify next point", point_enter).kw({"Arc", "Length", "Undo", "Total"}).with_default("Total");
            p.base = points_->back();
            return p;
        }
        if (first_) {
            Prompt p = Prompt("Specify second point", point_enter).kw({"Multiple points"});
            p.base = first_;
            return p;
        }
        return Prompt("Specify first point", point_enter);
    }

    StepResult input(Session& session, const Input& in) override {
        if (!points_) return first_ ? second(session, in) : start(session, in);
        if (length_mode_) return length(session, in);
        if (in.is(Input::Kind::Point)) {
            points_->push_back(in.where());
            vps_.push_back(pick_vp(session));
            echo_total(session);
            return Step::Continue;
        }
        // The first point stays, however often Undo is given. A viewport entry leaves with its
        // point to keep both lists in step, and the session's last point moves back to the new end
        // of the chain.
        if (in.is_keyword("Undo")) {
            if (points_->size() >= 2) {
                points_->pop_back();
                if (!vps_.empty()) vps_.pop_back();
                internal::continue_from(session, *points_);
            }
            return Step::Continue;
        }
        // Enter counts as Total at any length of chain; with one point the reported distance is
        // zero.
        if (in.is_keyword("Total") || in.is(Input::Kind::Enter)) {
            echo_total(session);
            return Step::Done;
        }
        if (in.is_keyword("Length")) {
            length_mode_ = true;
            return Step::Continue;
        }
        if (in.is(Input::Kind::Keyword)) session.echo(fmt::format("{}: not available yet", in.str()));
        return Step::Continue;
    }

    // Nothing is drawn before the first point; after it comes a single line to the cursor, or the
    // whole band once a chain exists.
    void preview(const Session&, Vec2 c, std::vector<ent::EntityKind>& out) const override {
        if (points_) {
            out.push_back(band(*points_, c));
        } else if (first_) {
            out.push_back(ent::Line{first_->to3(), c.to3()});
        }
    }

private:
    StepResult start(Session& session, const Input& in) {
        if (in.is(Input::Kind::Point)) {
            first_ = in.where();
            first_vp_ = pick_vp(session);
            return Step::Continue;
        }
        return in.is(Input::Kind::Enter) ? Step::Done : Step::Continue;
    }

    StepResult second(Session& session, const Input& in) {
        if (in.is(Input::Kind::Point)) {
            Vec2 a = *first_;
            Vec2 b = in.where();
            const ViewportPoint* vp = session.pick_viewport_point();
            // Model coordinates replace the picked ones only when both picks went through the same
            // viewport, so that one distance never mixes two coordinate systems. At a scale of
            // 0.5, points 5 apart on the layout are reported as 10.
            if (first_vp_ && vp != nullptr && first_vp_->viewport == vp->viewport) {
                a = first_vp_->model;
                b = vp->model;
            }
            kit::echo_lines(session, dist_text(session, a, b));
            return Step::Done;
        }
        if (in.is_keyword("Multiple points")) {
            // The chain starts from the point already given, and its viewport entry goes in even
            // when empty, so that entry i of vps_ belongs to point i of points_.
            points_ = std::vector<Vec2>{*first_};
            vps_ = {first_vp_};
            return Step::Continue;
        }
        return in.is(Input::Kind::Enter) ? Step::Done : Step::Continue;
    }

    // Adds a point at a typed distance along the chain's last direction. A refused length returns
    // before length_mode_ is cleared, so the machine still expects a length; an empty result
    // leaves the mode with the chain unchanged.
    StepResult length(Session& session, const Input& in) {
        const auto model = model_points(vps_);
        auto q = internal::length_input(model ? *model : *points_, in);
        if (!q) return std::unexpected(q.error());
        if (!*q) {
            length_mode_ = false;
            return Step::Continue;
        }
        Vec2 v = **q;
        std::optional<ViewportPoint> entry;
        // The length was applied in model space, so the step is scaled back to the layout. With
        // the last point at (2,1), its model point at (10,10), scale 0.5 and a result of (14,10),
        // the new point is (2,1) + 0.5 * (4,0) = (4,1). Keeping the model point as an entry lets
        // later totals stay in model units.
        if (model && !vps_.empty()) {
            const ViewportPoint& last = *vps_.back();
            v = points_->back() + last.scale * (**q - last.model);
            entry = ViewportPoint{**q, last.viewport, last.scale};
        }
        // Scaling can overflow even though the model point was finite, so this is checked before
        // either list changes.
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return std::unexpected(bad("dist", "the next point is too large"));
        points_->push_back(v);
        vps_.push_back(entry);
        internal::continue_from(session, *points_);
        echo_total(session);
        length_mode_ = false;
        return Step::Continue;
    }

    // Sums the segments in model space when the whole chain went through one viewport, otherwise
    // between the points as picked; a single entry from elsewhere switches the whole total. The
    // chain (0,0), (3,0), (3,4) gives 3 + 4 = 7.
    void echo_total(Session& session) const {
        const auto model = model_points(vps_);
        const std::vector<Vec2>& chain = model ? *model : *points_;
        double total = 0.0;
        for (std::size_t i = 1; i < chain.size(); ++i) total += chain[i - 1].dist(chain[i]);
        session.echo("Distance = " + internal::fmt_d(session, total));
    }

    std::optional<Vec2> first_;
    std::optional<ViewportPoint> first_vp_;
    // Runs parallel to points_; an empty entry marks a point that has no viewport point.
    std::vector<std::optional<ViewportPoint>> vps_;
    // Being engaged is what marks chain mode; second() fills it with the first point, so it is not
    // empty from then on.
    std::optional<std::vector<Vec2>> points_;
    bool length_mode_ = false;
};

// Finishes on its first input, whatever that is; only a point is reported.
class IdM final : public Interactive {
public:
    std::string name() const override { return "ID"; }
    Prompt prompt(const Session&) const override { return Prompt("Specify point", Accept{.point = true, .enter = true}); }
    StepResult input(Session& session, const Input& in) override {
        // The session has already made the point its last point.
        if (in.is(Input::Kind::Point)) session.echo(id_text(session, in.where()));
        return Step::Done;
    }
};

}  // namespace

// Deltas and heading run from p1 to p2, so swapping the points changes them but not the distance.
// From (1,1) to (4,5) the distance is 5 with deltas 3 and 4.
std::string dist_text(const Session& session, Vec2 p1, Vec2 p2) {
    return fmt::format(
        "Distance = {},  Angle in XY Plane = {},  Angle from XY Plane = 0\nDelta X = {},  Delta Y = {},   Delta Z = {}",
        internal::fmt_d(session, p1.dist(p2)), internal::fmt_heading(session, p1, p2),
        internal::fmt_d(session, p2.x - p1.x), internal::fmt_d(session, p2.y - p1.y), internal::fmt_d(session, 0.0));
}

// All or nothing: the first entry names the viewport, and one empty or differing entry gives none,
// so callers can fall back to their own points as a whole.
std::optional<std::vector<Vec2>> model_points(const std::vector<std::optional<snap::ViewportPoint>>& entries) {
    if (entries.empty() || !entries.front()) return std::nullopt;
    const Handle viewport = entries.front()->viewport;
    std::vector<Vec2> out;
    out.reserve(entries.size());
    for (const auto& e : entries) {
        if (!e || e->viewport != viewport) return std::nullopt;
        out.push_back(e->model);
    }
    return out;
}

namespace {

constexpr kit::Param kDistParams[] = {kit::point("p1").required(), kit::point("p2").required()};
constexpr kit::Param kIdParams[] = {kit::point("at").required()};

// The numeric fields are raw values with the angle in degrees; only the message follows the
// drawing's unit settings.
std::expected<kit::Answer, EngineError> run_dist(Session& session, const kit::Params& p) {
    auto p1 = p.point("p1");
    if (!p1) return std::unexpected(p1.error());
    auto p2 = p.point("p2");
    if (!p2) return std::unexpected(p2.error());
    kit::Answer a = kit::Answer::object();
    a.set("angle", p1->angle_to(*p2) * kDegrees)
        .set("distance", p1->dist(*p2))
        .set("dx", p2->x - p1->x)
        .set("dy", p2->y - p1->y)
        .set("message", dist_text(session, *p1, *p2));
    return a;
}

std::expected<kit::Answer, EngineError> run_id(Session& session, const kit::Params& p) {
    auto at = p.point("at");
    if (!at) return std::unexpected(at.error());
    // Here the point comes as a parameter, not as a pick, so the command sets the last point
    // itself.
    session.set_last_point(*at);
    kit::Answer a = kit::Answer::object();
    a.set("message", id_text(session, *at)).set("x", at->x).set("y", at->y);
    return a;
}

// A new machine for each start, so no points carry over from an earlier run.
MachineResult dist_machine(Session&) { return std::make_unique<DistM>(); }
MachineResult id_machine(Session&) { return std::make_unique<IdM>(); }

}  // namespace

const kit::Register dist_commands{
    kit::Command("dist", "Distance", kRowDefaults)
        .menu({"Tools", "Inquiry", "Distance"})
        .aliases({"di"})
        .params("{p1, p2}")
        .schema(kDistParams)
        .machine(&dist_machine)
        .transparent()
        .run(&run_dist),
    kit::Command("id", "ID Point", kRowDefaults)
        .menu({"Tools", "Inquiry", "ID Point"})
        .params("{at}")
        .schema(kIdParams)
        .machine(&id_machine)
        .transparent()
        .run(&run_id),
};

}  // namespace brivok_engine::cmd::inquiry

// DIMARC: the length of an arc, or at the command line of a part of it between two points.
#include <cmath>
#include <memory>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/assoc/index.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::annotate {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::kTau;
using brivok_geom::norm_angle;
using brivok_geom::curve::Arc;
using Type = ent::EntityKind::Type;


// The dimension of the whole arc (centre, |radius|, angles in [0, 2π)) at the location.
ent::EntityKind arc_length(const Session& session, const Arc& a, Vec2 at) {
    // The location goes in as the definition point, the arc's ends as p13 and p14 and its centre
    // as p15; p16 stays at the origin and the text is empty. Both the preview and the placed
    // dimension come from here, so they agree.
    return dim(session, ent::DimKind::of(ent::DimKind::Tag::ArcLength), at, a.start_point(), a.end_point(),
               a.center, {}, {});
}

// A position along the arc from its start, within its sweep s; 2π stands for a point at the start.
double along(const Arc& a, double s, Vec2 p) {
    // Measured counter-clockwise from the arc's start, so an arc that passes through angle 0 needs
    // no special case.
    double t = norm_angle((p - a.center).angle() - a.start);
    // A point at the start becomes a full turn. On a full circle that makes it the far end of the
    // sweep; on a shorter arc the next line brings it back to 0, because 2π - s is not below 0.
    if (t <= 1e-9) t = kTau;
    // A point beyond the sweep snaps to the nearer end. With s = π/2, a point at t = π is π/2 past
    // the end and π short of the start, so it gives s; one at t = 3π/2 gives 0.
    if (t > s) t = t - s < kTau - t ? s : 0.0;
    return t;
}

// Moves from picking an arc to placing the dimension, with an optional detour through two points
// that shorten the arc. The arc is held as a copy of its geometry, so shortening it leaves the
// drawn object alone.
class ArcLenM final : public Interactive {
public:
    std::string name() const override { return "DIMARC"; }

    Prompt prompt(const Session&) const override {
        if (auto p = text_.prompt()) return *p;
        const Accept point{.point = true, .enter = true};
        if (partial_) {
            if (partial_->empty()) return Prompt(std::string(msg::kFirstArcPoint), point);
            Prompt p(std::string(msg::kSecondArcPoint), point);
            p.base = partial_->front();
            return p;
        }
        if (arc_) return Prompt(std::string(msg::kArcLenLocation), point).kw({"Mtext", "Text", "Angle", "Partial"});
        return Prompt(std::string(msg::kSelectArcOrSegment), point);
    }

    StepResult input(Session& session, const Input& in) override {
        // Has to come first: otherwise the Enter that closes a text or angle sub-prompt would
        // reach the switch below and cancel the command.
        if (text_.answer(session, in)) return Step::Continue;
        if (partial_) {
            if (!in.is(Input::Kind::Enter) && !in.is(Input::Kind::Point)) return Step::Continue;
            // The points are taken out and the mode is left before the input is looked at. Enter
            // therefore returns to the location prompt with the arc as it was, and only a first
            // point opens the mode again.
            std::vector<Vec2> points = std::move(*partial_);
            partial_.reset();
            if (in.is(Input::Kind::Point)) {
                if (points.empty()) {
                    partial_ = std::vector<Vec2>{in.where()};
                } else if (arc_) {
                    narrow(session, points.front(), in.where());
                }
            }
            return Step::Continue;
        }
        if (!arc_) {
            if (in.is(Input::Kind::Enter)) return Step::Cancel;
            if (in.is(Input::Kind::Point)) pick(session, in.where());
            return Step::Continue;
        }
        switch (in.kind()) {
            case Input::Kind::Point: {
                ent::EntityKind k = arc_length(session, *arc_, in.where());
                text_.apply(k);
                return finish(session, std::move(k));
            }
            case Input::Kind::Keyword:
                if (in.str() == "Partial") {
                    // An engaged but empty list means that the first point is awaited.
                    partial_.emplace();
                } else {
                    text_.keyword(in.str());
                }
                return Step::Continue;
            case Input::Kind::Enter: return Step::Cancel;
            default: return Step::Continue;
        }
    }

    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        // Nothing is shown until an arc is known, nor while the cursor is choosing a partial point
        // rather than a location.
        if (!arc_ || partial_) return;
        ent::EntityKind k = arc_length(session, *arc_, cursor);
        text_.apply(k);
        out.push_back(std::move(k));
    }

private:
    void pick(Session& session, Vec2 p) {
        auto doc = session.doc();
        auto h = pick_at(session, p);
        const auto e = h && doc ? (*doc)->entity(*h) : nullptr;
        const auto* a = e ? e->kind.get_if<Type::Arc>() : nullptr;
        // A miss and an object of another type end alike: arc_ stays empty, so the selection
        // prompt comes back.
        if (a == nullptr) {
            session.echo(std::string(msg::kSelectAnArc));
            return;
        }
        arc_ = assoc::arc_geom(*a);
    }

    // The part of the arc between the two points, in arc order whatever order they came in.
    void narrow(Session& session, Vec2 p1, Vec2 p2) {
        double s = norm_angle(arc_->end - arc_->start);
        // Equal start and end angles give a sweep of 0, which is read as a full circle.
        if (s <= 1e-9) s = kTau;
        const double t1 = along(*arc_, s, p1), t2 = along(*arc_, s, p2);
        const double lo = std::min(t1, t2), hi = std::max(t1, t2);
        // Two points beyond the same end both snap to it and are refused here too; the arc keeps
        // its extent.
        if (hi - lo <= 1e-9) {
            session.echo(std::string(msg::kPointsDiffer));
            return;
        }
        const double a0 = arc_->start;
        // On a full circle starting at 0, points at the start and at π/2 give 2π and π/2, so the
        // piece runs from π/2 round to 0. The result replaces arc_, so a second Partial cuts the
        // piece already cut.
        arc_ = Arc{arc_->center, std::fabs(arc_->radius), norm_angle(a0 + lo), norm_angle(a0 + hi)};
    }

    std::optional<Arc> arc_;
    DimText text_;
    // Disengaged outside Partial, empty while waiting for the first point, one element while
    // waiting for the second.
    std::optional<std::vector<Vec2>> partial_;
};

constexpr kit::Param kArcLengthParams[] = {kit::handles(), kit::point("at").required()};

std::expected<kit::Answer, EngineError> run_dimarc(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    // Only the first handle is measured; further ones are ignored.
    if (handles->empty()) return std::unexpected(p.bad(msg::kArcHandleRequired));
    auto at = p.point("at");
    if (!at) return std::unexpected(at.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(EngineError::no_document());
    const auto e = (*doc)->entity(handles->front());
    const auto* a = e ? e->kind.get_if<Type::Arc>() : nullptr;
    if (a == nullptr) return std::unexpected(p.bad(msg::kNotAnArc));
    // The arc is passed as the source because a typed handle may name an arc in another space, and
    // the dimension then belongs beside it. The machine needs none, since pick_at looks only in
    // the space where commands act.
    return added_dim(session, arc_length(session, assoc::arc_geom(*a), *at), handles->front());
}

MachineResult arclen_machine(Session&) { return std::make_unique<ArcLenM>(); }

}  // namespace

const kit::Register arc_length_commands{
    kit::Command("dimarc", "Arc Length", kRowDefaults)
        .menu({"Dimension", "Arc Length"})
        .aliases({"dar"})
        .params("{handle, at}")
        .schema(kArcLengthParams)
        .machine(&arclen_machine)
        .run(&run_dimarc),
};

}  // namespace brivok_engine::cmd::annotate

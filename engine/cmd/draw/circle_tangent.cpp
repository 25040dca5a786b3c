// The circles tangent to two objects with a radius, or to three objects: both faces.
#include <cmath>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/circle.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/object_edit.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::draw2 {

namespace {

namespace msg = draw::msg;
using curves::TanObj;
using kit::message;

// The tangency object under the key pair (handle key, point key), in the order the keys are read.
struct Pick {
    Handle handle;
    Vec2 point;
};

std::expected<Pick, EngineError> pick_param(const kit::Params& params, std::string_view hkey, std::string_view pkey) {
    auto h = params.object_handle(hkey);
    if (!h) return std::unexpected(h.error());
    auto p = params.point(pkey);
    if (!p) return std::unexpected(p.error());
    return Pick{*h, *p};
}

constexpr kit::Param kCircleTtrParams[] = {
    kit::value("h1").required().bare_refusal(), kit::point("p1").required(),
    kit::value("h2").required().bare_refusal(), kit::point("p2").required(),
    kit::number("radius").required(),
};
constexpr kit::Param kCircleTttParams[] = {
    kit::value("h1").required().bare_refusal(), kit::point("p1").required(),
    kit::value("h2").required().bare_refusal(), kit::point("p2").required(),
    kit::value("h3").required().bare_refusal(), kit::point("p3").required(),
};

// The circle lies in the space of the first object it touches, which a handle may name in
// another layout than the current one (picks are always in the current space).
std::expected<kit::Answer, EngineError> add_tangent_circle(Session& session, const brivok_geom::Circle& c,
                                                    bool remember, std::optional<Handle> first = {}) {
    std::expected<Handle, EngineError> h =
        remember ? draw::finish_circle(session, c.center, std::fabs(c.radius))
                 : session.add_entity(brivok_doc::entity::Circle{c.center.to3(), std::fabs(c.radius)});
    if (!h) return std::unexpected(h.error());
    if (first) {
        if (auto moved = kit::beside_source(session, *first, {&*h, 1}); !moved) return std::unexpected(moved.error());
    }
    return kit::Answer::added(*h);
}

}  // namespace

std::expected<TanObj, EngineError> tan_obj(const Session& session, Handle handle, Vec2 pick) {
    auto e = curves::entity(session, handle);
    if (!e) return std::unexpected(e.error());
    auto obj = TanObj::from_kind(e->kind, pick);
    if (!obj) return std::unexpected(message(msg::kNotTangentObject));
    return *obj;
}

namespace {

// {h1, p1, h2, p2, radius} -> {"handle"}
std::expected<kit::Answer, EngineError> run_circle_ttr(Session& session, const kit::Params& params) {
    auto a = pick_param(params, "h1", "p1");
    if (!a) return std::unexpected(a.error());
    auto b = pick_param(params, "h2", "p2");
    if (!b) return std::unexpected(b.error());
    auto r = params.number("radius");
    if (!r) return std::unexpected(r.error());
    auto o1 = tan_obj(session, a->handle, a->point);
    if (!o1) return std::unexpected(o1.error());
    auto o2 = tan_obj(session, b->handle, b->point);
    if (!o2) return std::unexpected(o2.error());
    auto c = curves::ttr(*o1, a->point, *o2, b->point, *r);
    if (!c) return std::unexpected(message(msg::kNoCircle));
    return add_tangent_circle(session, *c, true, a->handle);
}

// {h1, p1, h2, p2, h3, p3} -> {"handle"}; CIRCLERAD stays as it was.
std::expected<kit::Answer, EngineError> run_circle_ttt(Session& session, const kit::Params& params) {
    Pick picks[3];
    constexpr std::string_view kKeys[3][2] = {{"h1", "p1"}, {"h2", "p2"}, {"h3", "p3"}};
    for (int i = 0; i < 3; ++i) {
        auto p = pick_param(params, kKeys[i][0], kKeys[i][1]);
        if (!p) return std::unexpected(p.error());
        picks[i] = *p;
    }
    std::vector<TanObj> objs;
    for (const Pick& p : picks) {
        auto o = tan_obj(session, p.handle, p.point);
        if (!o) return std::unexpected(o.error());
        objs.push_back(*o);
    }
    auto c = curves::ttt(objs[0], picks[0].point, objs[1], picks[1].point, objs[2], picks[2].point);
    if (!c) return std::unexpected(message(msg::kNoCircle));
    return add_tangent_circle(session, *c, false, picks[0].handle);
}

}  // namespace

const kit::Register circle_tangent_commands{
    kit::Command("circle.ttr", "Tan, Tan, Radius", draw::kRowDefaults)
        .menu({"Draw", "Circle", "Tan, Tan, Radius"})
        .params("{h1, p1, h2, p2, radius} (lines, circles, arcs, polyline segments; nearest solution to the picks)")
        .schema(kCircleTtrParams)
        .machine(&circle_ttr_machine)
        .run(&run_circle_ttr),
    kit::Command("circle.ttt", "Tan, Tan, Tan", draw::kRowDefaults)
        .menu({"Draw", "Circle", "Tan, Tan, Tan"})
        .params("{h1, p1, h2, p2, h3, p3}")
        .schema(kCircleTttParams)
        .machine(&circle_ttt_machine)
        .run(&run_circle_ttt),
};

Prompt TanCircleM::prompt(const Session& session) const {
    const std::size_t n = picks_.size();
    if (with_radius_ && n >= 2) {
        Prompt p("Specify radius of circle", Accept{.point = true, .number = true, .enter = true});
        p.style = PromptStyle::Or;
        p.base = picks_.back().second;
        if (const double r0 = draw::last_radius(session); r0 > 0) p.default_answer = fmt::format("{:.4f}", r0);
        return p;
    }
    constexpr std::string_view kTtr[] = {"Specify point on object for first tangent of circle",
                                         "Specify point on object for second tangent of circle"};
    constexpr std::string_view kTtt[] = {"Specify first point on circle: _tan to",
                                         "Specify second point on circle: _tan to",
                                         "Specify third point on circle: _tan to"};
    Prompt p(std::string(with_radius_ ? kTtr[std::min<std::size_t>(n, 1)] : kTtt[std::min<std::size_t>(n, 2)]),
             Accept{.point = true, .enter = true});
    p.style = PromptStyle::Or;
    return p;
}

StepResult TanCircleM::pick(Session& session, Vec2 p) {
    auto h = curves::pick_at(session, p);
    if (!h) return std::unexpected(message(kit::msg::kInvalidSelection));
    auto obj = tan_obj(session, *h, p);
    if (!obj) return std::unexpected(obj.error());
    picks_.emplace_back(*obj, p);
    if (with_radius_ || picks_.size() < 3) return Step::Continue;
    auto c = curves::ttt(picks_[0].first, picks_[0].second, picks_[1].first, picks_[1].second, picks_[2].first,
                         picks_[2].second);
    if (!c) {
        // No solution: start again from the first object.
        picks_.clear();
        return std::unexpected(message(msg::kNoCircle));
    }
    auto added = add_tangent_circle(session, *c, false);
    if (!added) return std::unexpected(added.error());
    return Step::Done;
}

StepResult TanCircleM::radius(Session& session, const Input& in) {
    std::optional<double> r;
    if (in.is(Input::Kind::Point)) {
        r = picks_[1].second.dist(in.where());
    } else if (in.is(Input::Kind::Text)) {
        auto d = units::parse_distance(in.str());
        if (!d) return std::unexpected(message(msg::kDistanceOrSecondPoint));
        r = *d;
    } else if (in.is(Input::Kind::Enter)) {
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        r = draw::last_radius(session);
    } else {
        return Step::Continue;
    }
    if (!r || !(*r > 0) || !std::isfinite(*r)) return std::unexpected(message(msg::kPositiveNonzero));
    auto c = curves::ttr(picks_[0].first, picks_[0].second, picks_[1].first, picks_[1].second, *r);
    if (!c) {
        session.echo(std::string(msg::kNoCircle));
        return Step::Done;
    }
    auto added = add_tangent_circle(session, *c, true);
    if (!added) return std::unexpected(added.error());
    return Step::Done;
}

StepResult TanCircleM::input(Session& session, const Input& in) {
    if (with_radius_ && picks_.size() >= 2) return radius(session, in);
    if (in.is(Input::Kind::Point)) return pick(session, in.where());
    if (in.is(Input::Kind::Enter)) return Step::Cancel;
    return std::unexpected(message(msg::kSelectObject));
}

MachineResult circle_ttr_machine(Session&) { return std::make_unique<TanCircleM>(true); }
MachineResult circle_ttt_machine(Session&) { return std::make_unique<TanCircleM>(false); }

}  // namespace brivok_engine::cmd::draw2

// BREAK and BREAKATPOINT: the part of a line, arc, circle or open 2D polyline between two points
// is removed, leaving at most two pieces.
#include <algorithm>
#include <cmath>
#include <memory>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/trim.hpp"
#include "engine/interactive.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::kTau;
using brivok_geom::norm_angle;
using Type = ent::EntityKind::Type;
using Pieces = std::vector<ent::EntityKind>;

std::expected<Pieces, EngineError> refuse_break(std::string_view text) { return std::unexpected(kit::message(text)); }

Pieces break_line(const ent::Line& line, Vec2 p1, Vec2 p2) {
    const Vec2 a = line.a.xy();
    const Vec2 b = line.b.xy();
    const Vec2 d = b - a;
    const double dd = d.dot(d);
    auto at = [&](Vec2 p) { return dd <= 1e-18 ? 0.0 : std::clamp((p - a).dot(d) / dd, 0.0, 1.0); };
    const double lo = std::min(at(p1), at(p2));
    const double hi = std::max(at(p1), at(p2));
    Pieces out;
    if (lo > 1e-12) out.push_back(ent::Line{a.to3(), (a + d * lo).to3()});
    if (hi < 0.999999999999) out.push_back(ent::Line{(a + d * hi).to3(), b.to3()});
    return out;
}

Pieces break_arc(const ent::Arc& arc, Vec2 p1, Vec2 p2) {
    const Vec2 c = arc.center.xy();
    const double s = norm_angle(arc.start);
    const double stored = norm_angle(norm_angle(arc.end) - s);
    const double sweep = stored <= 1e-9 ? kTau : stored;
    // A direction outside the arc counts as the end it lies nearer, the end on a tie, as a point
    // beyond a line's end counts as that end.
    auto at = [&](Vec2 p) {
        const double turn = turn_from_start(c, s, p);
        if (turn <= sweep) return turn;
        return kTau - turn < turn - sweep ? 0.0 : sweep;
    };
    const double lo = std::min(at(p1), at(p2));
    const double hi = std::max(at(p1), at(p2));
    const double r = std::fabs(arc.radius);
    Pieces out;
    // No piece of 1e-9 or less: an arc that short counts as a whole turn.
    if (lo > internal::kZero) out.push_back(ent::Arc{c.to3(), r, s, norm_angle(s + lo)});
    if (hi < sweep - internal::kZero) out.push_back(ent::Arc{c.to3(), r, norm_angle(s + hi), norm_angle(arc.end)});
    return out;
}

ent::LwPolyline open_polyline(std::vector<PolyVertex> vertices) {
    ent::LwPolyline p;
    p.vertices = std::move(vertices);
    return p;
}

// The position along the pieces of the point on them nearest p (the earlier piece on a tie).
double position_of(std::span<const Segment> pieces, Vec2 p) {
    double best = INFINITY;
    double position = 0.0;
    double before = 0.0;
    for (const Segment& s : pieces) {
        const Vec2 q = s.closest(p);
        const double d = q.dist(p);
        if (d < best) {
            best = d;
            position = before + param_on(s, q) * s.len();
        }
        before += s.len();
    }
    return position;
}

Pieces break_polyline(const ent::LwPolyline& poly, Vec2 p1, Vec2 p2) {
    const WidePieces wide = wide_pieces(poly);
    const std::vector<Segment>& pieces = wide.pieces;
    double total = 0.0;
    for (const Segment& s : pieces) total += s.len();
    const double a = position_of(pieces, p1);
    const double b = position_of(pieces, p2);
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    Pieces out;
    if (lo > 1e-12) out.push_back(open_polyline(sub_polyline(pieces, 0.0, lo, wide.widths, wide.held)));
    if (total - 1e-12 > hi) out.push_back(open_polyline(sub_polyline(pieces, hi, total, wide.widths, wide.held)));
    return out;
}

std::expected<Pieces, EngineError> pieces_of(const ent::EntityKind& kind, Vec2 p1, Vec2 p2) {
    switch (kind.type()) {
        case Type::Line: return break_line(*kind.get_if<Type::Line>(), p1, p2);
        case Type::Arc: return break_arc(*kind.get_if<Type::Arc>(), p1, p2);
        case Type::Circle: {
            const auto& c = *kind.get_if<Type::Circle>();
            const Vec2 centre = c.center.xy();
            const double from = norm_angle(centre.angle_to(p1));
            const double to = norm_angle(centre.angle_to(p2));
            // Two points in one direction from the centre cut nothing out: the arc left would be
            // the whole turn, as for one point. Their directions may come out a rounding apart
            // either way round.
            const double gap = norm_angle(from - to);
            if (p1.dist(p2) <= 1e-12 || gap <= 1e-9 || kTau - gap <= 1e-9) return refuse_break(msg::kFullArc);
            // The part running counter-clockwise from p1 to p2 goes.
            return Pieces{ent::Arc{centre.to3(), std::fabs(c.radius), to, from}};
        }
        case Type::LwPolyline: {
            const auto& p = *kind.get_if<Type::LwPolyline>();
            if (p.closed) return refuse_break(msg::kCannotBreak);
            return break_polyline(p, p1, p2);
        }
        default: return refuse_break(msg::kCannotBreak);
    }
}

}  // namespace

std::expected<std::vector<Handle>, EngineError> break_entity(Session& session, Handle handle, Vec2 p1, Vec2 p2) {
    auto access = internal::DrawingAccess::of(session);
    if (!access) return std::unexpected(access.error());
    const brivok_doc::Drawing& drawing = access->read();
    const auto e = drawing.entity(handle);
    if (!e) return std::unexpected(kit::message(brivok_engine::msg::kNoSuchObject));
    // A locked object stays as it is, as for every other edit of one picked object.
    internal::LockTest locks;
    if (locks.locked(drawing, e->common.layer)) return std::unexpected(kit::message(kit::msg::kLockedLayer));
    auto pieces = pieces_of(e->kind, p1, p2);
    if (!pieces) return std::unexpected(pieces.error());
    // The pieces stay in the space of the object they come from.
    const brivok_doc::Space space = *drawing.space_of(handle);
    auto made = replace_by_pieces(access->write(), space, *e, std::move(*pieces));
    if (!made) return std::unexpected(EngineError::from(made.error()));
    return *made;
}

namespace {

constexpr kit::Param kBreakParams[] = {kit::handles(), kit::point("p1").required(), kit::point("p2").required()};
constexpr kit::Param kBreakAtParams[] = {kit::handles(), kit::point("at").required()};

std::expected<kit::Answer, EngineError> break_answer(Session& session, Handle handle, Vec2 p1, Vec2 p2) {
    auto made = break_entity(session, handle, p1, p2);
    if (!made) return std::unexpected(made.error());
    return kit::Answer::added(*made);
}

std::expected<Handle, EngineError> break_target(const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    if (targets->empty()) return std::unexpected(p.bad(msg::kHandleRequired));
    return targets->front();
}

// {handle, p1, p2} -> {"handles": [...]}: the pieces left, in order. Without p2 the object
// breaks at p1.
std::expected<kit::Answer, EngineError> run_break(Session& session, const kit::Params& p) {
    auto handle = break_target(p);
    if (!handle) return std::unexpected(handle.error());
    auto p1 = p.point("p1");
    if (!p1) return std::unexpected(p1.error());
    Vec2 p2 = *p1;
    if (p.has("p2")) {
        auto second = p.point("p2");
        if (!second) return std::unexpected(second.error());
        p2 = *second;
    }
    return break_answer(session, *handle, *p1, p2);
}

// {handle, at} -> {"handles": [...]}.
std::expected<kit::Answer, EngineError> run_breakatpoint(Session& session, const kit::Params& p) {
    auto handle = break_target(p);
    if (!handle) return std::unexpected(handle.error());
    auto at = p.point("at");
    if (!at) return std::unexpected(at.error());
    return break_answer(session, *handle, *at, *at);
}

}  // namespace

namespace {

// Pick the object (the pick is the first break point), optionally give another first point,
// then the second point.
class BreakM final : public Interactive {
public:
    std::string name() const override { return "BREAK"; }

    Prompt prompt(const Session&) const override {
        const Accept accept{.point = true, .enter = true};
        if (!object_) return Prompt(std::string(msg::kSelectObject), accept);
        if (ask_first_) return Prompt(std::string(msg::kSpecifyFirstBreak), accept);
        return Prompt(std::string(msg::kSpecifySecondBreak), accept).kw({std::string(msg::kFirstPoint)});
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        const bool point = in.is(Input::Kind::Point) || in.is(Input::Kind::Pick);
        if (!object_) {
            if (!point) return Step::Continue;
            if (auto h = curves::pick_at(session, in.where())) {
                object_ = *h;
                first_ = in.where();
                session.mirror_selection({*h});
            } else {
                session.echo(std::string(kit::msg::kInvalidSelection));
            }
            return Step::Continue;
        }
        if (in.is_keyword(msg::kFirstPoint)) {
            ask_first_ = true;
            return Step::Continue;
        }
        if (!point) return Step::Continue;
        if (ask_first_) {
            first_ = in.where();
            ask_first_ = false;
            return Step::Continue;
        }
        auto made = break_entity(session, *object_, first_, in.where());
        if (!made) return std::unexpected(made.error());
        session.set_selection({});
        return Step::Done;
    }

private:
    std::optional<Handle> object_;
    Vec2 first_;
    bool ask_first_ = false;
};

MachineResult break_machine(Session&) { return std::make_unique<BreakM>(); }

}  // namespace

const kit::Register break_commands{
    kit::Command("break", "Break", kRowDefaults)
        .menu({"Modify", "Break"})
        .aliases({"br"})
        .params("{handle, p1, p2}")
        .schema(kBreakParams)
        .machine(&break_machine)
        .run(&run_break),
    kit::Command("breakatpoint", "Break At Point", kRowDefaults)
        .menu({"Modify", "Break At Point"})
        .params("{handle, at}")
        .schema(kBreakAtParams)
        .run(&run_breakatpoint),
};

}  // namespace brivok_engine::cmd::modify

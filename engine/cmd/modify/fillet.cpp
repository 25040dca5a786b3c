// FILLET: the corner operation shared with CHAMFER, the corner between two lines, and the JSON
// form of the command.
#include "engine/cmd/modify/fillet.hpp"

#include <algorithm>
#include <cmath>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/assoc/copies.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/handle_key.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/plane.hpp"
#include "engine/cmd/kit/transform.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "geom/intersect.hpp"

namespace brivok_engine::cmd::modify {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::norm_angle;
using brivok_geom::kPi;
using Type = ent::EntityKind::Type;

using internal::kTiny;
using internal::kZero;

// The end of the line on the pick's side of the corner x (the start on a tie).
Vec2 kept_end(Vec2 s, Vec2 e, Vec2 pick, Vec2 x) {
    const Vec2 d = pick - x;
    return d.dot(s - x) < d.dot(e - x) ? e : s;
}

Vec2 unit_or_zero(Vec2 v) {
    const double l = v.len();
    return l <= kZero ? Vec2{} : v / l;
}

// The two lines' corner: their crossing, the kept ends and the unit legs toward them.
struct LineCorner {
    Vec2 x;
    Vec2 k1, k2;
    Vec2 u1, u2;
};

std::expected<LineCorner, EngineError> line_corner(const ent::Line& l1, Vec2 p1, const ent::Line& l2, Vec2 p2) {
    auto hit = brivok_geom::intersect::line_line_infinite(l1.a.xy(), l1.b.xy(), l2.a.xy(), l2.b.xy());
    if (!hit) return std::unexpected(modify2::other(msg::kLinesParallel));
    LineCorner c;
    c.x = hit->point;
    c.k1 = kept_end(l1.a.xy(), l1.b.xy(), p1, c.x);
    c.k2 = kept_end(l2.a.xy(), l2.b.xy(), p2, c.x);
    c.u1 = unit_or_zero(c.k1 - c.x);
    c.u2 = unit_or_zero(c.k2 - c.x);
    return c;
}

// Rewrites a line as running from its kept end to the cut point, unless it already does (so that
// a corner already made changes nothing and records no step).
std::expected<void, EngineError> rewrite_line(Session& session, Handle h, const ent::Entity& now, Vec2 from, Vec2 to) {
    const ent::EntityKind line = curves::on_plane_of(now.kind, ent::Line{from.to3(), to.to3()});
    if (now.kind == line) return {};
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    auto r = (*d)->modify_entity(h, [&](ent::Entity& x) { x.kind = line; });
    if (!r) return std::unexpected(EngineError::from(r.error()));
    // Kept at its end, the line now starts there: what was on its start or end stays on that point.
    const auto* was = now.kind.get_if<Type::Line>();
    if (was != nullptr && from == was->b.xy() && !(from == was->a.xy())) {
        const Handle turned[] = {h};
        kit::swap_turned_ends(**d, turned);
    }
    return {};
}

// The corner between two lines: cut points on each line, the lines rewritten from their kept
// ends to them (when trimming), and the fillet arc or chamfer line added to the first line's
// space.
std::expected<std::optional<Handle>, EngineError> fillet_lines(Session& session, Handle h1, const ent::Entity& e1,
                                                               Vec2 p1, Handle h2, const ent::Entity& e2, Vec2 p2,
                                                               double r, std::optional<std::pair<double, double>> cut,
                                                               bool trim) {
    auto corner = line_corner(*e1.kind.get_if<Type::Line>(), p1, *e2.kind.get_if<Type::Line>(), p2);
    if (!corner) return std::unexpected(corner.error());
    const LineCorner& c = *corner;
    const double room1 = c.k1.dist(c.x);
    const double room2 = c.k2.dist(c.x);
    Vec2 t1 = c.x;
    Vec2 t2 = c.x;
    std::optional<ent::EntityKind> piece;
    if (cut) {
        // A cut past a kept end would turn the line around beyond it.
        if (cut->first > room1 + kZero || cut->second > room2 + kZero) {
            return std::unexpected(modify2::other(msg::kChamferTooLarge));
        }
        t1 = c.x + cut->first * c.u1;
        t2 = c.x + cut->second * c.u2;
        if (t1.dist(t2) > kTiny) piece = ent::Line{t1.to3(), t2.to3()};
    } else if (r > kTiny) {
        const double theta = std::acos(std::clamp(c.u1.dot(c.u2), -1.0, 1.0));
        const double s = std::sin(theta / 2.0);
        if (std::fabs(s) < kTiny) return std::unexpected(modify2::other(msg::kLinesParallel));
        const double t = fillet_setback(c.u1, c.u2, r);
        // A tangent point past a kept end would turn the line around beyond it.
        if (!std::isfinite(t) || t > room1 + kZero || t > room2 + kZero) {
            return std::unexpected(modify2::other(msg::kRadiusTooLarge));
        }
        t1 = c.x + t * c.u1;
        t2 = c.x + t * c.u2;
        const Vec2 centre = c.x + (r / s) * unit_or_zero(c.u1 + c.u2);
        const double a1 = norm_angle((t1 - centre).angle());
        const double a2 = norm_angle((t2 - centre).angle());
        const double sweep = norm_angle(a2 - a1);
        const bool forward = sweep > kZero && sweep <= kPi;
        piece = ent::Arc{centre.to3(), r, forward ? a1 : a2, forward ? a2 : a1};
    }

    auto read = session.doc();
    if (!read) return std::unexpected(read.error());
    const brivok_doc::Space space = (*read)->space_of(h1).value_or(session.space());
    read->reset();
    if (trim) {
        if (auto w = rewrite_line(session, h1, e1, c.k1, t1); !w) return std::unexpected(w.error());
        if (auto w = rewrite_line(session, h2, e2, c.k2, t2); !w) return std::unexpected(w.error());
    }
    if (!piece) return std::optional<Handle>{};
    auto h = modify2::push_entity(session, space, e1.common, curves::on_plane_of(e1.kind, std::move(*piece)));
    if (!h) return std::unexpected(h.error());
    return std::optional<Handle>{*h};
}

}  // namespace

double fillet_setback(Vec2 u, Vec2 w, double r) {
    // cot(theta / 2) is (1 + cos) / sin and sin / (1 - cos): each taken where it does not cancel.
    const double cos = std::clamp(u.dot(w), -1.0, 1.0);
    const double sin = std::fabs(u.cross(w));
    return cos >= 0.0 ? r * (1.0 + cos) / sin : r * sin / (1.0 - cos);
}

std::expected<std::optional<Handle>, EngineError> fillet_corner(Session& session, Handle h1, Vec2 p1, Handle h2,
                                                                Vec2 p2, double radius,
                                                                const std::optional<ChamferCut>& chamfer, bool trim) {
    auto poly = modify2::fillet_pline::fillet_pline(session, h1, p1, h2, p2, radius, chamfer, trim);
    if (!poly) return std::unexpected(poly.error());
    using Kind = modify2::fillet_pline::Outcome::Kind;
    if (poly->kind == Kind::Made) return std::optional<Handle>{poly->handle};
    if (poly->kind == Kind::Nothing) return std::optional<Handle>{};

    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    const DrawingPtr before = (*state)->current;
    const auto e1 = before->entity(h1);
    const auto e2 = before->entity(h2);
    if (!e1 || !e2) return std::unexpected(modify2::other("no such object"));
    // Objects of two spaces share no corner: each would be cut to a corner it cannot meet there.
    if (trim && before->space_of(h1) != before->space_of(h2)) {
        return std::unexpected(modify2::other(msg::kObjectsOtherSpaces));
    }

    std::optional<std::pair<double, double>> cut;
    if (chamfer) {
        const auto* l1 = e1->kind.get_if<Type::Line>();
        const auto* l2 = e2->kind.get_if<Type::Line>();
        if (l1 == nullptr || l2 == nullptr) return std::unexpected(modify2::other(msg::kChamferLinesOnly));
        auto c = line_corner(*l1, p1, *l2, p2);
        if (!c) return std::unexpected(c.error());
        auto d = chamfer->distances(c->u1, c->u2);
        if (!d) return std::unexpected(d.error());
        cut = *d;
    }
    if (curves::is_locked(session, h1) || curves::is_locked(session, h2)) {
        return std::unexpected(modify2::other(kit::msg::kLockedLayer));
    }

    std::expected<std::optional<Handle>, EngineError> made;
    if (e1->kind.type() == Type::Line && e2->kind.type() == Type::Line) {
        made = fillet_lines(session, h1, *e1, p1, h2, *e2, p2, radius, cut, trim);
    } else if (chamfer) {
        return std::unexpected(modify2::other(msg::kChamferLinesOnly));
    } else {
        made = modify2::fillet_curves(session, h1, p1, h2, p2, radius);
    }
    if (!made) return made;
    if (trim) {
        // The piece closes the gap the trimmed objects leave in a hatch's boundary.
        if (*made) {
            auto d = session.doc_mut();
            if (!d) return std::unexpected(d.error());
            assoc::bridge_ties(**d, h1, h2, **made);
        }
        return made;
    }

    // Trimming off: the objects get their geometry back and only the new piece stays.
    auto s = session.state();
    if (!s) return std::unexpected(s.error());
    if (!*made) {
        (*s)->current = before;
        return made;
    }
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    for (const auto& [h, e] : {std::pair{h1, &e1}, std::pair{h2, &e2}}) {
        auto r = (*d)->modify_entity(h, [&](ent::Entity& x) { x.kind = (*e)->kind; });
        if (!r) return std::unexpected(EngineError::from(r.error()));
    }
    return made;
}

namespace {

constexpr kit::Param kFilletParams[] = {
    kit::value("h1"),
    kit::point("p1"),
    kit::value("h2"),
    kit::point("p2"),
    kit::number("radius").zero_or_positive(),
    kit::boolean("trim"),
    kit::value("handle"),
    kit::boolean("polyline"),
};

// {h1, p1, h2, p2, radius?, trim?} -> {"arc": h or null}; {handle, polyline: true, radius?} ->
// {"filleted": n}. A radius must not be below zero, as the typed prompts refuse it.
std::expected<kit::Answer, EngineError> run_fillet(Session& session, const kit::Params& p) {
    auto given = p.opt_number("radius");
    if (!given) return std::unexpected(given.error());
    auto radius = [&](const Session& s) {
        if (*given) return **given;
        auto d = s.doc();
        return d ? (*d)->header.f64("FILLETRAD", 0.0) : 0.0;
    };
    auto poly = p.opt_boolean("polyline");
    if (!poly) return std::unexpected(poly.error());
    if (poly->value_or(false)) {
        auto h = kit::opt_handle_at(p, "handle", msg::kPolylineRequired);
        if (!h) return std::unexpected(h.error());
        if (!*h) {
            h = kit::opt_handle_at(p, "h1", msg::kPolylineRequired);
            if (!h) return std::unexpected(h.error());
        }
        if (!*h) return std::unexpected(p.bad(msg::kPolylineRequired));
        if (!session.has_document()) return std::unexpected(EngineError::no_document());
        auto n = modify2::fillet_polyline(session, **h, radius(session));
        if (!n) return std::unexpected(n.error());
        kit::Answer a = kit::Answer::object();
        a.set("filleted", *n);
        return a;
    }
    const auto h1 = kit::opt_handle_at(p, "h1", msg::kH1Required);
    if (!h1) return std::unexpected(h1.error());
    if (!*h1) return std::unexpected(p.bad(msg::kH1Required));
    const auto h2 = kit::opt_handle_at(p, "h2", msg::kH2Required);
    if (!h2) return std::unexpected(h2.error());
    if (!*h2) return std::unexpected(p.bad(msg::kH2Required));
    if (!session.has_document()) return std::unexpected(EngineError::no_document());
    const auto p1 = p.opt_point("p1");
    if (!p1) return std::unexpected(p1.error());
    const auto p2 = p.opt_point("p2");
    if (!p2) return std::unexpected(p2.error());
    const auto trim = p.opt_boolean("trim");
    if (!trim) return std::unexpected(trim.error());
    auto made = fillet_corner(session, **h1, p1->value_or(Vec2{}), **h2, p2->value_or(Vec2{}), radius(session),
                              std::nullopt, trim->value_or(true));
    if (!made) return std::unexpected(made.error());
    kit::Answer a = kit::Answer::object();
    if (*made) {
        a.set("arc", **made);
    } else {
        a.set_null("arc");
    }
    return a;
}

}  // namespace

const kit::Register fillet_commands{
    kit::Command("fillet", "Fillet", kRowDefaults)
        .menu({"Modify", "Fillet"})
        .aliases({"f"})
        .params("{h1, p1, h2, p2, radius?, trim?: bool} (lines, arcs, circles) | {handle, polyline: true, radius?}")
        .schema(kFilletParams)
        .machine(&fillet_machine)
        .run(&run_fillet),
};

}  // namespace brivok_engine::cmd::modify

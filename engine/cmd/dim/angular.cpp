// DIMANGULAR: an angle by a vertex and two points, by two lines, by an arc, or at the command
// line also by a circle. Every form makes a three-point angular dimension.
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/assoc/index.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/msg.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::annotate {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
using DTag = ent::DimKind::Tag;
using Tag = ent::AssocSnap::Tag;


using Piece = std::pair<Vec2, Vec2>;
// An angle: the vertex, a point on the first side, a point on the second side.
struct Triple {
    Vec2 vertex, first, second;
};

ent::EntityKind angular(const Session& session, const Triple& t, Vec2 at) {
    return dim(session, ent::DimKind::of(DTag::Angular3P), at, t.first, t.second, t.vertex, {}, {});
}

// The crossing of the infinite lines through two pieces, none when they are parallel.
std::optional<Vec2> vertex_of(const Piece& a, const Piece& b) {
    const Vec2 da = a.second - a.first, db = b.second - b.first;
    const double c = da.cross(db);
    if (std::fabs(c) < std::max(da.len() * db.len(), 1e-300) * 1e-14) return std::nullopt;
    const double t = (b.first - a.first).cross(db) / c;
    return a.first + da * t;
}

// The end farther from the vertex (the end point when both are as far), and whether it is the start.
std::pair<Vec2, bool> far_end(const Piece& p, Vec2 x) {
    if (p.first.dist(x) > p.second.dist(x)) return {p.first, true};
    return {p.second, false};
}

// On a line through the vertex the end on the side of the location; on a line ending short of it
// its far end. Answers the end and whether it is the line's start.
std::pair<Vec2, bool> chosen_end(const Piece& p, Vec2 x, Vec2 at) {
    const auto [far, far_is_start] = far_end(p, x);
    const Vec2 near = far_is_start ? p.second : p.first;
    const Vec2 u = (at - x).normalized(), n = (near - x).normalized(), f = (far - x).normalized();
    if (u.dot(n) > u.dot(f) && near.dist(x) > 1e-9) return {near, !far_is_start};
    return {far, far_is_start};
}

// A side of a two-line angle: a point on it and, when that point is an end of its line, whether
// it is the line's start.
struct AngleSide {
    Vec2 p;
    std::optional<bool> start;
};

// Two lines make four angles, none over a half turn. The sides chosen give one of them; a location
// outside it lies in another, whose sides run on through the vertex: there a side takes its line's
// other end when that lies beyond the vertex, else a point as far beyond it as the near end lies
// short of it (just past the vertex for a line ending there), which is no end, so the extension
// line runs from the vertex as it would from the line.
std::pair<AngleSide, AngleSide> facing_sides(const Piece& a, const Piece& b, Vec2 x, AngleSide sa, AngleSide sb,
                                             Vec2 at) {
    const Vec2 ra = sa.p - x, rb = sb.p - x, r = at - x;
    const double det = ra.cross(rb);
    if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return {sa, sb};
    const auto beyond = [&](const Piece& line, const AngleSide& side) {
        const Vec2 d = side.p - x;
        const Vec2 other = side.start.value_or(false) ? line.second : line.first;
        const double gap = other.dist(x);
        if (side.start && (other - x).dot(d) < 0.0 && gap > 1e-9) return AngleSide{other, !*side.start};
        const double reach = gap > 1e-9 && gap < d.len() ? gap : 1e-3 * d.len();
        return AngleSide{x - d.normalized() * reach, std::nullopt};
    };
    // The location's reach along each side, in drawing units.
    if (r.cross(rb) / det * ra.len() < -1e-9) sa = beyond(a, sa);
    if (ra.cross(r) / det * rb.len() < -1e-9) sb = beyond(b, sb);
    return {sa, sb};
}

std::optional<Piece> line_piece(const brivok_doc::Drawing& d, Handle h) {
    const auto e = d.entity(h);
    const auto* l = e ? e->kind.get_if<Type::Line>() : nullptr;
    if (l == nullptr) return std::nullopt;
    return Piece{l->a.xy(), l->b.xy()};
}

}  // namespace

std::optional<ent::EntityKind> angular_from_lines(const Session& session, Handle first, Handle second, Vec2 at) {
    auto doc = session.doc();
    if (!doc) return std::nullopt;
    const auto a = line_piece(**doc, first), b = line_piece(**doc, second);
    if (!a || !b) return std::nullopt;
    const auto x = vertex_of(*a, *b);
    if (!x) return std::nullopt;
    const auto [end_a, a_start] = chosen_end(*a, *x, at);
    const auto [end_b, b_start] = chosen_end(*b, *x, at);
    const auto [sa, sb] = facing_sides(*a, *b, *x, AngleSide{end_a, a_start}, AngleSide{end_b, b_start}, at);
    ent::EntityKind k = angular(session, Triple{*x, sa.p, sb.p}, at);
    if (assoc_enabled(session)) {
        // A side run on past the vertex follows no end of its line, and its point, held where it
        // was made, would turn about a vertex that moved: the vertex then stays too.
        auto& assoc = k.get_if<Type::Dimension>()->assoc;
        if (sa.start) assoc.push_back({"p13", first, ent::AssocSnap::of(*sa.start ? Tag::Start : Tag::End)});
        if (sb.start) assoc.push_back({"p14", second, ent::AssocSnap::of(*sb.start ? Tag::Start : Tag::End)});
        if (sa.start && sb.start) assoc.push_back({"p15", first, ent::AssocSnap::intersection(second)});
    }
    return k;
}

namespace {

class AngularM final : public Interactive {
public:
    std::string name() const override { return "DIMANGULAR"; }

    Prompt prompt(const Session&) const override {
        if (auto p = text_.prompt()) return *p;
        const Accept point{.point = true, .enter = true};
        auto plain = [&](std::string_view text) { return Prompt(std::string(text), point); };
        if (asking_quadrant_) return plain(msg::kQuadrant);
        if (geometry()) return plain(msg::kArcLineLocation).kw({"Mtext", "Text", "Angle", "Quadrant"});
        if (three_point_) {
            constexpr std::string_view kTexts[] = {msg::kAngleVertex, msg::kFirstAngleEnd, msg::kSecondAngleEnd};
            return plain(kTexts[std::min<std::size_t>(points_.size(), 2)]);
        }
        if (!first_) return plain(msg::kSelectArcCircleLine).with_default(std::string(msg::kSpecifyVertexDefault));
        return plain(msg::kSelectSecondLine);
    }

    StepResult input(Session& session, const Input& in) override {
        if (text_.answer(session, in)) return Step::Continue;
        if (asking_quadrant_) {
            if (in.is(Input::Kind::Point)) quadrant_ = in.where();
            asking_quadrant_ = false;
            return Step::Continue;
        }
        if (auto t = geometry()) {
            if (in.is(Input::Kind::Point)) return place(session, *t, in.where());
            if (in.is(Input::Kind::Keyword)) {
                if (in.str() == "Quadrant") {
                    asking_quadrant_ = true;
                } else {
                    text_.keyword(in.str());
                }
                return Step::Continue;
            }
            return in.is(Input::Kind::Enter) ? Step::Cancel : Step::Continue;
        }
        if (three_point_) {
            if (in.is(Input::Kind::Point)) {
                // An end on the vertex gives the angle no side, which the JSON face refuses.
                if (!points_.empty() && in.where().dist(points_[0]) <= 1e-12 * (1.0 + points_[0].len())) {
                    session.echo(std::string(msg::kEndAtVertex));
                    return Step::Continue;
                }
                points_.push_back(in.where());
            }
            return in.is(Input::Kind::Enter) ? Step::Cancel : Step::Continue;
        }
        if (in.is(Input::Kind::Enter)) {
            if (first_) return Step::Cancel;
            three_point_ = true;
            return Step::Continue;
        }
        if (in.is(Input::Kind::Point)) pick(session, in.where());
        return Step::Continue;
    }

    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (auto t = geometry()) {
            const Vec2 at = located(*t, cursor);
            ent::EntityKind k = angular(session, facing(*t, at), at);
            text_.apply(k);
            out.push_back(std::move(k));
        }
    }

private:
    std::optional<Triple> geometry() const {
        if (arc_) return arc_;
        if (points_.size() >= 3) return Triple{points_[0], points_[1], points_[2]};
        if (first_ && second_) {
            if (auto x = vertex_of(*first_, *second_)) {
                return Triple{*x, far_end(*first_, *x).first, far_end(*second_, *x).first};
            }
        }
        return std::nullopt;
    }

    // Between two lines, the angle of the four they make that holds the location.
    Triple facing(const Triple& t, Vec2 at) const {
        if (arc_ || points_.size() >= 3 || !first_ || !second_) return t;
        const AngleSide a{t.first, far_end(*first_, t.vertex).second};
        const AngleSide b{t.second, far_end(*second_, t.vertex).second};
        const auto [sa, sb] = facing_sides(*first_, *second_, t.vertex, a, b, at);
        return Triple{t.vertex, sa.p, sb.p};
    }

    // The location moved onto the ray towards the quadrant point, at its own distance.
    Vec2 located(const Triple& t, Vec2 at) const {
        if (!quadrant_) return at;
        const double qd = quadrant_->dist(t.vertex), ld = at.dist(t.vertex);
        if (qd <= 1e-12 || ld <= 1e-12) return at;
        return t.vertex + (*quadrant_ - t.vertex).normalized() * ld;
    }

    void pick(Session& session, Vec2 p) {
        auto h = pick_at(session, p);
        if (!h) {
            session.echo(std::string(kit::msg::kInvalidSelection));
            return;
        }
        auto doc = session.doc();
        const auto e = doc ? (*doc)->entity(*h) : nullptr;
        if (e && !first_) {
            if (const auto* c = e->kind.get_if<Type::Circle>()) {
                three_point_ = true;
                points_ = {c->center.xy(), brivok_geom::Circle{c->center.xy(), c->radius}.closest(p)};
                return;
            }
        }
        const auto piece = segment_at(session, *h, p);
        if (piece && piece->is_line()) {
            lines_.push_back(*h);
            const Piece l{piece->start(), piece->end()};
            if (!first_) {
                first_ = l;
            } else {
                second_ = l;
            }
            return;
        }
        if (piece && piece->is_arc() && !first_) {
            const auto& a = piece->as_arc()->arc;
            arc_ = Triple{a.center, a.start_point(), a.end_point()};
            return;
        }
        session.echo(std::string(msg::kSelectFitting));
    }

    StepResult place(Session& session, const Triple& t, Vec2 at) {
        const Vec2 l = located(t, at);
        std::optional<ent::EntityKind> k;
        if (lines_.size() == 2 && !arc_) k = angular_from_lines(session, lines_[0], lines_[1], l);
        if (!k) k = angular(session, facing(t, l), l);
        text_.apply(*k);
        return finish(session, std::move(*k));
    }

    std::optional<Piece> first_, second_;
    std::optional<Triple> arc_;
    std::optional<Vec2> quadrant_;
    std::vector<Handle> lines_;
    std::vector<Vec2> points_;
    DimText text_;
    bool three_point_ = false;
    bool asking_quadrant_ = false;
};

// `lines` is read as the handle lists of the curve helpers read it: unreadable entries are
// passed over, and what is left must name two lines.
constexpr kit::Param kAngularParams[] = {
    kit::point("vertex"),
    kit::point("p1"),
    kit::point("p2"),
    kit::point("at").required(),
    kit::value("lines"),
    kit::object_handle("arc"),
};

std::expected<kit::Answer, EngineError> run_dimangular(Session& session, const kit::Params& p) {
    auto lines = p.opt_value("lines");
    if (!lines) return std::unexpected(lines.error());
    if (*lines != nullptr) {
        const auto handles = curves::handle_list(**lines);
        if (handles.size() < 2) return std::unexpected(p.bad(msg::kLinesNeedTwo));
        auto at = p.point("at");
        if (!at) return std::unexpected(at.error());
        auto k = angular_from_lines(session, handles[0], handles[1], *at);
        if (!k) return std::unexpected(p.bad(msg::kNotTwoLines));
        return added_dim(session, std::move(*k), handles[0]);
    }
    auto arc = p.opt_object_handle("arc");
    if (!arc) return std::unexpected(arc.error());
    if (*arc) {
        auto at = p.point("at");
        if (!at) return std::unexpected(at.error());
        auto doc = session.doc();
        if (!doc) return std::unexpected(EngineError::no_document());
        const auto e = (*doc)->entity(**arc);
        const auto* a = e ? e->kind.get_if<Type::Arc>() : nullptr;
        if (a == nullptr) return std::unexpected(p.bad(msg::kNotAnArc));
        const auto g = assoc::arc_geom(*a);
        return added_dim(session, angular(session, Triple{g.center, g.start_point(), g.end_point()}, *at), **arc);
    }
    Vec2 pts[4];
    const std::string_view keys[] = {"vertex", "p1", "p2"};
    for (std::size_t i = 0; i < 3; ++i) {
        auto pt = p.opt_point(keys[i]);
        if (!pt) return std::unexpected(pt.error());
        if (!*pt) return std::unexpected(p.missing(keys[i]));
        pts[i] = **pt;
    }
    auto at = p.point("at");
    if (!at) return std::unexpected(at.error());
    pts[3] = *at;
    if (pts[0].dist(pts[1]) <= 1e-12 || pts[0].dist(pts[2]) <= 1e-12) {
        return std::unexpected(p.bad(msg::kVertexDiffers));
    }
    return added_dim(session, angular(session, Triple{pts[0], pts[1], pts[2]}, pts[3]));
}

MachineResult angular_machine(Session&) { return std::make_unique<AngularM>(); }

}  // namespace

const kit::Register angular_commands{
    kit::Command("dimangular", "Angular", kRowDefaults)
        .menu({"Dimension", "Angular"})
        .aliases({"dan", "dimang"})
        .params("{vertex, p1, p2, at} | {lines: [hex, hex], at} | {arc: hex, at} (associative)")
        .schema(kAngularParams)
        .machine(&angular_machine)
        .run(&run_dimangular),
};

}  // namespace brivok_engine::cmd::annotate

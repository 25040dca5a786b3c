// Finding references, adding a constraint and its JSON form.
#include "engine/cmd/constraint/refs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <span>


#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "constraints/edit.hpp"
#include "constraints/expr.hpp"
#include "constraints/model.hpp"
#include "constraints/params.hpp"
#include "constraints/solve.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/constraint/msg.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "geom/curve.hpp"

namespace brivok_engine::cmd::constraints {

namespace {

using brivok_doc::entity::Entity;
using brivok_doc::entity::EntityKind;
using Type = EntityKind::Type;
using Tag = ConstraintKind::Tag;

// Limits the vertices taken from one polyline. object_points and line_parts share it, so vertex
// and segment numbers stay in the same range and fit the 32-bit index they are cast to.
constexpr std::size_t kMaxVertices = 100000;

}  // namespace

// resolve asks this before it looks at a hint. The list matches the types object_points has a
// branch for; a type added here alone would yield no named points and be refused wherever a point
// is wanted.
bool constrainable(const Entity& e) {
    switch (e.kind.type()) {
        case Type::Line: case Type::Point: case Type::Circle: case Type::Arc: case Type::Ellipse:
        case Type::LwPolyline: case Type::Spline: case Type::Insert:
            return true;
        default:
            return false;
    }
}

namespace {

bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The size that scales the point-or-object test.
double object_size(const Entity& e) {
    // Length for a line, radius for a circle or arc, length of the major axis vector for an
    // ellipse. Points and block references fall through to 0, which leaves the pick tolerance
    // alone to decide in resolve.
    const auto& k = e.kind;
    if (const auto* l = k.get_if<Type::Line>()) return l->a.xy().dist(l->b.xy());
    if (const auto* c = k.get_if<Type::Circle>()) return c->radius;
    if (const auto* a = k.get_if<Type::Arc>()) return a->radius;
    if (const auto* el = k.get_if<Type::Ellipse>()) return el->major.xy().len();
    if (const auto* p = k.get_if<Type::LwPolyline>()) {
        double best = 0.0;
        // Takes the longest stretch between neighbouring vertices, not the total length, because a
        // pick is near one segment. Starting at 1 makes zero or one vertex give 0.
        for (std::size_t i = 1; i < p->vertices.size(); ++i) {
            best = std::max(best, p->vertices[i - 1].p.dist(p->vertices[i].p));
        }
        return best;
    }
    if (const auto* s = k.get_if<Type::Spline>()) {
        if (s->control.empty()) return 0.0;
        // Distance between the first and last control points, not the curve's length. A spline
        // whose ends meet therefore has size 0.
        return s->control.front().dist(s->control.back());
    }
    return 0.0;
}

// The named point nearest p (finite points only; the earlier on ties).
std::optional<std::pair<Sub, double>> nearest_point(const std::vector<std::pair<Sub, Vec2>>& pts, Vec2 p) {
    std::optional<std::pair<Sub, double>> best;
    for (const auto& [sub, q] : pts) {
        // A NaN distance stored first would never be replaced, since no comparison with NaN is
        // true.
        if (!finite(q)) continue;
        double d = q.dist(p);
        if (!best || d < best->second) best = std::pair{sub, d};
    }
    return best;
}

// How many picks a kind uses and what each has to be, in pick order. build_refs indexes wants up
// to count, so the two must agree.
struct Need {
    std::size_t count;
    std::vector<Want> wants;
};

// The number given matters just for horizontal and vertical: one pick has to be a line or an
// ellipse, two or more are read as two points. Kinds without a case of their own take two objects.
Need needs(ConstraintKind kind, std::size_t given) {
    switch (kind.tag) {
        case Tag::Coincident: return {2, {Want::PointOrObject, Want::PointOrObject}};
        case Tag::Collinear: case Tag::Parallel: case Tag::Perpendicular: return {2, {Want::Line, Want::Line}};
        case Tag::Concentric: return {2, {Want::Curve, Want::Curve}};
        case Tag::Fix: return {1, {Want::PointOrObject}};
        case Tag::Horizontal: case Tag::Vertical:
            if (given >= 2) return {2, {Want::Point, Want::Point}};
            return {1, {Want::LineOrEllipse}};
        case Tag::Symmetric: return {3, {Want::Object, Want::Object, Want::Line}};
        default: return {2, {Want::Object, Want::Object}};
    }
}

}  // namespace

std::optional<ConstraintKind> kind_from_name(std::string_view text) {
    std::string_view t = brivok_base::unicode::trim(text);
    while (t.starts_with("gc")) t.remove_prefix(2);
    // Catches blank text and a bare "gc", which is empty once the prefix is gone.
    if (t.empty()) return std::nullopt;
    // The geometric kinds are the tags up to Equal.
    for (auto i = 0; i <= static_cast<int>(Tag::Equal); ++i) {
        // Relies on the tags running without gaps from 0 to Equal. A geometric kind added after
        // Equal would not be found by name.
        const ConstraintKind kind(static_cast<Tag>(i));
        if (brivok_base::ascii::iequals(t, kind.name())) return kind;
    }
    return std::nullopt;
}

// A missing value and a JSON null both give the empty hint, which leaves the choice to resolve.
// Text is tried as a sub-reference first and then as a point, so a label wins where both readings
// would work. The refusal for text quotes it; the one for other values names just the key.
std::expected<Hint, EngineError> hint_value(std::string_view id, std::string_view key, const Json* it) {
    if (it == nullptr || it->is_null()) return Hint{};
    if (it->is_string()) {
        const auto& s = it->get_ref<const std::string&>();
        if (auto sub = Sub::parse(s)) return Hint{*sub};
        if (auto p = point_value(*it)) return Hint{*p};
        return std::unexpected(bad(id, msg::unknown_point(key, s)));
    }
    if (auto p = point_value(*it)) return Hint{*p};
    return std::unexpected(bad(id, msg::not_a_point(key)));
}

// The order is part of the contract: with no hint, resolve takes the first entry when a point is
// wanted, so a line or arc gives its start, a circle its centre and a polyline its first vertex.
// Types without a branch give an empty list.
std::vector<std::pair<Sub, Vec2>> object_points(const brivok_doc::Drawing& drawing, Handle h, const Entity& e) {
    using K = Sub::Kind;
    std::vector<std::pair<Sub, Vec2>> out;
    const auto& k = e.kind;
    if (const auto* l = k.get_if<Type::Line>()) {
        Vec2 a = l->a.xy(), b = l->b.xy();
        // The mid point is worked out, not stored: from (0, 0) to (10, 4) it is (5, 2).
        out = {{Sub::of(K::Start), a}, {Sub::of(K::End), b}, {Sub::of(K::Mid), a + (b - a) * 0.5}};
    } else if (const auto* p = k.get_if<Type::Point>()) {
        // A point object has no parts, so its one position is named by the whole object.
        out = {{Sub::whole(), p->p.xy()}};
    } else if (const auto* c = k.get_if<Type::Circle>()) {
        out = {{Sub::of(K::Center), c->center.xy()}};
    } else if (const auto* a = k.get_if<Type::Arc>()) {
        // The radius is made positive and the angles normalised before the start, end and mid
        // points are derived from them.
        const brivok_geom::curve::Arc arc{a->center.xy(), std::abs(a->radius), brivok_geom::norm_angle(a->start),
                                          brivok_geom::norm_angle(a->end)};
        out = {{Sub::of(K::Start), arc.start_point()}, {Sub::of(K::End), arc.end_point()},
               {Sub::of(K::Mid), arc.mid_point()}, {Sub::of(K::Center), arc.center}};
    } else if (const auto* pl = k.get_if<Type::LwPolyline>()) {
        std::size_t n = std::min(pl->vertices.size(), kMaxVertices);
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) out.emplace_back(Sub::vertex(static_cast<std::uint32_t>(i)), pl->vertices[i].p);
    } else if (k.type() == Type::Ellipse || k.type() == Type::Spline || k.type() == Type::Insert) {
        // These points come from the constraint model, which looks the object up by handle, so the
        // entity has to belong to this drawing.
        out = brivok_constraints::model::ref_points(drawing, h);
    }
    return out;
}

// A line is named as the whole object and a polyline by numbered segments, which is why resolve
// can return either for a straight part. Other types give an empty list.
std::vector<std::tuple<Sub, Vec2, Vec2>> line_parts(const Entity& e) {
    std::vector<std::tuple<Sub, Vec2, Vec2>> out;
    if (const auto* l = e.kind.get_if<Type::Line>()) {
        out.emplace_back(Sub::whole(), l->a.xy(), l->b.xy());
    } else if (const auto* pl = e.kind.get_if<Type::LwPolyline>()) {
        std::size_t n = pl->vertices.size();
        std::size_t m = std::min(n, kMaxVertices);
        // Four vertices give 3 segments when open and 4 when closed. A closed polyline of two
        // vertices still gives 1, as the closing segment would run back over the first. The zero
        // test matters because m - 1 would wrap around on an unsigned size.
        std::size_t parts = m == 0 ? 0 : (n > 2 && pl->closed ? m : m - 1);
        out.reserve(parts);
        for (std::size_t i = 0; i < parts; ++i) {
            // The remainder brings the closing segment back to the start: with four vertices,
            // segment 3 runs from vertex 3 to vertex 0.
            out.emplace_back(Sub::segment(static_cast<std::uint32_t>(i)), pl->vertices[i].p, pl->vertices[(i + 1) % m].p);
        }
    }
    return out;
}

// Compares every kept point of one object with every kept point of the other. Nothing is returned
// when either handle is unknown or no pair has a finite distance.
std::optional<std::pair<GeomRef, GeomRef>> closest_points(const brivok_doc::Drawing& drawing, Handle a, Handle b) {
    auto ea = drawing.entity(a);
    auto eb = drawing.entity(b);
    if (!ea || !eb) return std::nullopt;
    auto points = [&](Handle h, const Entity& e) {
        auto pts = object_points(drawing, h, e);
        std::erase_if(pts, [](const auto& p) { return p.first.kind == Sub::Kind::Mid; });
        // Keeps the double loop to a million distances at most; points past the first 1000 of an
        // object are not considered.
        if (pts.size() > 1000) pts.resize(1000);
        return pts;
    };
    auto pa = points(a, *ea);
    auto pb = points(b, *eb);
    std::optional<std::pair<GeomRef, GeomRef>> best;
    double best_d = std::numeric_limits<double>::infinity();
    for (const auto& [sa, va] : pa) {
        for (const auto& [sb, vb] : pb) {
            double d = va.dist(vb);
            if (!std::isfinite(d)) continue;
            // The strict comparison keeps the earlier pair on a tie, so the result follows the
            // order of object_points.
            if (!best || d < best_d) {
                best = std::pair{GeomRef{a, sa}, GeomRef{b, sb}};
                best_d = d;
            }
        }
    }
    return best;
}

// Works in two steps: the hint and the want choose a part of the object, then the switch at the
// end checks that the part suits the want. A hinted point that lands on a named point returns
// early, because the switch has no test for the wants that get there.
std::expected<GeomRef, std::string> resolve(const brivok_doc::Drawing& drawing, Handle h, const Hint& hint, Want want,
                                            double tolerance) {
    auto e = drawing.entity(h);
    if (!e) return std::unexpected(msg::no_object(h.hex()));
    const Type type = e->kind.type();
    const std::string_view type_name = e->kind.type_name();
    // Comes before the hint is read, so an unsupported type is refused by its name whatever part
    // was asked for.
    if (!constrainable(*e)) return std::unexpected(msg::cannot_constrain(type_name));
    auto cannot = [&] { return std::unexpected(msg::cannot_use(type_name)); };

    // The straight part nearest p (the first without a point), else the whole object.
    auto as_object = [&](std::optional<Vec2> p) -> std::expected<Sub, std::string> {
        auto parts = line_parts(*e);
        if (parts.empty()) {
            // A polyline without segments, that is with fewer than two vertices, is refused
            // because this function picks polylines by segment. Curves and the other types have no
            // straight parts and stand as a whole.
            if (type == Type::LwPolyline) return cannot();
            return Sub::whole();
        }
        // With one part there is nothing to choose, so the point is not looked at: a line gives
        // the whole object and a polyline of two vertices gives segment 0.
        if (parts.size() == 1 || !p) return std::get<0>(parts.front());
        std::size_t best = 0;
        double best_d = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            double d = brivok_geom::curve::Line{std::get<1>(parts[i]), std::get<2>(parts[i])}.dist(*p);
            if (i == 0 || d < best_d) {
                best = i;
                best_d = d;
            }
        }
        return std::get<0>(parts[best]);
    };

    Sub sub;
    if (const auto* s = std::get_if<Sub>(&hint)) {
        // An explicit sub-reference is taken as it stands; the switch below tests it for the line
        // and curve wants.
        sub = *s;
    } else if (const auto* p = std::get_if<Vec2>(&hint)) {
        // When a point is required, the nearest named one is taken however far away it is; the
        // tolerance plays no part.
        if (want == Want::Point) {
            auto near = nearest_point(object_points(drawing, h, *e), *p);
            if (!near) return cannot();
            return GeomRef{h, near->first};
        }
        if (want == Want::PointOrObject) {
            auto near = nearest_point(object_points(drawing, h, *e), *p);
            if (near && near->second <= std::max(2.0 * tolerance, 0.15 * std::abs(object_size(*e)))) {
                return GeomRef{h, near->first};
            }
        }
        auto chosen = as_object(*p);
        if (!chosen) return std::unexpected(chosen.error());
        sub = *chosen;
    } else if (want == Want::Point) {
        auto pts = object_points(drawing, h, *e);
        if (pts.empty()) return cannot();
        sub = pts.front().first;
    } else {
        // With no hint, PointOrObject settles on the object and not on a point. build_refs treats
        // two such coincident picks separately for that reason.
        auto chosen = as_object(std::nullopt);
        if (!chosen) return std::unexpected(chosen.error());
        sub = *chosen;
    }

    // Being a line or polyline is not enough: the start point of a line has a straight parent but
    // is itself a point, so it fails here.
    const bool straight = !line_parts(*e).empty() && (sub.kind == Sub::Kind::Whole || sub.kind == Sub::Kind::Segment);
    switch (want) {
        case Want::Curve:
            if (type != Type::Circle && type != Type::Arc && type != Type::Ellipse) {
                return std::unexpected(std::string(msg::kWantCurve));
            }
            break;
        case Want::Line:
            if (!straight) return std::unexpected(std::string(msg::kWantLine));
            break;
        case Want::LineOrEllipse:
            // An ellipse is accepted as a whole only; its centre or another named point gives no
            // direction to level.
            if (!straight && !(type == Type::Ellipse && sub.kind == Sub::Kind::Whole)) {
                return std::unexpected(std::string(msg::kWantLineOrEllipse));
            }
            break;
        default:
            break;
    }
    return GeomRef{h, sub};
}

double pick_tolerance(const Session& session) { return curves::pick_aperture(session); }

// Turns picks into references in the same order, and add_constraint depends on that order: the
// first is the object to hold and the third of a symmetry is its axis. The first pick that cannot
// be used ends the work with its message.
std::expected<std::vector<GeomRef>, std::string> build_refs(const Session& session, ConstraintKind kind,
                                                            const std::vector<std::pair<Handle, Hint>>& picks) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(std::string(msg::kNoActiveDocument));
    const brivok_doc::Drawing& drawing = **doc;
    Need need = needs(kind, picks.size());
    // Too few picks are refused. Extra ones are ignored, since the loop below stops at the count.
    if (picks.size() < need.count) {
        return std::unexpected(msg::needs(kind.name(), need.count));
    }
    // Two objects named without a hint would both resolve to the whole object, so the closest
    // named points are joined instead. For lines (0, 0)-(10, 0) and (11, 0)-(20, 0) that is the
    // end of the first and the start of the second, 1 apart.
    if (kind.tag == Tag::Coincident && picks.size() == 2 && std::holds_alternative<std::monostate>(picks[0].second) &&
        std::holds_alternative<std::monostate>(picks[1].second)) {
        auto pair = closest_points(drawing, picks[0].first, picks[1].first);
        if (!pair) {
            // A missing or unusable object says so before the generic request.
            for (const auto& [h, hint] : picks) {
                // The tolerance of 0 has no effect, as it is read just for point hints and both
                // hints are empty here.
                if (auto r = resolve(drawing, h, hint, Want::PointOrObject, 0.0); !r) return std::unexpected(r.error());
            }
            return std::unexpected(std::string(msg::kSelectTwoPoints));
        }
        return std::vector<GeomRef>{pair->first, pair->second};
    }
    const double tol = pick_tolerance(session);
    std::vector<GeomRef> refs;
    refs.reserve(need.count);
    for (std::size_t i = 0; i < need.count; ++i) {
        auto r = resolve(drawing, picks[i].first, picks[i].second, need.wants[i], tol);
        if (!r) return std::unexpected(r.error());
        refs.push_back(*r);
    }
    return refs;
}

// Refuses locked objects, sorts the referenced objects into held and movable, solves on a copy,
// and adopts the copy at the very end. Any failure on the way leaves the current drawing in place.
std::expected<std::uint32_t, EngineError> add_constraint(Session& session, Constraint c) {
    // A constraint on an object of a locked layer would hold that object to the others, or move
    // it: refused, as single-object edits refuse it.
    for (const GeomRef& r : c.refs) {
        if (auto ok = kit::refuse_locked(session, r.handle); !ok) return std::unexpected(ok.error());
    }
    auto doc = session.doc();
    if (!doc) return std::unexpected(EngineError::no_document());
    // The first object stays exactly where it is and the others follow it; a symmetry keeps its
    // axis as well. An object is held only while another object is there to move: a line made
    // horizontal, or two points of one line made level, must move that line, and so must a line
    // made parallel to a fixed one.
    brivok_constraints::SolveOptions options;
    // Stays unset when there are no references. The held list is then empty too, which keeps the
    // second attempt below from looking this handle up.
    Handle first;
    if (!c.refs.empty()) {
        first = c.refs.front().handle;
        const bool symmetric = c.kind.tag == brivok_doc::constraint::ConstraintKind::Tag::Symmetric && c.refs.size() >= 3;
        auto hold = [&](Handle h) {
            if (std::ranges::find(options.held, h) == options.held.end()) options.held.push_back(h);
        };
        // Tells whether a reference can give way: it must be on another object than the first, and
        // that part must not already be fixed.
        auto can_follow = [&](const GeomRef& r) {
            return r.handle != first && !brivok_constraints::fixed_in_place(**doc, r);
        };
        // The axis is left out of the question whether something can follow. It is held itself, so
        // counting it would hold the first object even when the second is fixed, and nothing could
        // move.
        if (symmetric) {
            const Handle second = c.refs[1].handle, axis = c.refs[2].handle;
            // An axis that belongs to one of the two mirrored objects is not held on its own
            // account, as that would pin the object with it.
            if (axis != first && axis != second) hold(axis);
            if (can_follow(c.refs[1])) hold(first);
        } else if (std::ranges::any_of(c.refs, can_follow)) {
            hold(first);
        }
        // The other objects are offered to the solver as free to move, leaving out those already
        // held. A constraint within a single object leaves both lists empty.
        for (std::size_t i = 1; i < c.refs.size(); ++i) {
            const Handle h = c.refs[i].handle;
            if (h != first && std::ranges::find(options.held, h) == options.held.end()) options.movable.push_back(h);
        }
    }
    auto copy = std::make_shared<brivok_doc::Drawing>(**doc);
    // The first attempt moves c away, so the second needs its own copy.
    const Constraint again = c;
    auto id = brivok_constraints::add(*copy, std::move(c), options);
    if (!id && id.error().kind() == brivok_constraints::SolveError::Kind::Conflict && !options.held.empty()) {
        // The others cannot follow the held object far enough (their own constraints settle
        // them): the held one moves too, as little as it can. Held against the unchanged
        // drawing, none of its values is pinned and each costs the most to move. A spline solved
        // through its fit points stays refused: it would loop rather than bend a little. One
        // defined by its control points bends, as a smooth join onto a line straightens its end.
        const auto e = (**doc).entity(first);
        bool bends = e && e->kind.get_if<Type::Spline>() == nullptr;
        if (e && !bends) {
            // The model is built from the held object alone, as its slot is all that is asked for.
            // A spline with no slot, or with the flag set, keeps the first refusal.
            const auto model = brivok_constraints::model::Model::build(**doc, std::span<const Handle>(&first, 1));
            const auto* slot = model.slot(first);
            bends = slot != nullptr && !slot->flag;
        }
        if (bends) {
            // The sole change from the first attempt; the held and movable lists stay the same.
            // The pointer is borrowed from doc, which stays valid because the session's drawing is
            // not replaced until adopt.
            options.before = doc->get();
            id = brivok_constraints::add(*copy, again, options);
        }
    }
    if (!id) return std::unexpected(EngineError::message(id.error().message()));
    if (auto done = adopt(session, std::move(copy)); !done) return std::unexpected(done.error());
    return *id;
}

// Swaps the pointer instead of editing in place, so a holder that still shares the old drawing
// sees it unchanged. Nothing is checked or solved here: callers must pass a finished drawing and
// not modify it afterwards.
std::expected<void, EngineError> adopt(Session& session, std::shared_ptr<brivok_doc::Drawing> drawing) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    (*state)->current = std::move(drawing);
    return {};
}

// Rows are matched by name. One that had an error before is passed over even if its error is now a
// different one, while a failing row under a new name counts as newly broken.
std::optional<brivok_constraints::ParamRow> newly_broken(const brivok_doc::Drawing& before, const brivok_doc::Drawing& after) {
    std::set<std::string, std::less<>> broken;
    for (const brivok_constraints::ParamRow& row : brivok_constraints::parameter_table(before)) {
        if (row.error) broken.insert(row.name);
    }
    for (brivok_constraints::ParamRow& row : brivok_constraints::parameter_table(after)) {
        if (row.error && !broken.contains(row.name)) return std::move(row);
    }
    return std::nullopt;
}

// The order of removed decides, not the order in the expression: with d1 and d2 removed, "d2 * 2 +
// d1" gives d1 and "d2 * 2" gives d2. An expression that does not parse falls back to the first
// removed name, and an empty list gives empty text.
std::string used_name(const std::vector<std::string>& removed, const std::string& expression) {
    if (auto parsed = brivok_constraints::expr::parse(expression)) {
        std::vector<std::string> names;
        brivok_constraints::expr::names(*parsed, names);
        for (const std::string& r : removed) {
            if (std::ranges::find(names, r) != names.end()) return r;
        }
    }
    return removed.empty() ? std::string() : removed.front();
}

namespace {

// The references of a constraint as [{handle, sub}].
struct RefList {
    // Borrowed from the constraint, so the drawing that owns it has to stay alive while this is in
    // use.
    const std::vector<GeomRef>* refs;
};

void serialize(brivok_base::json::Sink& sink, const RefList& r) {
    sink.begin_array();
    for (const auto& ref : *r.refs) {
        sink.begin_object();
        sink.member("handle", std::string_view(ref.handle.hex()));
        sink.member("sub", std::string_view(ref.sub.label()));
        sink.end_object();
    }
    sink.end_array();
}

}  // namespace

void set_constraint(kit::Answer& answer, const brivok_doc::Drawing& drawing, std::uint32_t id) {
    // Set before the search, so the answer carries the id even when the constraint is not found.
    answer.set("id", id);
    auto it = std::ranges::find_if(drawing.constraints, [&](const auto& c) { return c->id == id; });
    if (it == drawing.constraints.end()) return;
    const Constraint& c = **it;
    answer.set("type", std::string(c.kind.name())).record("refs", RefList{&c.refs});
    if (c.kind.is_dimensional()) {
        // The value is computed from the whole drawing's names, because the expression may refer
        // to other parameters. If it cannot be computed, NaN stands in so that the member is still
        // set.
        auto env = brivok_constraints::env(drawing);
        auto v = brivok_constraints::constraint_value(env, c);
        answer.set("name", c.name).set("expr", c.expr).set("value", v ? *v : std::nan(""));
    }
}

}  // namespace brivok_engine::cmd::constraints

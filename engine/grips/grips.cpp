/*
 * Turns a drag or a menu option on one grip of an entity into a new entity record, or into nothing
 * when the result would be degenerate. `stretch_grip` handles plain drags and `grip_action` the
 * extra options; both work on copies, so the record passed in stays as it was. Grips are known
 * only by their place in the list `EntityKind::grips` gives, so the index arithmetic here has to
 * agree with that order. For polylines `poly_grip` is the one translation from that number to a
 * vertex or segment, and `same_grip` finds the number again after an edit. An option must first be
 * among those `grip_actions` offers, which is what lets the later code take the record's kind for
 * granted.
 */
#include "engine/grips/grips.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "doc/entity/kind.hpp"
#include "doc/entity/viewport_view.hpp"
#include "doc/json.hpp"
#include "geom/curve.hpp"
#include "engine/helpers.hpp"

namespace brivok_engine::grips {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
using brivok_geom::kPi;
using brivok_geom::kTau;
using brivok_geom::norm_angle;
using brivok_geom::PolyVertex;
using brivok_geom::Vec3;

namespace {

// Lengths, radii and distances at or below this make no entity.
constexpr double kTiny = 1e-9;
// A bulge below this in magnitude is a straight segment.
constexpr double kStraight = 1e-12;
// The largest sweep an arc may keep: 2π less the full-circle tolerance.
constexpr double kMaxSweep = 6.283185306179586;

struct ActionText {
    std::string_view json;
    std::string_view label;
    std::string_view banner;
};
// Rows stand in the numeric order of `GripAction`: `text_of` indexes by the enumerator's value and
// `action_from_json` casts a row number back. A new or moved enumerator needs its row at the same
// place.
constexpr std::array<ActionText, 6> kActions{{
    {"addVertex", "Add vertex", "** ADD VERTEX **"},
    {"removeVertex", "Remove vertex", "** REMOVE VERTEX **"},
    {"toArc", "conVert to arc", "** CONVERT TO ARC **"},
    {"toLine", "conVert to line", "** CONVERT TO LINE **"},
    {"lengthen", "Lengthen", "** LENGTHEN **"},
    {"radius", "Radius", "** RADIUS **"},
}};

const ActionText& text_of(GripAction a) { return kActions[static_cast<std::size_t>(a)]; }

// Asked before any geometry, since a NaN fails every comparison and an infinity passes most lower
// bounds.
bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// x and y replaced, z kept.
void set_xy(Vec3& p, Vec2 to) {
    p.x = to.x;
    p.y = to.y;
}
void move_xy(Vec3& p, Vec2 d) {
    p.x += d.x;
    p.y += d.y;
}

// Turned +90°. A zero component stays +0: negated it would be listed and saved as -0.
Vec2 perp(Vec2 v) { return {0.0 - v.y, v.x + 0.0}; }

// The segments that keep a midpoint grip, by the index of their first vertex (the rule of
// Polyline::segments, which `EntityKind::grips` walks).
std::vector<std::size_t> kept_segments(const ent::LwPolyline& pl) {
    std::vector<std::size_t> out;
    const std::size_t n = pl.vertices.size();
    if (n == 0) return out;
    // A closed polyline has one more piece, from the last vertex back to the first. The early
    // return above keeps n - 1 from wrapping round on an empty list.
    const std::size_t pieces = pl.closed ? n : n - 1;
    for (std::size_t s = 0; s < pieces; ++s) {
        const PolyVertex& v = pl.vertices[s];
        // A piece is dropped only when it has no length and no bulge. An open run (0,0), (0,0),
        // (5,0) has pieces 0 and 1, of which only 1 is kept.
        if (v.p.near(pl.vertices[(s + 1) % n].p, kTiny) && std::fabs(v.bulge) < kStraight) continue;
        out.push_back(s);
    }
    return out;
}

// The vertex after s, when both are vertex indices.
std::optional<std::size_t> next_vertex(const ent::LwPolyline& pl, std::size_t s) {
    const std::size_t n = pl.vertices.size();
    // The maximum with 1 avoids a division by zero on an empty list; the test below then returns
    // none. The last vertex is followed by vertex 0, and a lone vertex by itself.
    const std::size_t j = (s + 1) % std::max<std::size_t>(n, 1);
    if (s >= n || j >= n) return std::nullopt;
    return j;
}

// Rebuilds the arc through three points: the dragged one replaces the start (0), the middle (1) or
// the end, and the other two hold. Centre, radius and angles may therefore all change, while the
// centre's z is kept.
std::optional<EntityKind> stretch_arc(const ent::Arc& r, std::size_t index, Vec2 to) {
    brivok_geom::curve::Arc a{r.center.xy(), std::fabs(r.radius), norm_angle(r.start), norm_angle(r.end)};
    const Vec2 s = a.start_point();
    const Vec2 m = a.mid_point();
    const Vec2 e = a.end_point();
    const auto made = index == 0   ? brivok_geom::curve::Arc::from_3_points(to, m, e)
                      : index == 1 ? brivok_geom::curve::Arc::from_3_points(s, to, e)
                                   : brivok_geom::curve::Arc::from_3_points(s, m, to);
    // Three points on a line have no arc. With radius 1 from 0 to π about the origin, the middle
    // dragged to (0,0) lies straight between (1,0) and (-1,0).
    if (!made) return std::nullopt;
    return EntityKind(ent::Arc{made->center.to3(r.center.z), made->radius, made->start, made->end});
}

// Grips 1 and 3 are the ends of the major axis, the others those of the minor. The axis not
// dragged keeps its length, and whichever is longer afterwards becomes the major one, so the ratio
// stays at most 1.
std::optional<EntityKind> stretch_ellipse(ent::Ellipse r, std::size_t index, Vec2 to) {
    const Vec2 c = r.center.xy();
    const Vec2 major = r.major.xy();
    const double a = major.len();
    // Written as a negated comparison so that a NaN length is refused too. The divisions by `a`
    // below rely on it.
    if (!(a > kTiny)) return std::nullopt;
    const double b = a * r.ratio;
    if (index == 1 || index == 3) {
        // Grip 3 lies opposite the major vector, so its offset is reversed; otherwise dragging
        // that end would turn the ellipse's parameters by half a turn.
        const Vec2 v = index == 1 ? to - c : c - to;
        const double u = v.len();
        if (!(u > kTiny)) return std::nullopt;
        // With a = 10 and ratio 0.5, b is 5. Dragged to 20 from the centre the ratio becomes 5 /
        // 20 = 0.25; dragged to 2, the major axis becomes 5 long, a quarter turn on, with ratio 2
        // / 5 = 0.4.
        if (u >= b) {
            r.major = v.to3();
            r.ratio = b / u;
        } else {
            // Nearer than the minor axis: the axes swap.
            r.major = (perp(v / u) * b).to3();
            r.ratio = u / b;
            shift_params(r);
        }
    } else {
        // The distance from the point to the line of the major axis; movement along that axis has
        // no effect. With the major axis (10,0) about the origin, (3,4) gives t = 4 and ratio 0.4.
        const double t = std::fabs((major / a).cross(to - c));
        if (!(t > kTiny)) return std::nullopt;
        if (t <= a) {
            r.ratio = t / a;
        } else {
            // The minor axis has outgrown the major. For the major axis (10,0) and t = 20 the new
            // one is (0,20) with ratio 0.5, and the parameters must follow the turn.
            r.major = (perp(major / a) * t).to3();
            r.ratio = a / t;
            shift_params(r);
        }
    }
    // Keeps an extreme drag from flattening the ellipse to ratio zero: b = 1 against u = 1e12
    // would give 1e-12 and is raised to 1e-9.
    r.ratio = std::clamp(r.ratio, 1e-9, 1.0);
    return EntityKind(std::move(r));
}

// A vertex grip moves that vertex alone and leaves the bulges, so neighbouring arcs keep their
// angle and change size with their chord. A midpoint grip reshapes a curved segment between fixed
// ends, or shifts a straight one whole.
std::optional<EntityKind> stretch_polyline(ent::LwPolyline r, std::size_t index, Vec2 d, Vec2 to) {
    const auto g = poly_grip(r, index);
    if (!g) return std::nullopt;
    if (g->kind == PolyGrip::Kind::Vertex) {
        r.vertices[g->index].p = to;
        return EntityKind(std::move(r));
    }
    const std::size_t s = g->index;
    const auto j = next_vertex(r, s);
    if (!j) return std::nullopt;
    PolyVertex& vs = r.vertices[s];
    if (std::fabs(vs.bulge) > kStraight) {
        vs.bulge = helpers::bulge_through(vs.p, to, r.vertices[*j].p);
    } else {
        vs.p += d;
        // When the next vertex is s itself, the shift has already been applied and must not be
        // added twice.
        if (*j != s) r.vertices[*j].p += d;
    }
    return EntityKind(std::move(r));
}

// The grip index counts in the fit points when there are any, and in the control points otherwise.
// Moving a fit point means computing the curve anew, while a control point is simply replaced.
std::optional<EntityKind> stretch_spline(brivok_geom::Spline r, std::size_t index, Vec2 to) {
    if (!r.fit.empty()) {
        if (index >= r.fit.size()) return std::nullopt;
        std::vector<Vec2> fit = r.fit;
        fit[index] = to;
        return EntityKind(r.refit(fit, r.closed));
    }
    if (index >= r.control.size()) return std::nullopt;
    // The grip of a closed curve's repeated point stands for every copy of it.
    for (std::size_t i : r.control_copies(index)) r.control[i] = to;
    return EntityKind(std::move(r));
}

// Grip 1 sets the base radius and the start angle together, so the point needs a direction from
// the centre and may not lie on it. The top radius has no such lower limit: a drop on the centre
// makes it 0.
std::optional<EntityKind> stretch_helix(ent::Helix r, std::size_t index, Vec2 to) {
    const Vec2 c = r.center.xy();
    const double dist = c.dist(to);
    if (index == 1) {
        if (!(dist > kTiny)) return std::nullopt;
        r.baseRadius = dist;
        r.startAngle = (to - c).angle();
    } else {
        r.topRadius = dist;
    }
    return EntityKind(std::move(r));
}

std::optional<EntityKind> stretch_viewport(ent::Viewport r, const std::vector<Vec2>& grips, std::size_t index,
                                           Vec2 to) {
    // Corners are numbered around the frame, so flipping bit 1 gives the diagonal one: 0 and 2
    // pair up, as do 1 and 3. That corner stays fixed while the frame is rebuilt.
    const std::size_t opposite = (index % 4) ^ 2;
    if (opposite >= grips.size()) return std::nullopt;
    if (!ent::reframe_viewport(r, to, grips[opposite])) return std::nullopt;
    return EntityKind(std::move(r));
}

std::optional<EntityKind> stretch_dimension(ent::Dimension r, std::size_t index, Vec2 to) {
    // Kept for the comparison at the end, which decides whether the drawn block survives.
    const ent::Dimension was = r;
    switch (index) {
        case 0: set_xy(r.p13, to); break;
        case 1: set_xy(r.p14, to); break;
        case 2:
            set_xy(r.defpt, to);
            // On a radius or diameter, moving this point gives up a text position set by hand; the
            // other kinds keep the flag as it is.
            if (r.kind.tag == ent::DimKind::Tag::Diameter || r.kind.tag == ent::DimKind::Tag::Radius) {
                r.userTextPos = false;
            }
            break;
        // The remaining grip is the text: dragging it marks the position as the user's.
        default:
            set_xy(r.textMid, to);
            r.userTextPos = true;
            break;
    }
    // The drawn block no longer matches the definition points, unless the grip stayed where it was.
    if (!(r == was)) r.block.reset();
    return EntityKind(std::move(r));
}

std::optional<EntityKind> stretch_mleader(ent::MLeader r, std::size_t index, Vec2 d, Vec2 to) {
    // The leaders' points are numbered in one run, so k counts down across them. With leaders of 2
    // and 3 points, index 3 is point 1 of the second leader, and index 5 falls through to the
    // landing.
    std::size_t k = index;
    for (auto& leader : r.leaders) {
        if (k < leader.size()) {
            set_xy(leader[k], to);
            return EntityKind(std::move(r));
        }
        k -= leader.size();
    }
    // Landing and content move by the same offset and so keep their places relative to each other;
    // the leaders' own points stay.
    move_xy(r.landing, d);
    r.move_content(d.x, d.y);
    return EntityKind(std::move(r));
}

std::optional<EntityKind> stretch_table(const EntityKind& kind, ent::Table r, std::size_t index, Vec2 d) {
    // Grip 0 moves the whole table, as does every grip of a table without breaks. Grip i above 0
    // belongs to the offset at i - 1.
    if (index == 0 || !r.breaks) return translated(kind, d.x, d.y);
    auto& offsets = r.breaks->offsets;
    // Offsets not stored yet count as zero. With one stored and grip 3 dragged, the list grows to
    // three and only the last takes the movement.
    if (offsets.size() < index) offsets.resize(index, Vec2{});
    offsets[index - 1] += d;
    return EntityKind(std::move(r));
}

// ---- options ----

std::optional<EntityKind> add_vertex(ent::LwPolyline r, std::size_t index, std::optional<Vec2> to) {
    if (!to) return std::nullopt;
    const auto g = poly_grip(r, index);
    if (!g || g->index >= r.vertices.size()) return std::nullopt;
    const std::size_t p = g->index;
    // The segment is split in two straight pieces, since a bulge describes an arc over the former
    // chord. The new vertex takes over the widths so that the line's thickness carries on.
    r.vertices[p].bulge = 0.0;
    const PolyVertex made{*to, 0.0, r.vertices[p].start_width, r.vertices[p].end_width};
    // Goes right after the grip's vertex or the segment's first one: on A, B, C, grip 1 (the piece
    // A to B) gives A, new, B, C. After the last vertex it extends an open polyline or splits the
    // closing piece.
    r.vertices.insert(r.vertices.begin() + static_cast<std::ptrdiff_t>(p) + 1, made);
    return EntityKind(std::move(r));
}

std::optional<EntityKind> remove_vertex(ent::LwPolyline r, std::size_t index) {
    const auto g = poly_grip(r, index);
    // Three vertices are the fewest that still leave a segment after the removal.
    if (!g || g->kind != PolyGrip::Kind::Vertex || r.vertices.size() < 3) return std::nullopt;
    const std::size_t k = g->index;
    r.vertices.erase(r.vertices.begin() + static_cast<std::ptrdiff_t>(k));
    // The piece before the removed vertex now runs to the one after it, so its bulge no longer
    // fits and is cleared. For vertex 0 of a closed polyline that piece is the closing one, held
    // by the last vertex; an open one has none.
    if (k > 0) {
        r.vertices[k - 1].bulge = 0.0;
    } else if (r.closed) {
        r.vertices.back().bulge = 0.0;
    }
    return EntityKind(std::move(r));
}

std::optional<EntityKind> to_arc(ent::LwPolyline r, std::size_t index, std::optional<Vec2> to) {
    const auto g = poly_grip(r, index);
    if (!to || !g || g->kind != PolyGrip::Kind::Segment) return std::nullopt;
    const auto j = next_vertex(r, g->index);
    if (!j) return std::nullopt;
    const double b = helpers::bulge_through(r.vertices[g->index].p, *to, r.vertices[*j].p);
    // A point on the chord bends nothing, and a segment left straight would not be the arc asked
    // for.
    if (!std::isfinite(b) || std::fabs(b) < kStraight) return std::nullopt;
    r.vertices[g->index].bulge = b;
    return EntityKind(std::move(r));
}

std::optional<EntityKind> to_line(ent::LwPolyline r, std::size_t index) {
    const auto g = poly_grip(r, index);
    if (!g || g->kind != PolyGrip::Kind::Segment) return std::nullopt;
    r.vertices[g->index].bulge = 0.0;
    return EntityKind(std::move(r));
}

// `value` is a change of length along the arc and wins over `to`, from which only the direction
// seen from the centre is used. Centre and radius stay; index 0 moves the start, any other the
// end.
std::optional<EntityKind> lengthen_arc(ent::Arc r, std::size_t index, std::optional<Vec2> to,
                                       std::optional<double> value) {
    const double radius = std::fabs(r.radius);
    double angle = 0.0;
    if (value) {
        if (!(radius > kTiny)) return std::nullopt;
        // A change past nothing or past the full circle is refused before the angle wraps: it
        // would otherwise come back as an arc near the full circle or near nothing.
        double before = norm_angle(r.end - r.start);
        // Equal start and end angles mean a full circle, not an empty arc, so such an arc can be
        // shortened but not lengthened.
        if (before <= kTiny) before = kTau;
        const double after = before + *value / radius;
        // With radius 10 and a sweep of 1.5708, a value of 5 adds 0.5 and gives 2.0708, which
        // passes; a value of -16 would take away 1.6 and is refused.
        if (!(after > kTiny && after < kMaxSweep)) return std::nullopt;
        // A positive change always lengthens: the start moves back, the end forward.
        angle = index == 0 ? r.start - *value / radius : r.end + *value / radius;
    } else {
        if (!to) return std::nullopt;
        const Vec2 c = r.center.xy();
        // The centre itself has no direction to take an angle from.
        if (c.near(*to, kTiny)) return std::nullopt;
        angle = (*to - c).angle();
    }
    (index == 0 ? r.start : r.end) = norm_angle(angle);
    double sweep = norm_angle(r.end - r.start);
    // An end dragged onto the other end reads as a full turn, which the next test refuses for
    // exceeding `kMaxSweep`.
    if (sweep <= kTiny) sweep = kTau;
    if (!(sweep > kTiny && sweep < kMaxSweep)) return std::nullopt;
    return EntityKind(std::move(r));
}

// Changes the radius alone, so the ends move along their rays from the centre. Here `value` is the
// new radius itself, not a change to it.
std::optional<EntityKind> arc_radius(ent::Arc r, std::optional<Vec2> to, std::optional<double> value) {
    double radius = 0.0;
    if (value) {
        radius = *value;
    } else if (to) {
        radius = r.center.xy().dist(*to);
    } else {
        return std::nullopt;
    }
    if (!(radius > kTiny) || std::isinf(radius)) return std::nullopt;
    r.radius = radius;
    return EntityKind(std::move(r));
}

// The other end stays fixed and the line keeps its direction in plan. Lengths are measured in x
// and y only, so a line that merely rises in z has none and is refused.
std::optional<EntityKind> lengthen_line(ent::Line r, std::size_t index, std::optional<Vec2> to,
                                        std::optional<double> value) {
    Vec3& moving = index == 0 ? r.a : r.b;
    const Vec2 fixed = (index == 0 ? r.b : r.a).xy();
    const double length = fixed.dist(moving.xy());
    if (!(length > kTiny)) return std::nullopt;
    const Vec2 u = (moving.xy() - fixed) / length;
    double wanted = 0.0;
    if (value) {
        wanted = length + *value;
    } else if (to) {
        // The point is projected on the line: with the fixed end at (0,0) and the moving one at
        // (10,0), a drop at (15,7) gives 15 and the end (15,0). Behind the fixed end the result is
        // negative and refused, so the line cannot flip over.
        wanted = (*to - fixed).dot(u);
    } else {
        return std::nullopt;
    }
    if (!(wanted > kTiny) || std::isinf(wanted)) return std::nullopt;
    set_xy(moving, fixed + u * wanted);
    return EntityKind(std::move(r));
}

}  // namespace

std::string_view json_name(GripAction action) { return text_of(action).json; }
std::string_view label(GripAction action) { return text_of(action).label; }
std::string_view banner(GripAction action) { return text_of(action).banner; }

// Takes either the bare name, as "toArc", or an object with that name as its single key and null
// as its value. Names must match exactly, and anything else gives none.
std::optional<GripAction> action_from_json(const Json& value) {
    const std::string* name = nullptr;
    if (value.is_string()) {
        name = value.get_ptr<const std::string*>();
    } else if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
        name = &value.begin().key();
    }
    if (name == nullptr) return std::nullopt;
    for (std::size_t i = 0; i < kActions.size(); ++i) {
        if (*name == kActions[i].json) return static_cast<GripAction>(i);
    }
    return std::nullopt;
}

// The numbering runs vertex, midpoint, vertex, midpoint, with the k-th kept segment after vertex k
// until they run out. On the open run (0,0), (0,0), (5,0) only segment 1 is kept: grip 0 is vertex
// 0, grip 1 that segment, grips 2 and 3 the vertices 1 and 2.
std::optional<PolyGrip> poly_grip(const ent::LwPolyline& polyline, std::size_t grip) {
    const std::vector<std::size_t> segs = kept_segments(polyline);
    const std::size_t kept = segs.size();
    std::size_t number = 0;
    for (std::size_t k = 0; k < polyline.vertices.size(); ++k) {
        if (number++ == grip) return PolyGrip{PolyGrip::Kind::Vertex, k};
        // The count advances here only while a midpoint is left, as the first test short-circuits.
        if (k < kept && number++ == grip) return PolyGrip{PolyGrip::Kind::Segment, segs[k]};
    }
    return std::nullopt;
}

// A drag can make a segment vanish or reappear, which renumbers all later grips. The old number is
// therefore resolved to its vertex or segment in `before` and looked up again in `after`; none
// when it is gone.
std::optional<std::size_t> same_grip(const EntityKind& before, const EntityKind& after, std::size_t index) {
    const auto* was = before.get_if<Type::LwPolyline>();
    const auto* now = after.get_if<Type::LwPolyline>();
    // Drags keep the length and order of every other kind's grip list.
    if (was == nullptr || now == nullptr) return index;
    const auto g = poly_grip(*was, index);
    if (!g) return std::nullopt;
    const std::vector<std::size_t> segs = kept_segments(*now);
    if (g->kind == PolyGrip::Kind::Vertex) {
        if (g->index >= now->vertices.size()) return std::nullopt;
        // Each vertex before it is followed by a midpoint while the kept segments last.
        return g->index + std::min(g->index, segs.size());
    }
    const auto at = std::find(segs.begin(), segs.end(), g->index);
    if (at == segs.end()) return std::nullopt;
    // The kept segment at position p has p + 1 vertices and p midpoints before it, so position 2
    // is grip 5.
    return 2 * static_cast<std::size_t>(at - segs.begin()) + 1;
}

std::optional<EntityKind> stretch_grip(const EntityKind& kind, std::size_t index, Vec2 to) {
    if (!finite(to)) return std::nullopt;
    const std::vector<Vec2> grips = kind.grips();
    // The cases below index points, corners and attributes directly and rely on this bound.
    if (index >= grips.size()) return std::nullopt;
    // A grip dropped where it lies changes nothing: rebuilding an arc or a fitted spline through
    // its own points, or a direction through its own end, would round or reshape it, and a text
    // grip would pin the dimension's text.
    if (to == grips[index]) return kind;
    const Vec2 d = to - grips[index];
    const auto translate = [&] { return std::optional<EntityKind>(translated(kind, d.x, d.y)); };
    const auto with = [](auto record) { return std::optional<EntityKind>(EntityKind(std::move(record))); };

    switch (kind.type()) {
        case Type::Line: {
            if (index == 1) return translate();
            ent::Line r = *kind.get_if<Type::Line>();
            set_xy(index == 0 ? r.a : r.b, to);
            return with(r);
        }
        case Type::Circle: {
            if (index == 0) return translate();
            ent::Circle r = *kind.get_if<Type::Circle>();
            const double radius = r.center.xy().dist(to);
            if (!(radius > kTiny)) return std::nullopt;
            r.radius = radius;
            return with(r);
        }
        case Type::Arc:
            if (index == 3) return translate();
            return stretch_arc(*kind.get_if<Type::Arc>(), index, to);
        case Type::Ellipse:
            if (index == 0) return translate();
            return stretch_ellipse(*kind.get_if<Type::Ellipse>(), index, to);
        case Type::LwPolyline: return stretch_polyline(*kind.get_if<Type::LwPolyline>(), index, d, to);
        case Type::Polyline3d: {
            ent::Polyline3d r = *kind.get_if<Type::Polyline3d>();
            set_xy(r.points[index], to);
            return with(std::move(r));
        }
        case Type::Leader: {
            ent::Leader r = *kind.get_if<Type::Leader>();
            set_xy(r.vertices[index], to);
            return with(std::move(r));
        }
        case Type::MLine: {
            ent::MLine r = *kind.get_if<Type::MLine>();
            // An opening cut in a wall stays where it was when a corner or end is dragged.
            ent::mline::move_vertex(r, index, to);
            return with(std::move(r));
        }
        case Type::Wipeout: {
            ent::Wipeout r = *kind.get_if<Type::Wipeout>();
            r.boundary[index] = to;
            return with(std::move(r));
        }
        case Type::Solid:
        case Type::Trace: {
            // Both kinds share one record type, so the whole kind is copied and edited in place: a
            // trace stays a trace.
            EntityKind out = kind;
            set_xy(out.as<ent::Solid>()->corners[index], to);
            return out;
        }
        case Type::Face3d: {
            ent::Face3d r = *kind.get_if<Type::Face3d>();
            set_xy(r.corners[index], to);
            return with(r);
        }
        case Type::Spline: return stretch_spline(*kind.get_if<Type::Spline>(), index, to);
        case Type::Helix:
            if (index == 0) return translate();
            return stretch_helix(*kind.get_if<Type::Helix>(), index, to);
        case Type::Ray:
        case Type::XLine: {
            if (index == 0) return translate();
            EntityKind out = kind;
            ent::RayLine& r = *out.as<ent::RayLine>();
            // The direction is made from base to point, so a point on the base would leave none.
            if (r.base.xy().near(to, kTiny)) return std::nullopt;
            r.dir = (to - r.base.xy()).normalized().to3();
            return out;
        }
        case Type::Insert: {
            if (index == 0) return translate();
            ent::Insert r = *kind.get_if<Type::Insert>();
            // A locked attribute stays where its block puts it.
            if (r.attribs[index - 1].lock_position) return std::nullopt;
            ent::Text& t = r.attribs[index - 1].text;
            // Both anchors move by the same offset, or an aligned attribute text would lose the
            // relation between them.
            move_xy(t.insert, d);
            if (t.alignPt) move_xy(*t.alignPt, d);
            return with(std::move(r));
        }
        case Type::Dimension: return stretch_dimension(*kind.get_if<Type::Dimension>(), index, to);
        case Type::MLeader: return stretch_mleader(*kind.get_if<Type::MLeader>(), index, d, to);
        case Type::Viewport: return stretch_viewport(*kind.get_if<Type::Viewport>(), grips, index, to);
        case Type::Table: return stretch_table(kind, *kind.get_if<Type::Table>(), index, d);
        case Type::Unknown: return std::nullopt;
        case Type::Point:
        case Type::Text:
        case Type::MText:
        case Type::AttDef:
        case Type::Image:
        case Type::Hatch:
        case Type::Region:
        case Type::Tolerance: return translate();
    }
    return std::nullopt;
}

// Also the gate for `grip_action`: what is listed here for a kind is what may be run on it, so an
// entry added here needs a branch there that can handle that kind.
std::vector<GripAction> grip_actions(const EntityKind& kind, std::size_t index) {
    using enum GripAction;
    switch (kind.type()) {
        case Type::LwPolyline: {
            const auto& r = *kind.get_if<Type::LwPolyline>();
            const auto g = poly_grip(r, index);
            if (!g) return {};
            if (g->kind == PolyGrip::Kind::Vertex) {
                if (r.vertices.size() < 3) return {AddVertex};
                return {AddVertex, RemoveVertex};
            }
            if (std::fabs(r.vertices[g->index].bulge) <= kStraight) return {AddVertex, ToArc};
            return {AddVertex, ToLine};
        }
        case Type::Arc:
            if (index == 0 || index == 2) return {Lengthen};
            if (index == 1) return {Radius};
            return {};
        case Type::Line:
            if (index == 0 || index == 2) return {Lengthen};
            return {};
        default: return {};
    }
}

std::optional<EntityKind> grip_action(const EntityKind& kind, std::size_t index, GripAction action,
                                      std::optional<Vec2> to, std::optional<double> value) {
    // Beyond refusing stray requests, this makes the unchecked `get_if` dereferences below valid:
    // vertex and segment options are offered for polylines only, the radius for arcs, lengthening
    // for arcs and lines.
    const auto offered = grip_actions(kind, index);
    if (std::find(offered.begin(), offered.end(), action) == offered.end()) return std::nullopt;
    if ((to && !finite(*to)) || (value && !std::isfinite(*value))) return std::nullopt;
    switch (action) {
        case GripAction::AddVertex: return add_vertex(*kind.get_if<Type::LwPolyline>(), index, to);
        case GripAction::RemoveVertex: return remove_vertex(*kind.get_if<Type::LwPolyline>(), index);
        case GripAction::ToArc: return to_arc(*kind.get_if<Type::LwPolyline>(), index, to);
        case GripAction::ToLine: return to_line(*kind.get_if<Type::LwPolyline>(), index);
        case GripAction::Lengthen:
            if (const auto* arc = kind.get_if<Type::Arc>()) return lengthen_arc(*arc, index, to, value);
            return lengthen_line(*kind.get_if<Type::Line>(), index, to, value);
        case GripAction::Radius: return arc_radius(*kind.get_if<Type::Arc>(), to, value);
    }
    return std::nullopt;
}

// Stretch gives none because it moves a single grip, which no matrix for the whole entity can
// express; none also stands for a degenerate scale or mirror line.
std::optional<Mat3> mode_matrix(GripMode mode, Vec2 base, Vec2 to) {
    switch (mode) {
        case GripMode::Stretch: return std::nullopt;
        case GripMode::Move: return Mat3::translation(to - base);
        // The angle is measured from the x axis, not from where the drag began: a point straight
        // above the base turns by 90°.
        case GripMode::Rotate: return Mat3::rotate_about(base, (to - base).angle());
        case GripMode::Scale: {
            // The distance itself is the factor: from (0,0) to (3,4) scales by 5.
            const double factor = base.dist(to);
            if (!(factor > kTiny) || std::isinf(factor)) return std::nullopt;
            return Mat3::scale_about(base, factor);
        }
        case GripMode::Mirror:
            if (!(base.dist(to) > kTiny)) return std::nullopt;
            return Mat3::mirror(base, to);
    }
    return std::nullopt;
}

EntityKind translated(const EntityKind& kind, double dx, double dy) {
    EntityKind out = kind;
    out.transform(Mat3::translation(dx, dy));
    return out;
}

// Needed whenever the major axis is replaced by one a quarter turn on: a point keeps its place
// only if its parameter drops by π/2. A stretch from π/2 to π becomes 0 to π/2.
void shift_params(ent::Ellipse& ellipse) {
    const double sweep = norm_angle(ellipse.end - ellipse.start);
    // A full ellipse covers the same curve wherever it starts. Shifting 0 and 2π would wrap both
    // to 3π/2 and lose the plain full range.
    if (sweep <= kTiny || std::fabs(sweep - kTau) <= kTiny) return;
    ellipse.start = norm_angle(ellipse.start - kPi / 2.0);
    ellipse.end = norm_angle(ellipse.end - kPi / 2.0);
}

}  // namespace brivok_engine::grips

// PLINE's segment options: which arc construction each option calls with which values, and the
// arc turned into a polyline segment.
#include <cmath>

#include "doc/drawing.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/draw/pline.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::draw {

namespace {

using brivok_geom::kTau;
using brivok_geom::norm_angle;
using brivok_geom::curve::Arc;
using State = PlineAsk::State;
using Outcome = PlineAsk::Outcome;
using kit::message;
namespace curves = cmd::curves;

// 2π less 1e-9: an included angle must stay below a full turn.
constexpr double kBelowFullTurn = 6.283185306179586;

// Returning the unexpected value itself lets functions with different result types share this,
// since it converts to each of them.
std::unexpected<EngineError> fail(std::string_view text) { return std::unexpected(message(text)); }

PlineAsk ask(State s, Vec2 carried = {}) { return PlineAsk{s, carried}; }

std::optional<PlineSegment> segment_of(Vec2 l, const std::optional<Arc>& arc) {
    // The constructions give no arc when their values do not fit together; that passes through, so
    // the preview shows nothing and a typed answer becomes a refusal.
    if (!arc) return std::nullopt;
    return arc_segment(l, *arc);
}

std::expected<Outcome, EngineError> segment_or_fail(std::optional<PlineSegment> seg) {
    if (!seg) return fail(msg::kInvalidArc);
    return *seg;
}

// A typed included angle: in the drawing's angle notation, clockwise when ANGDIR says so.
std::expected<double, EngineError> included_angle(const Session& session, const std::string& text) {
    const AngleSettings angles = session.angle_settings();
    auto a = units::parse_units(text, angles.aunits);
    if (!a || !std::isfinite(*a)) return fail(msg::kRequiresAngle);
    // The sign carries the sense of the arc: under a clockwise setting a typed 90 degrees becomes
    // -π/2.
    const double v = angles.clockwise ? -*a : *a;
    // The magnitude is tested, so negative angles are welcome, while 0 and a full 360 degrees are
    // refused.
    if (!(std::fabs(v) >= 1e-9 && std::fabs(v) < kBelowFullTurn)) return fail(msg::kIncludedAngleRange);
    return v;
}

// A distance typed or measured from l; none for any other input or a value that is not finite.
std::optional<double> distance(const Input& in, Vec2 l) {
    std::optional<double> d;
    if (in.is(Input::Kind::Text)) d = units::parse_distance(in.str());
    // A measured distance cannot be negative, so the larger arc that a negative radius or chord
    // length selects can only be reached by typing.
    if (in.is(Input::Kind::Point)) d = in.where().dist(l);
    if (d && !std::isfinite(*d)) return std::nullopt;
    return d;
}

// The chord of the included angle a on a circle of radius r, along the direction phi from l.
std::optional<PlineSegment> chord_segment(Vec2 l, double a, double r, double phi) {
    // The chord of angle a is 2r·sin(|a|/2): a radius of 10 and 90 degrees give about 14.14. The
    // sign of a is dropped for the length but still passed on to pick the side of the arc.
    const double chord = 2 * r * std::sin(std::fabs(a) / 2);
    return segment_of(l, curves::arc_sea(l, l + Vec2::from_angle(phi) * chord, a));
}

// The arc about c from l whose chord is s long (the larger arc for a negative s).
std::optional<PlineSegment> chord_length_segment(Vec2 l, Vec2 c, double s) {
    const double rho = (l - c).len();
    // Refuses a chord of no length, a centre lying on l, and a chord longer than the diameter,
    // allowing 1e-9 for rounding.
    if (!(std::fabs(s) >= 1e-12) || !(rho > 1e-9) || std::fabs(s) > 2 * rho + 1e-9) return std::nullopt;
    // The cap at 1 absorbs that allowance, since asin of anything larger is not a number. With a
    // radius of 5, s = 5 gives 60 degrees, and s = -5 the remaining 300.
    const double beta = 2 * std::asin(std::min(1.0, std::fabs(s) / (2 * rho)));
    return segment_of(l, curves::arc_sca(l, c, s > 0 ? beta : kTau - beta));
}

// The chord direction Enter takes at the radius step: the tangent turned by half the angle.
double default_direction(Vec2 t, double a) { return norm_angle(std::atan2(t.y, t.x)) + a / 2; }

}  // namespace

std::optional<PlineSegment> arc_segment(Vec2 l, const Arc& arc) {
    double sweep = norm_angle(arc.end - arc.start);
    // Equal start and end angles mean a full circle here, not an empty arc. Setting the sweep to a
    // full turn makes the next test refuse it, as one bulge cannot express a circle.
    if (sweep <= 1e-9) sweep = kTau;
    if (!(sweep >= 1e-9 && sweep < kBelowFullTurn)) return std::nullopt;
    const double tol = std::max(arc.radius, 1.0) * 1e-6;
    // A bulge is the tangent of a quarter of the sweep: a half circle gives 1, a quarter circle
    // about 0.414.
    if (arc.start_point().near(l, tol)) return PlineSegment{std::tan(sweep / 4), arc.end_point()};
    // The arc runs counterclockwise from start to end, so leaving from its end means travelling
    // clockwise, which a negative bulge says.
    if (arc.end_point().near(l, tol)) return PlineSegment{-std::tan(sweep / 4), arc.start_point()};
    return std::nullopt;
}

std::optional<PlineSegment> PlineAsk::segment_at(Vec2 l, Vec2 t, Vec2 p) const {
    // Read as the included angle only in the states that carry one there; other states use the
    // same field for a radius or a coordinate.
    const double a = carried.x;
    switch (state) {
        case State::AngleEnd: return segment_of(l, curves::arc_sea(l, p, a));
        case State::AngleCenter: return segment_of(l, curves::arc_sca(l, p, a));
        case State::DirectionEnd: return segment_of(l, curves::arc_sed(l, p, carried));
        case State::RadiusEnd: return segment_of(l, curves::arc_ser(l, p, carried.x));
        case State::SecondEnd: return segment_of(l, Arc::from_3_points(l, carried, p));
        // Only the direction from l to the point counts; the chord length follows from the angle
        // and radius already given.
        case State::AngleRadiusDir: return chord_segment(l, a, carried.y, norm_angle(std::atan2(p.y - l.y, p.x - l.x)));
        case State::CenterEnd: {
            const Vec2 c = carried;
            // A centre on the start point leaves no radius, and an end on the centre gives no
            // direction to end in.
            if (p.dist(c) <= 1e-12 || l.dist(c) <= 1e-12) return std::nullopt;
            return segment_of(l, Arc::from_start_center_end(l, c, p));
        }
        case State::Length: return PlineSegment{0.0, l + t * p.dist(l)};
        default: return std::nullopt;
    }
}

// The method is const and hands the next step back as a value, so the machine replaces its option
// only on success.
std::expected<Outcome, EngineError> PlineAsk::input(const Session& session, const Input& in, Vec2 l, Vec2 t) const {
    // Enter drops the option without a segment, except at the chord direction, where it accepts
    // the default.
    if (in.is(Input::Kind::Enter) && state != State::AngleRadiusDir) return Leave{};
    const bool point = in.is(Input::Kind::Point);
    const bool text = in.is(Input::Kind::Text);
    const Vec2 p = in.where();

    switch (state) {
        case State::Angle:
        case State::CenterAngle:
        case State::RadiusAngle: {
            if (point) return fail(msg::kInvalidArc);
            if (!text) break;
            auto a = included_angle(session, in.str());
            if (!a) return std::unexpected(a.error());
            if (state == State::Angle) return ask(State::AngleEnd, {*a, 0});
            // The radius was carried in x on this route. It moves to y and the angle takes x, the
            // layout AngleRadius also produces, so both routes share one final step.
            if (state == State::RadiusAngle) return ask(State::AngleRadiusDir, {*a, carried.x});
            return segment_or_fail(segment_of(l, curves::arc_sca(l, carried, *a)));
        }
        case State::AngleEnd:
            if (in.is_keyword("CEnter")) return ask(State::AngleCenter, carried);
            if (in.is_keyword("Radius")) return ask(State::AngleRadius, carried);
            // The same function serves the preview, so the segment accepted is the one shown for
            // that point.
            if (point) return segment_or_fail(segment_at(l, t, p));
            break;
        case State::AngleCenter:
        case State::DirectionEnd:
        case State::RadiusEnd:
        case State::SecondEnd:
            if (state == State::RadiusEnd && in.is_keyword("Angle")) return ask(State::RadiusAngle, carried);
            if (point) return segment_or_fail(segment_at(l, t, p));
            break;
        case State::AngleRadius: {
            auto r = distance(in, l);
            // Unlike the Radius option, this step refuses a negative radius: here the sign of the
            // angle already fixes the arc.
            if (!r || !(*r > 1e-12)) return fail(msg::kPositiveRadius);
            return ask(State::AngleRadiusDir, {carried.x, *r});
        }
        case State::AngleRadiusDir: {
            double phi = 0.0;
            if (in.is(Input::Kind::Enter)) {
                // The angle between tangent and chord is half the included angle, so this choice
                // makes the arc leave smoothly. Heading along +X with 90 degrees, the chord points
                // at 45.
                phi = default_direction(t, carried.x);
            } else if (point) {
                if (p.dist(l) <= 1e-12) return fail(msg::kRequiresDirection);
                phi = norm_angle(std::atan2(p.y - l.y, p.x - l.x));
            } else if (text) {
                auto d = session.angle_settings().direction(in.str());
                if (!d) return fail(msg::kRequiresAngle);
                phi = *d;
            } else {
                return fail(msg::kRequiresDirection);
            }
            return segment_or_fail(chord_segment(l, carried.x, carried.y, phi));
        }
        case State::Center:
        case State::Second:
            if (!point) break;
            // A centre at l would give a radius of 0, and a second point there would not define an
            // arc.
            if (!(p.dist(l) > 1e-12)) return fail(msg::kInvalidArc);
            return ask(state == State::Center ? State::CenterEnd : State::SecondEnd, p);
        case State::CenterEnd:
            if (in.is_keyword("Angle")) return ask(State::CenterAngle, carried);
            if (in.is_keyword("Length")) return ask(State::CenterLength, carried);
            if (point) return segment_or_fail(segment_at(l, t, p));
            break;
        case State::CenterLength: {
            auto s = distance(in, l);
            if (!s) return fail(msg::kRequiresDistance);
            return segment_or_fail(chord_length_segment(l, carried, *s));
        }
        case State::Direction: {
            if (point) {
                const Vec2 d = p - l;
                if (!(d.len() > 1e-9)) return fail(msg::kRequiresDirection);
                // The direction is carried as a unit vector, the same form the typed angle below
                // produces.
                return ask(State::DirectionEnd, d / d.len());
            }
            if (!text) return fail(msg::kRequiresDirection);
            auto phi = session.angle_settings().direction(in.str());
            if (!phi) return fail(msg::kRequiresAngle);
            return ask(State::DirectionEnd, Vec2::from_angle(*phi));
        }
        case State::Radius: {
            // A typed negative radius is kept: it selects the larger arc.
            auto r = distance(in, l);
            if (!r || !(std::fabs(*r) > 1e-12)) return fail(msg::kNonzeroRadius);
            return ask(State::RadiusEnd, {*r, 0});
        }
        case State::Length: {
            auto s = distance(in, l);
            if (!s || !(*s > 1e-12)) return fail(msg::kPositiveLength);
            return PlineSegment{0.0, l + t * *s};
        }
    }
    // Reached by the breaks above, when the kind of input or the keyword does not fit the current
    // step.
    return fail(msg::kPointOrKeyword);
}

Prompt PlineAsk::prompt(Vec2 l, Vec2 t, const Session& session) const {
    const Accept pt{.point = true, .enter = true};
    const Accept num{.number = true, .enter = true};
    const Accept pt_num{.point = true, .number = true, .enter = true};
    struct Row {
        const char* text;
        Accept accept;
        std::vector<std::string> keywords;
    };
    // The rows are indexed by the numeric value of State, so their order must follow the enum.
    // CenterEnd, for example, is 6 and takes the seventh row, with Angle and Length as keywords; a
    // state added in the enum needs its row at the same place.
    const Row rows[] = {
        {"Specify included angle", num, {}},
        {"Specify endpoint of arc", pt, {"CEnter", "Radius"}},
        {"Specify center point of arc", pt, {}},
        {"Specify radius of arc", pt_num, {}},
        {"Specify direction of chord for arc", pt_num, {}},
        {"Specify center point of arc", pt, {}},
        {"Specify endpoint of arc", pt, {"Angle", "Length"}},
        {"Specify included angle", num, {}},
        {"Specify length of chord", pt_num, {}},
        {"Specify the tangent direction for the start point of arc", pt_num, {}},
        {"Specify endpoint of the arc", pt, {}},
        {"Specify radius of arc", pt_num, {}},
        {"Specify endpoint of arc", pt, {"Angle"}},
        {"Specify included angle", num, {}},
        {"Specify second point on arc", pt, {}},
        {"Specify end point of arc", pt, {}},
        {"Specify length of line", pt_num, {}},
    };
    const Row& row = rows[static_cast<std::size_t>(state)];
    Prompt p(row.text, row.accept);
    p.style = PromptStyle::Or;
    p.keywords = row.keywords;
    // Steps that accept only a number get no base point.
    if (row.accept.point) p.base = l;
    if (state == State::AngleRadiusDir) {
        // The default shown as the drawing writes angles: from its base angle, in its sense.
        const double phi = default_direction(t, carried.x);
        if (auto doc = session.doc()) {
            // A header without AUPREC gives 0, so the default is shown in whole units.
            const int auprec = static_cast<int>((*doc)->header.i64("AUPREC", 0));
            p.default_answer = session.angle_settings().shown_direction(phi, auprec);
        } else {
            p.default_answer = units::format_angle(phi, 0, 0);
        }
    }
    return p;
}

}  // namespace brivok_engine::cmd::draw

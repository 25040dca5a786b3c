// The arc and circle value-sequence machine.
#include "engine/cmd/draw/arc_sequence.hpp"

#include <array>
#include <cmath>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::draw2 {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = draw::msg;
using brivok_geom::norm_angle;
using brivok_geom::curve::Arc;
using Kind = StepSpec::Kind;
using kit::message;

constexpr std::string_view kStart = "Specify start point of arc";
constexpr std::string_view kSecond = "Specify second point of arc";
constexpr std::string_view kEnd = "Specify end point of arc";
constexpr std::string_view kCenter = "Specify center point of arc";
constexpr std::string_view kAngle = "Specify included angle";
constexpr std::string_view kChord = "Specify length of chord";

constexpr StepSpec pt(std::string_view prompt) { return {prompt, Kind::Point, 0, 0}; }

// The step table, by variant; a two-step sequence leaves its third entry empty.
constexpr std::array<std::array<StepSpec, 3>, 14> kSteps{{
    {pt(kStart), pt(kSecond), pt(kEnd)},
    {pt(kStart), pt(kEnd), pt(kCenter)},
    {pt(kStart), pt(kCenter), pt(kEnd)},
    {pt(kStart), pt(kCenter), {kAngle, Kind::Angle, 2, 1}},
    {pt(kStart), pt(kCenter), {kChord, Kind::Length, 1, 0}},
    {pt(kStart), pt(kEnd), {kAngle, Kind::Direction, 1, 0}},
    {pt(kStart), pt(kEnd), {"Specify tangent direction for the start point of arc", Kind::Direction, 1, 0}},
    {pt(kStart), pt(kEnd), {"Specify radius of arc", Kind::Length, 2, 0}},
    {pt(kCenter), pt(kStart), pt(kEnd)},
    {pt(kCenter), pt(kStart), {kAngle, Kind::Angle, 1, 2}},
    {pt(kCenter), pt(kStart), {kChord, Kind::Length, 2, 0}},
    {pt("Specify center point for circle"), {"Specify diameter of circle", Kind::Length, 1, 0}, {}},
    {pt("Specify first end point of circle's diameter"), pt("Specify second end point of circle's diameter"), {}},
    {pt("Specify first point on circle"), pt("Specify second point on circle"), pt("Specify third point on circle")},
}};

// The keywords a variant offers with so many values given, and where each leads.
struct Switch {
    ArcV from;
    std::size_t given;
    std::string_view keyword;
    ArcV to;
};
constexpr Switch kSwitches[] = {
    {ArcV::ThreePoint, 0, "Center", ArcV::Cse},  {ArcV::ThreePoint, 1, "Center", ArcV::Sce},
    {ArcV::ThreePoint, 1, "End", ArcV::Sec},     {ArcV::Sec, 2, "Angle", ArcV::Sea},
    {ArcV::Sec, 2, "Direction", ArcV::Sed},      {ArcV::Sec, 2, "Radius", ArcV::Ser},
    {ArcV::Sce, 2, "Angle", ArcV::Sca},          {ArcV::Sce, 2, "chord Length", ArcV::Scl},
    {ArcV::Cse, 2, "Angle", ArcV::Csa},          {ArcV::Cse, 2, "chord Length", ArcV::Csl},
};

bool is_circle(ArcV v) { return v >= ArcV::CircleCd; }

const Vec2* point_at(const std::vector<StepValue>& values, std::uint8_t index) {
    if (index == 0 || index > values.size()) return nullptr;
    return std::get_if<Vec2>(&values[index - 1]);
}

// The rubber-band origin of a step: the last value for a point step when it is a point, else
// the value the step measures from (an angle's centre).
std::optional<Vec2> base_of(const std::vector<StepValue>& values, const StepSpec& step) {
    if (step.kind != Kind::Point) {
        if (const Vec2* from = point_at(values, step.from)) return *from;
        return std::nullopt;
    }
    if (values.empty()) return std::nullopt;
    if (const auto* last = std::get_if<Vec2>(&values.back())) return *last;
    return std::nullopt;
}

// The start point an arc was given and where it was drawn to: the end of the kept arc away from
// that start, its start when the arc ran clockwise. The next point and ARC's continuation go on
// from there, where the last point given (a centre, a direction) may lie elsewhere.
std::optional<std::pair<Vec2, Vec2>> arc_drawn(ArcV variant, const std::vector<StepValue>& values,
                                               const ent::EntityKind& made) {
    const auto* arc = made.get_if<ent::EntityKind::Type::Arc>();
    if (arc == nullptr) return std::nullopt;
    const auto steps = kSteps[static_cast<std::size_t>(variant)];
    for (std::size_t i = 0; i < values.size() && i < steps.size(); ++i) {
        const auto* start = std::get_if<Vec2>(&values[i]);
        if (steps[i].prompt != kStart || start == nullptr) continue;
        const Vec2 c = arc->center.xy();
        const double r = std::fabs(arc->radius);
        const Vec2 first = c + Vec2::from_angle(arc->start) * r, last = c + Vec2::from_angle(arc->end) * r;
        return std::pair{*start, first.dist(*start) <= last.dist(*start) ? last : first};
    }
    return std::nullopt;
}

}  // namespace

std::optional<ent::EntityKind> arc_entity(const std::optional<Arc>& a) {
    if (!a || !std::isfinite(a->center.x) || !std::isfinite(a->center.y) || !std::isfinite(a->radius) ||
        a->radius <= 1e-9 || !std::isfinite(a->start) || !std::isfinite(a->end)) {
        return std::nullopt;
    }
    return ent::Arc{a->center.to3(), a->radius, a->start, a->end};
}

namespace {

std::optional<ent::EntityKind> circle_entity(Vec2 c, double r) {
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(r) || !(r > 1e-12)) return std::nullopt;
    return ent::Circle{c.to3(), r};
}

}  // namespace

std::span<const StepSpec> steps_of(ArcV variant) {
    const auto& row = kSteps[static_cast<std::size_t>(variant)];
    return {row.data(), row[2].prompt.empty() ? 2u : 3u};
}

std::optional<StepValue> value_from_point(const std::vector<StepValue>& values, const StepSpec& step, Vec2 p) {
    if (step.kind == Kind::Point) return p;
    const Vec2* from = point_at(values, step.from);
    if (from == nullptr) return std::nullopt;
    switch (step.kind) {
        case Kind::Direction: return norm_angle(std::atan2(p.y - from->y, p.x - from->x));
        case Kind::Length: return from->dist(p);
        case Kind::Angle: {
            const Vec2* start = point_at(values, step.start);
            if (start == nullptr) return std::nullopt;
            return norm_angle(from->angle_to(p) - from->angle_to(*start));
        }
        case Kind::Point: break;
    }
    return std::nullopt;
}

std::optional<ent::EntityKind> build(ArcV variant, const std::vector<StepValue>& values) {
    const auto steps = steps_of(variant);
    if (values.size() != steps.size()) return std::nullopt;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const bool point = std::holds_alternative<Vec2>(values[i]);
        if (point != (steps[i].kind == Kind::Point)) return std::nullopt;
    }
    auto P = [&](std::size_t i) { return std::get<Vec2>(values[i]); };
    auto N = [&](std::size_t i) { return std::get<double>(values[i]); };
    namespace curves = cmd::curves;
    switch (variant) {
        case ArcV::ThreePoint: return arc_entity(Arc::from_3_points(P(0), P(1), P(2)));
        case ArcV::Sec: return arc_entity(Arc::from_start_center_end(P(0), P(2), P(1)));
        case ArcV::Sce: return arc_entity(Arc::from_start_center_end(P(0), P(1), P(2)));
        case ArcV::Cse: return arc_entity(Arc::from_start_center_end(P(1), P(0), P(2)));
        case ArcV::Sca: return arc_entity(curves::arc_sca(P(0), P(1), N(2)));
        case ArcV::Csa: return arc_entity(curves::arc_sca(P(1), P(0), N(2)));
        case ArcV::Scl: return arc_entity(curves::arc_scl(P(0), P(1), N(2)));
        case ArcV::Csl: return arc_entity(curves::arc_scl(P(1), P(0), N(2)));
        case ArcV::Sea: return arc_entity(curves::arc_sea(P(0), P(1), N(2)));
        case ArcV::Sed: return arc_entity(curves::arc_sed(P(0), P(1), Vec2::from_angle(N(2))));
        case ArcV::Ser: return arc_entity(curves::arc_ser(P(0), P(1), N(2)));
        case ArcV::CircleCd: {
            if (!std::isfinite(N(1)) || !(std::fabs(N(1)) > 1e-12)) return std::nullopt;
            return circle_entity(P(0), std::fabs(N(1)) * 0.5);
        }
        case ArcV::Circle2p: return circle_entity((P(1) - P(0)) * 0.5 + P(0), std::fabs(P(0).dist(P(1)) * 0.5));
        case ArcV::Circle3p: {
            auto c = brivok_geom::Circle::from_3_points(P(0), P(1), P(2));
            if (!c) return std::nullopt;
            return circle_entity(c->center, std::fabs(c->radius));
        }
    }
    return std::nullopt;
}

std::string SeqM::name() const { return is_circle(variant_) ? "CIRCLE" : "ARC"; }

Prompt SeqM::prompt(const Session&) const {
    if (continuation_) return continuation_prompt(continuation_);
    const auto steps = steps_of(variant_);
    if (values_.size() >= steps.size()) return Prompt("", Accept{});
    const StepSpec& step = steps[values_.size()];
    Prompt p(std::string(step.prompt),
             Accept{.point = true, .number = step.kind != Kind::Point, .enter = true});
    p.style = PromptStyle::Or;
    for (const Switch& s : kSwitches) {
        if (s.from == variant_ && s.given == values_.size()) p.keywords.emplace_back(s.keyword);
    }
    p.base = base_of(values_, step);
    return p;
}

Prompt continuation_prompt(const std::optional<Continuation>& from) {
    Prompt p("Specify end point of arc (hold Ctrl to switch direction)", Accept{.point = true, .enter = true});
    p.style = PromptStyle::Or;
    if (from) p.base = from->first;
    return p;
}

StepResult continue_arc(Session& session, const Continuation& from, const Input& in) {
    if (in.is(Input::Kind::Enter)) return Step::Cancel;
    if (!in.is(Input::Kind::Point)) return std::unexpected(message(msg::kPointRequired));
    auto arc = arc_entity(cmd::curves::arc_sed(from.first, in.where(), from.second));
    if (!arc) return std::unexpected(message(msg::kInvalidEndPoint));
    auto h = session.add_entity(std::move(*arc));
    if (!h) return std::unexpected(h.error());
    cmd::curves::note_arc_drawn(session, *h, from.first);
    return Step::Done;
}

void preview_continuation(const Continuation& from, Vec2 cursor, std::vector<ent::EntityKind>& out) {
    if (auto arc = arc_entity(cmd::curves::arc_sed(from.first, cursor, from.second))) out.push_back(std::move(*arc));
}

StepResult SeqM::append(Session& session, StepValue value) {
    const bool last = values_.size() + 1 >= steps_of(variant_).size();
    // Two of the points on one place leave no arc or circle for any later value: kept, the
    // machine would refuse every value after it until the command was cancelled.
    if (const auto* p = std::get_if<Vec2>(&value); p != nullptr && !last) {
        for (const StepValue& given : values_) {
            const auto* q = std::get_if<Vec2>(&given);
            if (q != nullptr && q->dist(*p) <= 1e-9) return std::unexpected(message(msg::kInvalidArcOrCircle));
        }
    }
    values_.push_back(value);
    if (!last) return Step::Continue;
    auto made = build(variant_, values_);
    if (!made) {
        values_.pop_back();
        return std::unexpected(message(msg::kInvalidArcOrCircle));
    }
    const auto* circle = made->get_if<ent::EntityKind::Type::Circle>();
    const double radius = circle != nullptr ? circle->radius : 0.0;
    const std::optional<std::pair<Vec2, Vec2>> drawn = arc_drawn(variant_, values_, *made);
    auto h = session.add_entity(std::move(*made));
    if (!h) return std::unexpected(h.error());
    if (drawn) {
        cmd::curves::note_arc_drawn(session, *h, drawn->first);
        session.set_last_point(drawn->second);
    }
    if (circle != nullptr) {
        auto drawing = session.doc_mut();
        if (!drawing) return std::unexpected(drawing.error());
        (*drawing)->header.set_f64("CIRCLERAD", radius);
    }
    return Step::Done;
}

StepResult SeqM::input(Session& session, const Input& in) {
    if (continuation_) return continue_arc(session, *continuation_, in);

    if (in.is(Input::Kind::Keyword)) {
        for (const Switch& s : kSwitches) {
            if (s.from == variant_ && s.given == values_.size() && in.str() == s.keyword) {
                variant_ = s.to;
                return Step::Continue;
            }
        }
        return std::unexpected(message(msg::kPointOrValue));
    }

    if (in.is(Input::Kind::Enter)) {
        if (variant_ != ArcV::ThreePoint || !values_.empty()) return Step::Cancel;
        auto end = cmd::curves::last_curve_end(session);
        if (!end) {
            session.echo(std::string(msg::kNoCurveToContinue));
            return Step::Cancel;
        }
        continuation_ = end;
        return Step::Continue;
    }

    const auto steps = steps_of(variant_);
    if (values_.size() >= steps.size()) return std::unexpected(message(msg::kPointOrValue));
    const StepSpec& step = steps[values_.size()];

    if (in.is(Input::Kind::Point)) {
        auto v = value_from_point(values_, step, in.where());
        if (!v) return Step::Continue;
        return append(session, *v);
    }
    if (!in.is(Input::Kind::Text) || step.kind == Kind::Point) return std::unexpected(message(msg::kPointOrValue));

    if (step.kind == Kind::Length) {
        auto d = units::parse_distance(in.str());
        if (!d) return std::unexpected(message(msg::kDistanceOrPoint));
        return append(session, *d);
    }
    const AngleSettings angles = session.angle_settings();
    // A direction follows the drawing's base angle and sense; an included angle is relative.
    auto a = variant_ == ArcV::Sed ? angles.direction(in.str()) : units::parse_units(in.str(), angles.aunits);
    if (!a) return std::unexpected(message(kit::msg::kValidAngle));
    return append(session, *a);
}

void SeqM::preview(const Session&, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    if (continuation_) {
        preview_continuation(*continuation_, cursor, out);
        return;
    }
    const auto steps = steps_of(variant_);
    if (values_.size() >= steps.size()) return;
    const StepSpec& step = steps[values_.size()];
    auto v = value_from_point(values_, step, cursor);
    if (!v) return;
    if (auto base = base_of(values_, step)) out.push_back(ent::Line{base->to3(), cursor.to3()});
    if (values_.size() + 1 == steps.size()) {
        auto with = values_;
        with.push_back(*v);
        if (auto made = build(variant_, with)) out.push_back(std::move(*made));
    }
}

MachineResult arc_machine(Session&) { return std::make_unique<SeqM>(ArcV::ThreePoint); }

}  // namespace brivok_engine::cmd::draw2

// LENGTHEN: the length of a curve, or a change of it at the end nearer a pick point (the other end
// stays): lines, arcs, open polylines with a straight end piece, elliptical arcs and open splines;
// by a delta, a percentage, a total, an angle for arcs, or up to a point.
#include <cmath>
#include <memory>

#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/in_range.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/plane.hpp"
#include "engine/cmd/modify/curve_edits.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/object_commands.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/cmd/modify/trim.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"
#include "geom/polyline.hpp"
#include "geom/spline.hpp"

namespace brivok_engine::cmd::modify2 {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = modify::msg;
using brivok_geom::kTau;
using brivok_geom::norm_angle;
using Kind = LengthenMode::Kind;
using Type = ent::EntityKind::Type;

using modify::internal::kTiny;
constexpr double kSweepTiny = 1e-9;

std::unexpected<EngineError> refuse(std::string_view text) { return std::unexpected(other(text)); }

bool is_angle(const LengthenMode& m) { return m.kind == Kind::DeltaAngle || m.kind == Kind::TotalAngle; }

// The sweep from a to b, a full turn when it is 1e-9 or less.
double sweep_of(double a, double b) {
    const double s = norm_angle(b - a);
    return s <= kSweepTiny ? kTau : s;
}

// Whether the start is the end that moves: only for a pick strictly nearer it.
bool start_moves(std::optional<Vec2> pick, Vec2 start, Vec2 end) {
    return pick && pick->dist(start) < pick->dist(end);
}

// The new length of a straight piece of length `now` within a curve of length `whole`, or of
// the whole curve for the length modes; `to` is the projection of the mode's point.
std::expected<double, EngineError> length_modes(const LengthenMode& m, double whole, double to) {
    switch (m.kind) {
        case Kind::Delta: return whole + m.value;
        case Kind::Percent: return whole * m.value / 100.0;
        case Kind::Total: return m.value;
        case Kind::To: return to;
        default: return refuse(msg::kAngleForArcs);
    }
}

std::expected<ent::EntityKind, EngineError> lengthen_line(const ent::Line& line, std::optional<Vec2> pick,
                                                         const LengthenMode& mode) {
    const bool start = start_moves(pick, line.a.xy(), line.b.xy());
    const Vec2 fixed = start ? line.b.xy() : line.a.xy();
    const Vec2 moving = start ? line.a.xy() : line.b.xy();
    const double len = fixed.dist(moving);
    if (!(len > kSweepTiny)) return refuse(msg::kZeroLine);
    const Vec2 d = (moving - fixed) / len;
    auto m = length_modes(mode, len, (mode.to - fixed).dot(d));
    if (!m) return std::unexpected(m.error());
    if (!(*m > kTiny) || !std::isfinite(*m)) return refuse(msg::kNotPositive);
    const Vec2 moved = fixed + d * *m;
    ent::Line out{fixed.to3(), moved.to3()};
    if (start) std::swap(out.a, out.b);
    return ent::EntityKind(out);
}

std::expected<ent::EntityKind, EngineError> lengthen_arc(const ent::Arc& arc, std::optional<Vec2> pick,
                                                        const LengthenMode& mode) {
    const double a0 = norm_angle(arc.start);
    const double a1 = norm_angle(arc.end);
    const double r = std::abs(arc.radius);
    const Vec2 c = arc.center.xy();
    const Vec2 at_start = c + Vec2::from_angle(a0) * r;
    const Vec2 at_end = c + Vec2::from_angle(a1) * r;
    const bool start = start_moves(pick, at_start, at_end);
    const double sweep = sweep_of(a0, a1);
    double l = 0.0;
    switch (mode.kind) {
        case Kind::Delta: l = mode.value / std::max(r, 1e-300) + sweep; break;
        case Kind::DeltaAngle: l = mode.value + sweep; break;
        case Kind::Percent: l = sweep * mode.value / 100.0; break;
        case Kind::Total: l = mode.value / std::max(r, 1e-300); break;
        case Kind::TotalAngle: l = mode.value; break;
        case Kind::To: {
            const double w = norm_angle(std::atan2(mode.to.y - c.y, mode.to.x - c.x));
            l = start ? norm_angle(a1 - w) : norm_angle(w - a0);
            if (!(l > kSweepTiny)) return refuse(msg::kArcRange);
            break;
        }
    }
    if (!(l > kTiny) || !(l < kTau - kSweepTiny)) return refuse(msg::kArcRange);
    ent::Arc out{{c.x, c.y, 0.0}, r, a0, norm_angle(a0 + l)};
    if (start) {
        out.start = norm_angle(a1 - l);
        out.end = a1;
    }
    return ent::EntityKind(out);
}

std::expected<ent::EntityKind, EngineError> lengthen_polyline(ent::LwPolyline p, std::optional<Vec2> pick,
                                                             const LengthenMode& mode) {
    const std::size_t n = p.vertices.size();
    if (p.closed || n < 2) return refuse(msg::kLengthenSelect);
    const bool start = start_moves(pick, p.vertices.front().p, p.vertices.back().p);
    // The end piece runs from a to b; at the start that is the first piece travelled backwards,
    // whose bulge is stored on its first vertex.
    const brivok_geom::PolyVertex& a = start ? p.vertices[1] : p.vertices[n - 2];
    Vec2& b = start ? p.vertices[0].p : p.vertices[n - 1].p;
    const double bulge = start ? p.vertices[0].bulge : a.bulge;
    if (std::abs(bulge) > kTiny) return refuse(msg::kEndArc);
    const double q = a.p.dist(b);
    if (!(q > kSweepTiny)) return refuse(msg::kZeroEndSegment);
    const Vec2 d = (b - a.p) / q;
    const double whole = brivok_geom::Polyline{p.vertices, false}.len();
    double change = 0.0;
    switch (mode.kind) {
        case Kind::Delta: change = mode.value; break;
        case Kind::Percent: change = whole * mode.value / 100.0 - whole; break;
        case Kind::Total: change = mode.value - whole; break;
        case Kind::To: change = (mode.to - a.p).dot(d) - q; break;
        default: return refuse(msg::kAngleForArcs);
    }
    const double m = q + change;
    if (!(m > kTiny) || !std::isfinite(m)) return refuse(msg::kNotPositive);
    b = a.p + d * m;
    modify::taper_on(p.vertices[start ? 0 : n - 2], start, m / q);
    return ent::EntityKind(std::move(p));
}

}  // namespace

namespace curve_edits {

std::expected<ent::EntityKind, EngineError> lengthen_ellipse(const ent::Ellipse& e, std::optional<Vec2> pick,
                                                            const LengthenMode& mode) {
    const double diff = e.end - e.start;
    const double sweep = norm_angle(diff);
    if (!std::isfinite(diff) || sweep <= kSweepTiny || std::abs(sweep - kTau) <= kSweepTiny) {
        return refuse(msg::kLengthenClosedEllipse);
    }
    const brivok_geom::curve::Ellipse curve = plane_ellipse(e);
    const bool start = start_moves(pick, curve.point_at(e.start), curve.point_at(e.end));
    ent::Ellipse out = e;
    out.center.z = 0.0;
    out.major.z = 0.0;
    if (mode.kind == Kind::To) {
        const double p = curve.param_of(mode.to);
        const double s = start ? norm_angle(e.end - p) : norm_angle(p - e.start);
        if (!(s > kSweepTiny) || !(s < kTau - kSweepTiny)) return refuse(msg::kNotPositive);
        (start ? out.start : out.end) = p;
        return ent::EntityKind(out);
    }
    if (is_angle(mode)) return refuse(msg::kAngleForArcs);
    auto h = length_modes(mode, curve.length(), 0.0);
    if (!h) return std::unexpected(h.error());
    if (!(*h > kTiny) || !std::isfinite(*h)) return refuse(msg::kNotPositive);
    brivok_geom::curve::Ellipse whole = curve;
    whole.start = 0.0;
    whole.end = 0.0;
    const double perimeter = whole.length();
    if (*h >= perimeter - std::max(perimeter, 1.0) * 1e-9) return refuse(msg::kFullEllipse);
    const auto p = start ? curve.param_at_length(e.end, -*h) : curve.param_at_length(e.start, *h);
    if (!p) return refuse(msg::kNotPositive);
    (start ? out.start : out.end) = norm_angle(*p);
    return ent::EntityKind(out);
}

std::expected<ent::EntityKind, EngineError> lengthen_spline(const brivok_geom::Spline& spline, std::optional<Vec2> pick,
                                                           const LengthenMode& mode) {
    if (spline.closed) return refuse(msg::kLengthenClosedSpline);
    if (!spline.is_valid()) return refuse(msg::kInvalidSpline);
    const auto [t0, t1] = spline.domain();
    const double whole = spline.length_between(t0, t1);
    const bool start = start_moves(pick, spline.eval(t0), spline.eval(t1));
    double h = 0.0;
    if (mode.kind == Kind::To) {
        const double e = start ? t0 : t1;
        const Vec2 out = start ? spline.unit_tangent(t0) * -1.0 : spline.unit_tangent(t1);
        const double w = curves::spline_param_of(spline, mode.to);
        const double beyond = out.dot(mode.to - spline.eval(e));
        if (std::abs(w - e) <= (t1 - t0) * 1e-9 && beyond > kSweepTiny) {
            h = whole + beyond;
        } else {
            h = start ? spline.length_between(w, t1) : spline.length_between(t0, w);
        }
    } else {
        auto m = length_modes(mode, whole, 0.0);
        if (!m) return std::unexpected(m.error());
        h = *m;
    }
    if (!(h > kSweepTiny) || !std::isfinite(h)) return refuse(msg::kNotPositive);
    if (h > whole + kTiny) {
        auto longer = spline.extended(!start, h - whole);
        if (!longer) return refuse(msg::kCannotLengthenSpline);
        return ent::EntityKind(std::move(*longer));
    }
    if (h >= whole - kTiny) return ent::EntityKind(spline);
    // A cut that the length finds a rounding beside a knot is at the knot: beside it, it would
    // leave a span of no length whose repeated control points stay in the spline.
    auto at_knot = [&](double t) {
        for (const double k : spline.knots) {
            if (std::abs(t - k) <= (t1 - t0) * 1e-9) return k;
        }
        return t;
    };
    const auto piece = start ? spline.sub_between(at_knot(spline.param_at_length(t1, -h)), t1)
                             : spline.sub_between(t0, at_knot(spline.param_at_length(t0, h)));
    if (!piece) return refuse(msg::kCannotLengthenSpline);
    return ent::EntityKind(std::move(*piece));
}

}  // namespace curve_edits

std::optional<Measure> measure_len(const ent::EntityKind& kind) {
    if (const auto* arc = kind.get_if<Type::Arc>()) {
        const double sweep = sweep_of(norm_angle(arc->start), norm_angle(arc->end));
        return Measure{std::abs(arc->radius) * sweep, sweep};
    }
    if (const auto* e = kind.get_if<Type::Ellipse>()) {
        if (!std::isfinite(e->start)) return Measure{0.0, std::nullopt};
        return Measure{curve_edits::plane_ellipse(*e).length(), std::nullopt};
    }
    if (const auto* s = kind.get_if<Type::Spline>(); s != nullptr && s->is_valid()) {
        const auto [t0, t1] = s->domain();
        return Measure{s->length_between(t0, t1), std::nullopt};
    }
    const auto chain = curves::Chain::of(kind);
    if (!chain) return std::nullopt;
    return Measure{chain->len(), std::nullopt};
}

std::expected<ent::EntityKind, EngineError> lengthen_kind(const ent::EntityKind& kind, std::optional<Vec2> pick,
                                                         const LengthenMode& mode) {
    auto longer = [&]() -> std::expected<ent::EntityKind, EngineError> {
        switch (kind.type()) {
            case Type::Line: return lengthen_line(*kind.get_if<Type::Line>(), pick, mode);
            case Type::Arc: return lengthen_arc(*kind.get_if<Type::Arc>(), pick, mode);
            case Type::LwPolyline: return lengthen_polyline(*kind.get_if<Type::LwPolyline>(), pick, mode);
            case Type::Ellipse: return curve_edits::lengthen_ellipse(*kind.get_if<Type::Ellipse>(), pick, mode);
            case Type::Spline: return curve_edits::lengthen_spline(*kind.get_if<Type::Spline>(), pick, mode);
            default: return refuse(msg::kLengthenSelect);
        }
    }();
    if (!longer) return longer;
    return curves::on_plane_of(kind, std::move(*longer));
}

namespace {

constexpr kit::Param kLengthenParams[] = {
    kit::handles(),       kit::point("pick"),        kit::number("delta"), kit::number("deltaAngle"),
    kit::number("percent"), kit::number("total"),    kit::number("totalAngle"), kit::point("to"),
};

// The first mode key given, in the documented order; a given value that is no number (no point
// for "to") is refused rather than passed over for the next key.
std::expected<std::optional<LengthenMode>, EngineError> mode_of(const kit::Params& p) {
    constexpr double kDeg = brivok_geom::kPi / 180.0;
    const struct {
        const char* key;
        Kind kind;
        double factor;
    } keys[] = {{"delta", Kind::Delta, 1.0},
                {"deltaAngle", Kind::DeltaAngle, kDeg},
                {"percent", Kind::Percent, 1.0},
                {"total", Kind::Total, 1.0},
                {"totalAngle", Kind::TotalAngle, kDeg}};
    for (const auto& k : keys) {
        auto v = p.opt_number(k.key);
        if (!v) return std::unexpected(v.error());
        if (*v) return std::optional<LengthenMode>(LengthenMode{k.kind, **v * k.factor, {}});
    }
    auto to = p.opt_point("to");
    if (!to) return std::unexpected(to.error());
    if (*to) return std::optional<LengthenMode>(LengthenMode{Kind::To, 0.0, **to});
    return std::optional<LengthenMode>();
}

double new_length(const ent::EntityKind& kind) {
    const auto m = measure_len(kind);
    return m ? m->length : 0.0;
}

std::expected<kit::Answer, EngineError> run_lengthen(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    if (handles->empty()) return std::unexpected(p.bad(msg::kHandleRequired));
    const Handle h = handles->front();
    auto e = curves::entity(session, h);
    if (!e) return std::unexpected(e.error());
    const auto mode = mode_of(p);
    if (!mode) return std::unexpected(mode.error());
    if (!*mode) {
        const auto m = measure_len(e->kind);
        if (!m) return refuse(msg::kCannotMeasure);
        kit::Answer a = kit::Answer::object();
        a.set("length", m->length);
        if (m->angle) {
            a.set("angle", *m->angle * 180.0 / brivok_geom::kPi);
        } else {
            a.set_null("angle");
        }
        return a;
    }
    if (curves::is_locked(session, h)) return refuse(kit::msg::kLockedLayer);
    const auto pick = p.opt_point("pick");
    if (!pick) return std::unexpected(pick.error());
    auto kind = lengthen_kind(e->kind, *pick, **mode);
    if (!kind) return std::unexpected(kind.error());
    const double len = new_length(*kind);
    if (auto r = set_kind(session, h, std::move(*kind)); !r) return std::unexpected(r.error());
    kit::Answer a = kit::Answer::object();
    a.set("handle", h).set("length", len);
    return a;
}

}  // namespace

namespace {

using InKind = Input::Kind;

enum class Stage : std::uint8_t { Measure, DeltaLength, DeltaAngle, Percent, TotalLength, TotalAngle, Change, DynamicEnd };

class LengthenM final : public Interactive {
public:
    std::string name() const override { return "LENGTHEN"; }

    StepResult begin(Session& session) override {
        session.set_selection({});
        return Step::Continue;
    }

    Prompt prompt(const Session&) const override {
        constexpr Accept kPick{.point = true, .enter = true};
        constexpr Accept kValue{.number = true, .enter = true};
        switch (stage_) {
            case Stage::Measure:
                return Prompt("Select an object to measure or", kPick)
                    .kw({"DElta", "Percent", "Total", "DYnamic"})
                    .with_default("DYnamic");
            case Stage::DeltaLength: return Prompt("Enter delta length or", kValue).kw({"Angle"}).with_default("0.0000");
            case Stage::DeltaAngle: return Prompt("Enter delta angle", kValue).with_default("0");
            case Stage::Percent: return Prompt("Enter percentage length", kValue).with_default("100.0000");
            case Stage::TotalLength: return Prompt("Specify total length or", kValue).kw({"Angle"}).with_default("1.0000");
            case Stage::TotalAngle: return Prompt("Specify total angle", kValue).with_default("57");
            case Stage::Change: return Prompt("Select an object to change or", kPick).kw({"Undo"});
            case Stage::DynamicEnd: return Prompt("Specify new end point", kPick);
        }
        return {};
    }

    StepResult input(Session& session, const Input& in) override {
        switch (stage_) {
            case Stage::Measure: return measure(session, in);
            case Stage::DeltaLength:
                if (in.is_keyword("Angle")) return go(Stage::DeltaAngle);
                return value(in, Kind::Delta, false, false, msg::kNeedDistance);
            case Stage::DeltaAngle: return value(in, Kind::DeltaAngle, true, false, msg::kNeedAngle, &session);
            case Stage::Percent: return value(in, Kind::Percent, false, true, msg::kNeedPercentage);
            case Stage::TotalLength:
                if (in.is_keyword("Angle")) return go(Stage::TotalAngle);
                return value(in, Kind::Total, false, true, msg::kNeedLength);
            case Stage::TotalAngle: return value(in, Kind::TotalAngle, true, false, msg::kNeedAngle, &session);
            case Stage::Change: return change(session, in);
            case Stage::DynamicEnd: return dynamic_end(session, in);
        }
        return Step::Continue;
    }

    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (stage_ != Stage::DynamicEnd || !dynamic_) return;
        auto e = curves::entity(session, dynamic_->first);
        if (!e) return;
        if (auto k = lengthen_kind(e->kind, dynamic_->second, LengthenMode{Kind::To, 0.0, cursor})) {
            out.push_back(std::move(*k));
        }
    }

private:
    StepResult go(Stage s) {
        stage_ = s;
        return Step::Continue;
    }

    StepResult measure(Session& session, const Input& in) {
        if (in.is(InKind::Point)) {
            const auto h = curves::pick_at(session, in.where());
            if (!h) return refuse(kit::msg::kInvalidSelection);
            auto e = curves::entity(session, *h);
            if (!e) return std::unexpected(e.error());
            const auto m = measure_len(e->kind);
            if (!m) {
                session.echo(std::string(msg::kCannotMeasure));
            } else if (m->angle) {
                session.echo(msg::current_length_angle(m->length, *m->angle * 180.0 / brivok_geom::kPi));
            } else {
                session.echo(msg::current_length(m->length));
            }
            return Step::Continue;
        }
        if (in.is_keyword("DElta")) return go(Stage::DeltaLength);
        if (in.is_keyword("Percent")) return go(Stage::Percent);
        if (in.is_keyword("Total")) return go(Stage::TotalLength);
        if (in.is_keyword("DYnamic") || in.is(InKind::Enter)) {
            dynamic_mode_ = true;
            return go(Stage::Change);
        }
        return refuse(msg::kLengthenInvalidInput);
    }

    // A typed length or angle sets the mode; anything else is refused with `need`.
    StepResult value(const Input& in, Kind kind, bool angle, bool positive, std::string_view need,
                     const Session* session = nullptr) {
        if (!in.is(InKind::Text)) return refuse(need);
        const auto v = angle ? units::parse_units(in.str(), session->angle_settings().aunits)
                             : units::parse_distance(in.str());
        if (!v || !std::isfinite(*v) || (positive && !(*v > 0.0))) return refuse(need);
        mode_ = LengthenMode{kind, *v, {}};
        return go(Stage::Change);
    }

    // Lengthens the object and remembers its kind from before for Undo.
    StepResult apply(Session& session, Handle h, std::optional<Vec2> pick, const LengthenMode& mode) {
        if (curves::is_locked(session, h)) return refuse(kit::msg::kLockedLayer);
        auto e = curves::entity(session, h);
        if (!e) return std::unexpected(e.error());
        auto kind = lengthen_kind(e->kind, pick, mode);
        if (!kind) return std::unexpected(kind.error());
        // A result the drawing can't hold is refused now, before Undo remembers it.
        if (auto r = kit::in_range(session, [&] { return set_kind(session, h, std::move(*kind)); }); !r) {
            return std::unexpected(r.error());
        }
        undo_.emplace_back(h, std::move(e->kind));
        return Step::Continue;
    }

    StepResult change(Session& session, const Input& in) {
        if (in.is(InKind::Enter)) return Step::Done;
        if (in.is_keyword("Undo")) {
            if (undo_.empty()) return Step::Continue;
            auto [h, kind] = std::move(undo_.back());
            undo_.pop_back();
            if (auto r = set_kind(session, h, std::move(kind)); !r) return std::unexpected(r.error());
            return Step::Continue;
        }
        if (!in.is(InKind::Point)) return refuse(msg::kLengthenInvalidInput);
        const auto h = curves::pick_at(session, in.where());
        if (!h) return refuse(kit::msg::kInvalidSelection);
        if (dynamic_mode_) {
            dynamic_ = std::pair{*h, in.where()};
            return go(Stage::DynamicEnd);
        }
        if (!mode_) return refuse(msg::kNoLengthenMode);
        return apply(session, *h, in.where(), *mode_);
    }

    StepResult dynamic_end(Session& session, const Input& in) {
        if (in.is(InKind::Enter)) return Step::Done;
        if (!in.is(InKind::Point)) return refuse(msg::kLengthenInvalidInput);
        auto r = apply(session, dynamic_->first, dynamic_->second, LengthenMode{Kind::To, 0.0, in.where()});
        if (!r) return r;
        return go(Stage::Change);
    }

    std::optional<LengthenMode> mode_;
    Stage stage_ = Stage::Measure;
    std::optional<std::pair<Handle, Vec2>> dynamic_;
    std::vector<std::pair<Handle, ent::EntityKind>> undo_;
    bool dynamic_mode_ = false;
};

}  // namespace

MachineResult lengthen_machine(Session&) { return std::make_unique<LengthenM>(); }

const kit::Register lengthen_commands{
    kit::Command("lengthen", "Lengthen", modify::kRowDefaults)
        .menu({"Modify", "Lengthen"})
        .aliases({"len"})
        .params(
            "{handle, pick?: [x,y] (end), delta? | deltaAngle? (deg) | percent? | total? | totalAngle? (deg) | "
            "to?: [x,y]} ({handle} alone measures)")
        .schema(kLengthenParams)
        .machine(&lengthen_machine)
        .run(&run_lengthen),
};

}  // namespace brivok_engine::cmd::modify2

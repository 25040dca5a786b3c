// ARC and its variants: the JSON faces, and the arc continuation machine. The other typed faces
// are the value-sequence machine (arc_sequence.hpp).
#include <cmath>

#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/arc_sequence.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/point_or_number.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::draw {

namespace {

using brivok_geom::norm_angle;
using brivok_geom::curve::Arc;

constexpr kit::Param kArcParams[] = {
    kit::point("p1"),     kit::point("p2"),
    kit::point("p3"),     kit::point("center"),
    kit::number("radius"), kit::value("start").described("number"),
    kit::value("end").described("number"),
};

// A start or end of the centre and radius form: the number, else the key's refusal as missing.
std::expected<double, EngineError> angle_of(const kit::Params& p, std::string_view key,
                                            const std::optional<kit::PointOrNumber>& v) {
    if (!v || !v->number) return std::unexpected(p.missing(key));
    return *v->number;
}

// The arc, and the point it is drawn from when the form gives one.
std::expected<std::pair<Arc, std::optional<Vec2>>, EngineError> arc_of(const kit::Params& p) {
    auto p1 = p.opt_point("p1");
    if (!p1) return std::unexpected(p1.error());
    auto p2 = p.opt_point("p2");
    if (!p2) return std::unexpected(p2.error());
    auto p3 = p.opt_point("p3");
    if (!p3) return std::unexpected(p3.error());
    if (*p1 && *p2 && *p3) {
        auto arc = Arc::from_3_points(**p1, **p2, **p3);
        if (!arc) return std::unexpected(p.bad(msg::kCollinear));
        return std::pair{*arc, std::optional<Vec2>(**p1)};
    }
    auto start = kit::opt_point_or_number(p, "start");
    if (!start) return std::unexpected(start.error());
    auto end = kit::opt_point_or_number(p, "end");
    if (!end) return std::unexpected(end.error());
    auto center = p.opt_point("center");
    if (!center) return std::unexpected(center.error());
    // The end point gives the end direction only; the arc runs counter-clockwise from the start.
    if (*start && (*start)->point && *center && *end && (*end)->point) {
        return std::pair{Arc::from_start_center_end(*(*start)->point, **center, *(*end)->point),
                         std::optional<Vec2>(*(*start)->point)};
    }
    if (!*center) return std::unexpected(p.bad(msg::kArcForms));
    auto radius = p.opt_number("radius");
    if (!radius) return std::unexpected(radius.error());
    if (!*radius) return std::unexpected(p.missing("radius"));
    if (**radius < 0) return std::unexpected(p.bad(msg::kRadiusPositive));
    auto a0 = angle_of(p, "start", *start);
    if (!a0) return std::unexpected(a0.error());
    auto a1 = angle_of(p, "end", *end);
    if (!a1) return std::unexpected(a1.error());
    // JSON angles are degrees.
    return std::pair{Arc{**center, **radius, units::direction_of_degrees(*a0), units::direction_of_degrees(*a1)},
                     std::optional<Vec2>()};
}

// {p1, p2, p3} | {start, center, end} | {center, radius, start, end (degrees)} -> {"handle"}
std::expected<kit::Answer, EngineError> run_arc(Session& session, const kit::Params& p) {
    auto arc = arc_of(p);
    if (!arc) return std::unexpected(arc.error());
    auto made = draw2::arc_entity(arc->first);
    if (!made) return std::unexpected(p.bad(msg::kNotAnArc));
    auto h = session.add_entity(std::move(*made));
    if (!h) return std::unexpected(h.error());
    if (arc->second) curves::note_arc_drawn(session, *h, *arc->second);
    return kit::Answer::added(*h);
}

}  // namespace

const kit::Register arc_commands{
    kit::Command("arc", "Arc", kRowDefaults)
        .menu({"Draw", "Arc", "3 Points"})
        .aliases({"a"})
        .params("{p1, p2, p3} | {center, radius, start, end (degrees)} | {start, center, end}")
        .schema(kArcParams)
        .machine(&draw2::arc_machine)
        .run(&run_arc),
};

}  // namespace brivok_engine::cmd::draw

namespace brivok_engine::cmd::draw2 {

namespace {

namespace msg = draw::msg;
using brivok_geom::norm_angle;
using brivok_geom::curve::Arc;

// Adds the arc drawn from `from`, noted as the typed face notes it.
std::expected<kit::Answer, EngineError> add_arc(Session& session, std::string_view id, const std::optional<Arc>& arc,
                                                Vec2 from, std::string_view refusal) {
    auto made = arc_entity(arc);
    if (!made) return std::unexpected(bad(id, refusal));
    auto h = session.add_entity(std::move(*made));
    if (!h) return std::unexpected(h.error());
    curves::note_arc_drawn(session, *h, from);
    return kit::Answer::added(*h);
}

// Degrees, or a vector [dx, dy] / {x, y} of some length; radians in [0, 2π).
std::expected<std::optional<double>, EngineError> direction_of(const kit::Params& p) {
    auto v = kit::opt_point_or_number(p, "direction");
    if (!v) return std::unexpected(v.error());
    if (!*v) return std::optional<double>();
    if ((*v)->number) return std::optional<double>(*(*v)->number * units::kRadiansPerDegree);
    const Vec2 d = *(*v)->point;
    if (!(std::hypot(d.x, d.y) > 1e-12)) return std::unexpected(p.refuse("direction"));
    return std::optional<double>(norm_angle(std::atan2(d.y, d.x)));
}

// The nine rows share one run, which takes every construction whatever its row names; each
// row's own keys are optional all the same.
constexpr kit::Param kArcSceParams[] = {
    kit::point("start").defaulted(),
    kit::point("center").defaulted(),
    kit::point("end").defaulted(),
    kit::number("angle").unlisted(),
    kit::number("length").unlisted(),
    kit::number("radius").unlisted(),
    kit::value("direction").refused_as(msg::kStartEndNeeds).unlisted(),
};
constexpr kit::Param kArcScaParams[] = {
    kit::point("start").defaulted(),
    kit::point("center").defaulted(),
    kit::point("end").unlisted(),
    kit::number("angle").defaulted(),
    kit::number("length").unlisted(),
    kit::number("radius").unlisted(),
    kit::value("direction").refused_as(msg::kStartEndNeeds).unlisted(),
};
constexpr kit::Param kArcSclParams[] = {
    kit::point("start").defaulted(),
    kit::point("center").defaulted(),
    kit::point("end").unlisted(),
    kit::number("angle").unlisted(),
    kit::number("length").defaulted(),
    kit::number("radius").unlisted(),
    kit::value("direction").refused_as(msg::kStartEndNeeds).unlisted(),
};
constexpr kit::Param kArcSeaParams[] = {
    kit::point("start").defaulted(),
    kit::point("center").unlisted(),
    kit::point("end").defaulted(),
    kit::number("angle").defaulted(),
    kit::number("length").unlisted(),
    kit::number("radius").unlisted(),
    kit::value("direction").refused_as(msg::kStartEndNeeds).unlisted(),
};
constexpr kit::Param kArcSedParams[] = {
    kit::point("start").defaulted(),
    kit::point("center").unlisted(),
    kit::point("end").defaulted(),
    kit::number("angle").unlisted(),
    kit::number("length").unlisted(),
    kit::number("radius").unlisted(),
    kit::value("direction").refused_as(msg::kStartEndNeeds).defaulted(),
};
constexpr kit::Param kArcSerParams[] = {
    kit::point("start").defaulted(),
    kit::point("center").unlisted(),
    kit::point("end").defaulted(),
    kit::number("angle").unlisted(),
    kit::number("length").unlisted(),
    kit::number("radius").defaulted(),
    kit::value("direction").refused_as(msg::kStartEndNeeds).unlisted(),
};
constexpr kit::Param kArcCseParams[] = {
    kit::point("start").defaulted(),
    kit::point("center").defaulted(),
    kit::point("end").defaulted(),
    kit::number("angle").unlisted(),
    kit::number("length").unlisted(),
    kit::number("radius").unlisted(),
    kit::value("direction").refused_as(msg::kStartEndNeeds).unlisted(),
};
constexpr kit::Param kArcCsaParams[] = {
    kit::point("start").defaulted(),
    kit::point("center").defaulted(),
    kit::point("end").unlisted(),
    kit::number("angle").defaulted(),
    kit::number("length").unlisted(),
    kit::number("radius").unlisted(),
    kit::value("direction").refused_as(msg::kStartEndNeeds).unlisted(),
};
constexpr kit::Param kArcCslParams[] = {
    kit::point("start").defaulted(),
    kit::point("center").defaulted(),
    kit::point("end").unlisted(),
    kit::number("angle").unlisted(),
    kit::number("length").defaulted(),
    kit::number("radius").unlisted(),
    kit::value("direction").refused_as(msg::kStartEndNeeds).unlisted(),
};

// The nine constructions, chosen by the members present: {start, center, end | angle | length} or
// {start, end, angle | direction | radius}. The refusals name ARC, as the rows are its options.
std::expected<kit::Answer, EngineError> run_arc_variant(Session& session, const kit::Params& p) {
    constexpr std::string_view kId = "arc";
    auto start = p.opt_point("start");
    if (!start) return std::unexpected(start.error());
    auto center = p.opt_point("center");
    if (!center) return std::unexpected(center.error());
    auto end = p.opt_point("end");
    if (!end) return std::unexpected(end.error());
    auto angle = p.opt_number("angle");
    if (!angle) return std::unexpected(angle.error());
    if (*angle) **angle *= units::kRadiansPerDegree;
    auto length = p.opt_number("length");
    if (!length) return std::unexpected(length.error());
    auto radius = p.opt_number("radius");
    if (!radius) return std::unexpected(radius.error());
    auto direction = direction_of(p);
    if (!direction) return std::unexpected(bad(kId, msg::kStartEndNeeds));
    if (!*start) return std::unexpected(bad(kId, msg::kGiveStart));
    std::optional<Arc> arc;
    if (*center) {
        if (*end) {
            arc = Arc::from_start_center_end(**start, **center, **end);
        } else if (*angle) {
            arc = curves::arc_sca(**start, **center, **angle);
        } else if (*length) {
            arc = curves::arc_scl(**start, **center, **length);
        } else {
            return std::unexpected(bad(kId, msg::kStartCenterNeeds));
        }
    } else {
        if (!*end) return std::unexpected(bad(kId, msg::kGiveStart));
        if (*angle) {
            arc = curves::arc_sea(**start, **end, **angle);
        } else if (*direction) {
            arc = curves::arc_sed(**start, **end, Vec2::from_angle(**direction));
        } else if (*radius) {
            arc = curves::arc_ser(**start, **end, **radius);
        } else {
            return std::unexpected(bad(kId, msg::kStartEndNeeds));
        }
    }
    return add_arc(session, kId, arc, **start, msg::kNotAnArc);
}

// The row's second form follows a remark, where the schema check reads no keys.
constexpr kit::Param kArcContinueParams[] = {
    kit::point("end").required(),
    kit::point("start").unlisted(),
    kit::value("direction").described("degrees or [dx, dy]").unlisted(),
};

// {end} continues the last line, arc or open polyline; {start, direction, end} sets the tangent.
std::expected<kit::Answer, EngineError> run_arc_continue(Session& session, const kit::Params& p) {
    auto end = p.point("end");
    if (!end) return std::unexpected(end.error());
    auto start = p.opt_point("start");
    if (!start) return std::unexpected(start.error());
    auto direction = direction_of(p);
    if (!direction) return std::unexpected(direction.error());
    std::optional<std::pair<Vec2, Vec2>> from;
    if (*start && *direction) {
        from = std::pair{**start, Vec2::from_angle(**direction)};
    } else {
        from = curves::last_curve_end(session);
        if (!from) return std::unexpected(p.bad(msg::kNothingToContinue));
    }
    return add_arc(session, p.id(), curves::arc_sed(from->first, *end, from->second), from->first,
                   msg::kEndOnTangent);
}


// The tangent arc from the end of the last line, arc or open polyline.
class ArcContinueM final : public Interactive {
public:
    std::string name() const override { return "ARC"; }

    StepResult begin(Session& session) override {
        from_ = curves::last_curve_end(session);
        if (from_) return Step::Continue;
        session.echo(std::string(msg::kNoCurveToContinue));
        return Step::Cancel;
    }

    Prompt prompt(const Session&) const override { return continuation_prompt(from_); }

    StepResult input(Session& session, const Input& in) override {
        if (!from_) return Step::Cancel;
        return continue_arc(session, *from_, in);
    }

    void preview(const Session&, Vec2 cursor, std::vector<brivok_doc::entity::EntityKind>& out) const override {
        if (from_) preview_continuation(*from_, cursor, out);
    }

private:
    std::optional<Continuation> from_;
};

MachineResult arc_continue_machine(Session&) { return std::make_unique<ArcContinueM>(); }

}  // namespace

// The machines of the nine variant rows.
MachineResult arc_sce_machine(Session&) { return std::make_unique<SeqM>(ArcV::Sce); }
MachineResult arc_sca_machine(Session&) { return std::make_unique<SeqM>(ArcV::Sca); }
MachineResult arc_scl_machine(Session&) { return std::make_unique<SeqM>(ArcV::Scl); }
MachineResult arc_sea_machine(Session&) { return std::make_unique<SeqM>(ArcV::Sea); }
MachineResult arc_sed_machine(Session&) { return std::make_unique<SeqM>(ArcV::Sed); }
MachineResult arc_ser_machine(Session&) { return std::make_unique<SeqM>(ArcV::Ser); }
MachineResult arc_cse_machine(Session&) { return std::make_unique<SeqM>(ArcV::Cse); }
MachineResult arc_csa_machine(Session&) { return std::make_unique<SeqM>(ArcV::Csa); }
MachineResult arc_csl_machine(Session&) { return std::make_unique<SeqM>(ArcV::Csl); }
MachineResult circle_cd_machine(Session&) { return std::make_unique<SeqM>(ArcV::CircleCd); }
MachineResult circle_2p_machine(Session&) { return std::make_unique<SeqM>(ArcV::Circle2p); }
MachineResult circle_3p_machine(Session&) { return std::make_unique<SeqM>(ArcV::Circle3p); }


const kit::Register arc_variant_commands{
    kit::Command("arc.sce", "Start, Center, End", draw::kRowDefaults)
        .menu({"Draw", "Arc", "Start, Center, End"})
        .params("{start, center, end}")
        .schema(kArcSceParams)
        .machine(&arc_sce_machine)
        .run(&run_arc_variant),
    kit::Command("arc.sca", "Start, Center, Angle", draw::kRowDefaults)
        .menu({"Draw", "Arc", "Start, Center, Angle"})
        .params("{start, center, angle (degrees, + = CCW)}")
        .schema(kArcScaParams)
        .machine(&arc_sca_machine)
        .run(&run_arc_variant),
    kit::Command("arc.scl", "Start, Center, Length", draw::kRowDefaults)
        .menu({"Draw", "Arc", "Start, Center, Length"})
        .params("{start, center, length (chord; negative = major arc)}")
        .schema(kArcSclParams)
        .machine(&arc_scl_machine)
        .run(&run_arc_variant),
    kit::Command("arc.sea", "Start, End, Angle", draw::kRowDefaults)
        .menu({"Draw", "Arc", "Start, End, Angle"})
        .params("{start, end, angle (degrees, + = CCW)}")
        .schema(kArcSeaParams)
        .machine(&arc_sea_machine)
        .run(&run_arc_variant),
    kit::Command("arc.sed", "Start, End, Direction", draw::kRowDefaults)
        .menu({"Draw", "Arc", "Start, End, Direction"})
        .params("{start, end, direction (degrees | [dx,dy])}")
        .schema(kArcSedParams)
        .machine(&arc_sed_machine)
        .run(&run_arc_variant),
    kit::Command("arc.ser", "Start, End, Radius", draw::kRowDefaults)
        .menu({"Draw", "Arc", "Start, End, Radius"})
        .params("{start, end, radius (negative = major arc)}")
        .schema(kArcSerParams)
        .machine(&arc_ser_machine)
        .run(&run_arc_variant),
    kit::Command("arc.cse", "Center, Start, End", draw::kRowDefaults)
        .menu({"Draw", "Arc", "Center, Start, End"})
        .params("{center, start, end}")
        .schema(kArcCseParams)
        .machine(&arc_cse_machine)
        .run(&run_arc_variant),
    kit::Command("arc.csa", "Center, Start, Angle", draw::kRowDefaults)
        .menu({"Draw", "Arc", "Center, Start, Angle"})
        .params("{center, start, angle (degrees)}")
        .schema(kArcCsaParams)
        .machine(&arc_csa_machine)
        .run(&run_arc_variant),
    kit::Command("arc.csl", "Center, Start, Length", draw::kRowDefaults)
        .menu({"Draw", "Arc", "Center, Start, Length"})
        .params("{center, start, length (chord)}")
        .schema(kArcCslParams)
        .machine(&arc_csl_machine)
        .run(&run_arc_variant),
    kit::Command("arc.continue", "Continue", draw::kRowDefaults)
        .menu({"Draw", "Arc", "Continue"})
        .params("{end} (tangent from the last line/arc) | {start, direction, end}")
        .schema(kArcContinueParams)
        .machine(&arc_continue_machine)
        .run(&run_arc_continue),
};

}  // namespace brivok_engine::cmd::draw2

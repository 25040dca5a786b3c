// DONUT: filled rings and discs, each a closed polyline of two half circles whose constant width
// fills the band between the inside and the outside diameter. The typed face asks both
// diameters once (defaults DONUTID and DONUTOD) and then places a donut at every centre given.
#include <cmath>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/in_range.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::draw {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::PolyVertex;
using kit::message;

constexpr double kInsideDefault = kDonutInside;
constexpr double kOutsideDefault = kDonutOutside;

// The row shows the diameters without "?", yet each has its default.
constexpr kit::Param kDonutParams[] = {
    kit::point("center").required(),
    kit::number("inside").zero_or_positive().defaulted(),
    kit::number("outside").positive().defaulted(),
};

ent::LwPolyline donut(Vec2 c, double inside, double outside) {
    const double m = (std::fabs(inside) + std::fabs(outside)) / 4;
    ent::LwPolyline p;
    p.vertices = {PolyVertex{{c.x - m, c.y}, 1.0}, PolyVertex{{c.x + m, c.y}, 1.0}};
    p.closed = true;
    p.const_width = std::fabs(std::fabs(outside) - std::fabs(inside)) / 2;
    return p;
}

double stored(const Session& session, std::string_view name, double fallback) {
    auto doc = session.doc();
    if (!doc) return fallback;
    return (*doc)->header.f64(name, fallback);
}

// {center, inside?, outside?} -> {"handle"}
std::expected<kit::Answer, EngineError> run_donut(Session& session, const kit::Params& p) {
    auto center = p.point("center");
    if (!center) return std::unexpected(center.error());
    auto inside = p.opt_number("inside");
    if (!inside) return std::unexpected(inside.error());
    auto outside = p.opt_number("outside");
    if (!outside) return std::unexpected(outside.error());
    const double di = inside->value_or(kInsideDefault), d_o = outside->value_or(kOutsideDefault);
    if (di > d_o) return std::unexpected(p.bad(msg::kInsideLarger));
    auto h = session.add_entity(donut(*center, di, d_o));
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}

class DonutM final : public Interactive {
public:
    std::string name() const override { return "DONUT"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override;

private:
    std::optional<double> inside_;
    std::optional<double> outside_;
};

Prompt DonutM::prompt(const Session& session) const {
    const auto diameter = [](std::string text, double shown) {
        Prompt p(std::move(text), Accept{.number = true, .enter = true});
        p.style = PromptStyle::Or;
        p.default_answer = fmt::format("{:.4f}", shown);
        return p;
    };
    if (!inside_) return diameter("Specify inside diameter of donut", stored(session, "DONUTID", kInsideDefault));
    if (!outside_) return diameter("Specify outside diameter of donut", stored(session, "DONUTOD", kOutsideDefault));
    Prompt p("Specify center of donut", Accept{.point = true, .enter = true});
    p.style = PromptStyle::Or;
    return p;
}

StepResult DonutM::input(Session& session, const Input& in) {
    if (!inside_ || !outside_) {
        const bool asking_inside = !inside_;
        std::optional<double> d;
        if (in.is(Input::Kind::Text)) {
            d = units::parse_distance(in.str());
            if (!d) return std::unexpected(message(msg::kRequiresDistance));
            d = std::fabs(*d);
        } else if (in.is(Input::Kind::Enter)) {
            d = asking_inside ? stored(session, "DONUTID", kInsideDefault)
                              : stored(session, "DONUTOD", kOutsideDefault);
        } else {
            return Step::Continue;
        }
        if (asking_inside) {
            inside_ = d;
        } else {
            // Two diameters of nothing would make a donut of one point.
            if (!(std::fabs(*d) > 1e-12) && !(std::fabs(*inside_) > 1e-12)) {
                return std::unexpected(message(msg::kPositiveNonzero));
            }
            outside_ = d;
        }
        return Step::Continue;
    }
    if (in.is(Input::Kind::Enter)) return Step::Done;
    if (!in.is(Input::Kind::Point)) return Step::Continue;
    // A donut the drawing can't hold is refused now; the donuts placed before it stay.
    auto h = kit::in_range(session, [&] { return session.add_entity(donut(in.where(), *inside_, *outside_)); });
    if (!h) return std::unexpected(h.error());
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    (*drawing)->header.set_f64("DONUTID", *inside_);
    (*drawing)->header.set_f64("DONUTOD", *outside_);
    return Step::Continue;
}

void DonutM::preview(const Session&, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    if (inside_ && outside_) out.push_back(donut(cursor, *inside_, *outside_));
}

MachineResult donut_machine(Session&) { return std::make_unique<DonutM>(); }

}  // namespace

const kit::Register donut_commands{
    kit::Command("donut", "Donut", kRowDefaults)
        .menu({"Draw", "Donut"})
        .aliases({"do", "doughnut"})
        .params("{center, inside, outside}")
        .schema(kDonutParams)
        .machine(&donut_machine)
        .run(&run_donut),
};

}  // namespace brivok_engine::cmd::draw

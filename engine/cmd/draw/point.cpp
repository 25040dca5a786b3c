// POINT and Multiple Point: the JSON face and the interactive machine.
#include "engine/cmd/draw/point.hpp"

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::draw {

namespace {

namespace ent = brivok_doc::entity;

std::expected<Handle, EngineError> add_point(Session& session, Vec2 p) {
    return session.add_entity(ent::Point{p.to3(), 0.0});
}

constexpr kit::Param kPointParams[] = {kit::point("at").unbounded(), kit::points("points").unbounded()};
// Multiple Point's row names its points alone, yet it takes a point `at` as POINT does.
constexpr kit::Param kPointMultipleParams[] = {kit::point("at").unlisted().unbounded(),
                                                kit::points("points").defaulted().unbounded()};

// POINT and Multiple Point: {at: [x,y]} (takes precedence) or {points: [...]} -> {"handles":
// [...]}; repeated points are not merged. Either key of the wrong form, or neither, gets the
// one refusal, under POINT's id for both rows.
std::expected<kit::Answer, EngineError> run_point(Session& session, const kit::Params& p) {
    const auto refused = [] { return std::unexpected(bad("point", msg::kAtOrPoints)); };
    auto at = p.opt_point("at");
    if (!at) return refused();
    auto list = p.opt_points("points");
    if (!list) return refused();
    std::vector<Vec2> pts;
    if (*at) {
        pts.push_back(**at);
    } else if (*list) {
        pts = std::move(**list);
    } else {
        return refused();
    }
    std::vector<Handle> made;
    made.reserve(pts.size());
    for (Vec2 p : pts) {
        auto h = add_point(session, p);
        if (!h) return std::unexpected(h.error());
        made.push_back(*h);
    }
    return kit::Answer::added(made);
}

MachineResult point_machine(Session&) { return std::make_unique<PointM>(false); }

MachineResult multiple_point_machine(Session&) { return std::make_unique<PointM>(true); }

}  // namespace

StepResult PointM::begin(Session& session) {
    std::int64_t mode = 0;
    double size = 0.0;
    if (auto d = session.doc()) {
        mode = (*d)->header.i64("PDMODE", 0);
        size = (*d)->header.f64("PDSIZE", 0.0);
    }
    session.echo(fmt::format("Current point modes:  PDMODE={}  PDSIZE={:.4f}", mode, size));
    return Step::Continue;
}

Prompt PointM::prompt(const Session&) const {
    Prompt p("Specify a point", Accept{.point = true, .enter = true});
    p.style = PromptStyle::Or;
    return p;
}

StepResult PointM::input(Session& session, const Input& in) {
    if (in.is(Input::Kind::Point)) {
        auto h = add_point(session, in.where());
        if (!h) return std::unexpected(h.error());
        return multiple_ ? Step::Continue : Step::Done;
    }
    if (in.is(Input::Kind::Enter)) return Step::Done;
    return Step::Continue;
}


const kit::Register point_commands{
    kit::Command("point", "Point", kRowDefaults)
        .menu({"Draw", "Point", "Single Point"})
        .aliases({"po"})
        .params("{at: [x,y]} | {points: [...]}")
        .schema(kPointParams)
        .machine(&point_machine)
        .run(&run_point),
    kit::Command("point.multiple", "Multiple Point", kRowDefaults)
        .menu({"Draw", "Point", "Multiple Point"})
        .params("{points: [...]}")
        .schema(kPointMultipleParams)
        .machine(&multiple_point_machine)
        .run(&run_point),
};

}  // namespace brivok_engine::cmd::draw

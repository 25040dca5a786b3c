// RAY: lines from a start point to infinity through a second point. The typed face keeps its
// start point and adds a ray for every further point until Enter.
#include <memory>
#include <optional>

#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::draw {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

constexpr kit::Param kRayParams[] = {kit::point("base").required(), kit::point("through").required()};

ent::EntityKind ray(Vec2 base, Vec2 dir) { return ent::EntityKind::of<Type::Ray>({base.to3(), dir.to3()}); }

// {base, through} -> {"handle"}
std::expected<kit::Answer, EngineError> run_ray(Session& session, const kit::Params& p) {
    auto base = p.point("base");
    if (!base) return std::unexpected(base.error());
    auto through = p.point("through");
    if (!through) return std::unexpected(through.error());
    const Vec2 d = (*through - *base).normalized();
    if (d == Vec2{}) return std::unexpected(p.bad(msg::kThroughEqualsBase));
    auto h = session.add_entity(ray(*base, d));
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}

class RayM final : public Interactive {
public:
    std::string name() const override { return "RAY"; }

    Prompt prompt(const Session&) const override {
        Prompt p(start_ ? "Specify through point" : "Specify start point", Accept{.point = true, .enter = true});
        p.style = PromptStyle::Or;
        p.base = start_;
        return p;
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (!in.is(Input::Kind::Point)) return Step::Continue;
        if (!start_) {
            start_ = in.where();
            return Step::Continue;
        }
        const Vec2 d = (in.where() - *start_).normalized();
        if (d == Vec2{}) return Step::Continue;
        if (auto h = session.add_entity(ray(*start_, d)); !h) return std::unexpected(h.error());
        return Step::Continue;
    }

    void preview(const Session&, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (start_ && start_->dist(cursor) > 1e-12) out.push_back(ray(*start_, (cursor - *start_).normalized()));
    }

private:
    std::optional<Vec2> start_;
};

MachineResult ray_machine(Session&) { return std::make_unique<RayM>(); }

}  // namespace


const kit::Register ray_commands{
    kit::Command("ray", "Ray", kRowDefaults)
        .menu({"Draw", "Ray"})
        .params("{base, through}")
        .schema(kRayParams)
        .machine(&ray_machine)
        .run(&run_ray),
};

}  // namespace brivok_engine::cmd::draw

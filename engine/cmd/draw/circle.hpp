// CIRCLE's machine and the tangent-circle machine it hands its "Ttr" option to (also the
// machine of the tangent circle rows).
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/cmd/kit/curves.hpp"
#include "engine/command.hpp"
#include "engine/interactive.hpp"

namespace brivok_engine::cmd::draw2 {

// The tangency object of the entity with this handle, picked at this point.
std::expected<curves::TanObj, EngineError> tan_obj(const Session& session, Handle handle, Vec2 pick);

// Two tangency picks then a radius, or three tangency picks.
class TanCircleM final : public Interactive {
public:
    explicit TanCircleM(bool with_radius) : with_radius_(with_radius) {}

    std::string name() const override { return "CIRCLE"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;

private:
    StepResult pick(Session& session, Vec2 p);
    StepResult radius(Session& session, const Input& in);

    std::vector<std::pair<curves::TanObj, Vec2>> picks_;
    bool with_radius_;
};

// The point-based circles' machines, with the arcs' (arc.cpp).
MachineResult circle_cd_machine(Session& session);
MachineResult circle_2p_machine(Session& session);
MachineResult circle_3p_machine(Session& session);
MachineResult circle_ttr_machine(Session& session);
MachineResult circle_ttt_machine(Session& session);

}  // namespace brivok_engine::cmd::draw2

namespace brivok_engine::cmd::draw {

// CIRCLERAD, the radius of the last circle; 0 when it is missing, unreadable or there is no
// document.
double last_radius(const Session& session);
// Adds the circle (centre, |radius|) and remembers the radius in CIRCLERAD.
std::expected<Handle, EngineError> finish_circle(Session& session, Vec2 center, double radius);

class CircleM final : public Interactive {
public:
    enum class Mode : std::uint8_t { Center, ThreePoint, TwoPoint, Ttr };

    std::string name() const override { return "CIRCLE"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    void preview(const Session& session, Vec2 cursor,
                 std::vector<brivok_doc::entity::EntityKind>& out) const override;

private:
    StepResult on_point(Session& session, Vec2 p);

    std::vector<Vec2> points_;
    std::unique_ptr<draw2::TanCircleM> sub_;
    bool diameter_ = false;
    Mode mode_ = Mode::Center;
};

MachineResult circle_machine(Session& session);

}  // namespace brivok_engine::cmd::draw

// The run functions and machine factories of the constraint commands, and the after-command
// hook with the module's registration.
#pragma once

#include <expected>

#include "doc/constraint.hpp"
#include "doc/drawing_fwd.hpp"
#include "engine/command.hpp"
#include "engine/hooks.hpp"

namespace brivok_engine::cmd::constraints {

using brivok_doc::constraint::ConstraintKind;

std::expected<Json, EngineError> run_geomconstraint(Session& session, const Json& params);
// The JSON face of one fixed kind; refusals name `geomconstraint`.
std::expected<Json, EngineError> run_gc(Session& session, const Json& params, ConstraintKind kind);
MachineResult geom_machine(Session& session);
MachineResult gc_machine(Session& session, ConstraintKind kind);

std::expected<Json, EngineError> run_autoconstrain(Session& session, const Json& params);
MachineResult autoconstrain_machine(Session& session);
std::expected<Json, EngineError> run_constraintinfer(Session& session, const Json& params);
MachineResult infer_machine(Session& session);
// Whether the drawing infers constraints while drawing (the CONSTRAINTINFER setting).
bool infers(const brivok_doc::Drawing& drawing);

// Keeps the active drawing's constraints satisfied after a command (see hook.cpp).
void after_command(Session& session, const hooks::DrawingPtr& before, bool ran);
// Infers constraints for the objects a command placed (the first step of the hook).
void infer_after(Session& session, const hooks::DrawingPtr& before);

}  // namespace brivok_engine::cmd::constraints

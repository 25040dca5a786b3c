// The dimension placement commands of the annotate rows: their JSON faces and the factories of
// their machines (linear.cpp, angular.cpp, arc_length.cpp, radial.cpp).
#pragma once

#include <expected>

#include "engine/command.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::annotate {

// dimlinear and dim: {p1, p2, at, rotation?, text?} | {object, at, ...}
std::expected<Json, EngineError> run_linear(Session& session, const Json& params);
// {p1, p2, at, text?}
std::expected<Json, EngineError> run_aligned(Session& session, const Json& params);
// {vertex, p1, p2, at} | {lines: [a, b], at} | {arc, at}
std::expected<Json, EngineError> run_angular(Session& session, const Json& params);
// {handle, at}
std::expected<Json, EngineError> run_arclen(Session& session, const Json& params);
// {handle, at?} | {center, point}
std::expected<Json, EngineError> run_radius(Session& session, const Json& params);
std::expected<Json, EngineError> run_diameter(Session& session, const Json& params);
// {feature, leader, xtype?}
std::expected<Json, EngineError> run_ordinate(Session& session, const Json& params);

MachineResult linear_machine(Session& session);
MachineResult aligned_machine(Session& session);
MachineResult angular_machine(Session& session);
MachineResult arclen_machine(Session& session);
MachineResult radius_machine(Session& session);
MachineResult diameter_machine(Session& session);
MachineResult ordinate_machine(Session& session);

}  // namespace brivok_engine::cmd::annotate

// The dimension placement commands of the annotate rows: their JSON faces and the factories of
// their machines (linear.cpp, angular.cpp, arc_length.cpp, radial.cpp).
#pragma once

#include <expected>
#include <string_view>

#include "engine/command.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::annotate {

// DIM is DIMLINEAR under another row: it runs DIMLINEAR's record, whose reads and refusals it
// shares.
std::expected<Json, EngineError> run_dim(Session& session, const Json& params);



// dimoverride: {handles?, <style fields or DIM* variables>, clear?, text?}; dimstyle.update: {handles?}
std::expected<Json, EngineError> run_override(Session& session, const Json& params);
std::expected<Json, EngineError> run_update(Session& session, const Json& params);

MachineResult override_machine(Session& session);
MachineResult update_machine(Session& session);
MachineResult linear_machine(Session& session);

namespace dimedit {
// dimbreak: {handles?, mode?, objects?, first?, second?, size?}
std::expected<Json, EngineError> run_dimbreak(Session& session, const Json& params);
MachineResult dimbreak_machine(Session& session);
}  // namespace dimedit

}  // namespace brivok_engine::cmd::annotate

// The utility commands: the calculator's commands (CAL and its pick command), FIND, and the
// measuring commands (radius, angle, and one entry for distance, radius, angle and area). None
// but FIND's replacement changes the drawing.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "engine/command.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::utility {

// {expr, vars?} | {convert: {type?, from, to, value}, vars?} | {units: true} | {pick, points}.
std::expected<Json, EngineError> run_cal(Session& session, const Json& params);
// {mode?, points}: `cal` with {"pick": mode (default point), "points": points}; its failures
// name `cal`.
std::expected<Json, EngineError> run_quickcalc_pick(Session& session, const Json& params);
MachineResult cal_machine(Session& session);

// {handle} | {handles} | the selection -> {diameter, message, radius} of the first object, an arc
// or a circle.
std::expected<Json, EngineError> run_radius(Session& session, const Json& params);
// {vertex, p1, p2} | {h1, h2} (two lines) -> {angle (degrees, [0, 180]), message}.
std::expected<Json, EngineError> run_angle(Session& session, const Json& params);
// {mode: distance|radius|angle|area (or d, r, a, ar; default distance), ...}: `dist`, the radius,
// the angle or `area` with the same parameters, their answer or failure unchanged.
std::expected<Json, EngineError> run_measuregeom(Session& session, const Json& params);

// {find, replace?, matchCase?, wholeWord?} -> {matches: [{count, handle, type}], message, total}:
// the objects of the current space whose texts hold `find`, in stored order; a search selects
// them, a replacement changes every accepted occurrence.
std::expected<Json, EngineError> run_find(Session& session, const Json& params);
// The text with every accepted occurrence of `find` replaced, and their count. Case is compared
// in lower-case form unless `match_case`; with `whole_word` an occurrence must not touch a letter
// or digit on either side. Occurrences never overlap ("aa" is twice in "aaaa"); an empty `find`
// matches nothing.
std::pair<std::string, std::size_t> replace_in(std::string_view text, std::string_view find,
                                               std::string_view replacement, bool match_case, bool whole_word);
MachineResult pick_machine(Session& session);

}  // namespace brivok_engine::cmd::utility

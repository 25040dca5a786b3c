// The settings module: the drafting toggles, the running object snaps, the drafting settings and
// the system variable commands. The aids are session state, not drawing state: they survive
// switching documents and are never undone; only DSETTINGS' snap and grid spacing go into the
// active drawing.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "engine/command.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"
#include "engine/settings.hpp"

namespace brivok_engine::cmd::settings {

// Flips a boolean drafting setting, or sets it from a boolean "on": {"on", "message"}; the
// message "<{name} on>" / "<{name} off>". Advances the active document's change counter.
std::expected<Json, EngineError> toggle(Session& session, const Json& params, bool Settings::*field,
                                        std::string_view name);

// The running object snap modes in table order: display name, bit, three-letter key.
struct SnapMode {
    std::string_view name;
    std::uint32_t bit;
    std::string_view key;
};
inline constexpr std::uint32_t kSnapsOff = 16384;
inline constexpr SnapMode kSnapModes[] = {
    {"Endpoint", 1, "end"},       {"Midpoint", 2, "mid"},         {"Center", 4, "cen"},
    {"Geometric Center", 1024, "gce"}, {"Node", 8, "nod"},        {"Quadrant", 16, "qua"},
    {"Intersection", 32, "int"},  {"Extension", 4096, "ext"},     {"Insertion", 64, "ins"},
    {"Perpendicular", 128, "per"}, {"Tangent", 256, "tan"},       {"Nearest", 512, "nea"},
    {"Apparent Intersection", 2048, "app"}, {"Parallel", 8192, "par"},
};

// {on?: bool, modes?: [...] | osmode?: n} -> {"on", "osmode", "modes", "message"}.
std::expected<Json, EngineError> run_osnap(Session& session, const Json& params);
// {snapunit?, gridunit?, polarang? (degrees), gridmajor?} -> the drafting settings.
std::expected<Json, EngineError> run_dsettings(Session& session, const Json& params);

// {name} -> {"name", "value"}.
std::expected<Json, EngineError> run_getvar(Session& session, const Json& params);
// {name, value} -> {"name", "value"} (the value as stored).
std::expected<Json, EngineError> run_setvar(Session& session, const Json& params);
// Every variable by name.
std::expected<Json, EngineError> run_sysvars(Session& session, const Json& params);
MachineResult setvar_machine(Session& session);

// A value on one line: a string as its text, an array as its elements' forms joined by ",",
// anything else as compact JSON.
std::string show_value(const Json& value);

}  // namespace brivok_engine::cmd::settings

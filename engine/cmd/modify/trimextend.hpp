// The faces of TRIM and EXTEND: the commands, the three gestures (one pick, a fence, a
// crossing window) turned into operations on single objects, and the typed machine. Every
// function takes an extend flag (false: TRIM, true: EXTEND); the geometry is in trim.hpp.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <vector>

#include "engine/cmd/modify/trim.hpp"
#include "engine/command.hpp"

namespace brivok_engine::cmd::trimextend {

using brivok_geom::Vec2;
using modify::EdgeOpts;

// The objects a gesture works on, each with its pick points in order.
struct PickRecord {
    Handle handle;
    std::vector<Vec2> picks;
};

// One operation on one object: EXTEND gives the object itself; TRIM the pieces left, and in
// quick mode an object that meets no cutting edge is erased (no pieces). Other failures are
// passed on and leave the drawing as it was. A trimmed object listed among the edges is
// listed as its pieces from then on (an erased one no longer), so it goes on cutting.
std::expected<std::vector<Handle>, EngineError> apply(Session& session, Handle handle, Vec2 pick, bool extend,
                                                      EdgeOpts& opts, bool quick);

// The objects the fence crosses, each worked on at every crossing in fence order. The number of
// successful operations; with none, the last failure, else "No objects found.".
std::expected<std::size_t, EngineError> fence(Session& session, std::span<const Vec2> points, bool extend,
                                              EdgeOpts& opts, bool quick);

// The objects inside or crossing the window, each worked on once at the point of its drawn
// geometry inside the window nearest the first corner. Counted as `fence`.
std::expected<std::size_t, EngineError> crossing(Session& session, Vec2 first, Vec2 opposite, bool extend,
                                                 EdgeOpts& opts, bool quick);

// Works through the records: each pick point acts on the piece of its object nearest it (within
// three pick tolerances), following the pieces a trim leaves; EXTEND stops at an object's first
// pick point that hits. Counted as `fence`.
std::expected<std::size_t, EngineError> run_picks(Session& session, std::span<const PickRecord> records, bool extend,
                                                  EdgeOpts& opts, bool quick, double tolerance);

// The factories of the machine of "trim" and "extend" (trim_machine.cpp).
MachineResult trim_machine(Session& session);
MachineResult extend_machine(Session& session);

}  // namespace brivok_engine::cmd::trimextend

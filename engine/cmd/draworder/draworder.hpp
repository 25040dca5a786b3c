// The draw order commands: chosen objects of the space where commands act moved to the front or
// back of its store, directly above or under reference objects, and all annotations to the front
// or all hatches to the back. Only positions in the store change.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"

namespace brivok_engine::cmd::draworder {

enum class DrawOrderKind : std::uint8_t { Front = 0, Back = 1, Above = 2, Under = 3 };
enum class AnnotationSet : std::uint8_t { Text = 0, Dimensions = 1, Leaders = 2, All = 3 };

// Moves the targets found in the active space (each once, whatever else is listed), keeping their
// relative order: to the top, to the bottom, directly above the topmost reference or directly under
// the bottom-most one. References that are targets or not in the space do not count; Above and
// Under without one fail with "no reference objects" before anything moves. Gives the number of
// targets found.
std::expected<std::size_t, EngineError> reorder(Session& session, std::span<const Handle> targets, DrawOrderKind kind,
                                                std::span<const Handle> references);
// The "reference" handles of a JSON call, read like "handles"; "`reference` (object handles) is
// required" for the command `id` when absent or null.
std::expected<std::vector<Handle>, EngineError> reference(const Json& params, const Session& session,
                                                          std::string_view id);
// The annotations of the set in the active space brought to the front:
// {"moved": n, "message": "{n} object(s) brought to front."}.
std::expected<Json, EngineError> annotations_to_front(Session& session, AnnotationSet set);

std::expected<Json, EngineError> run_draworder(Session& session, const Json& params);
std::expected<Json, EngineError> run_front(Session& session, const Json& params);
std::expected<Json, EngineError> run_back(Session& session, const Json& params);
std::expected<Json, EngineError> run_above(Session& session, const Json& params);
std::expected<Json, EngineError> run_under(Session& session, const Json& params);
std::expected<Json, EngineError> run_texttofront(Session& session, const Json& params);
std::expected<Json, EngineError> run_texts_to_front(Session& session, const Json& params);
std::expected<Json, EngineError> run_dimensions_to_front(Session& session, const Json& params);
std::expected<Json, EngineError> run_leaders_to_front(Session& session, const Json& params);
std::expected<Json, EngineError> run_all_to_front(Session& session, const Json& params);
std::expected<Json, EngineError> run_hatchtoback(Session& session, const Json& params);

MachineResult draworder_machine(Session& session);
MachineResult front_machine(Session& session);
MachineResult back_machine(Session& session);
MachineResult above_machine(Session& session);
MachineResult under_machine(Session& session);
MachineResult texttofront_machine(Session& session);

}  // namespace brivok_engine::cmd::draworder

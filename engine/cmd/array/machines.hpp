// What the array machines share: input readers, the preview and the factories.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/command.hpp"
#include "engine/interactive.hpp"
#include "engine/units.hpp"
#include "geom/bounds.hpp"
#include "geom/mat.hpp"

namespace brivok_engine::cmd::array {

// An error, nothing (the input is not for this reader) or a value.
template <class T>
using Read = std::expected<std::optional<T>, EngineError>;

// A number with exactly four decimals (1.5 reads "1.5000").
std::string fmt_number(double v);
// A whole number from 1 to the maximum; Enter keeps the current value.
Read<std::uint64_t> count(const Input& in, std::uint64_t current, std::uint64_t maximum);
// Yes or no from a keyword or text by its first letter; Enter keeps the current value.
std::optional<bool> yes_no(const Input& in, bool current);
// A nonzero distance: a point's distance from the base or typed text; Enter keeps the current.
Read<double> distance(const Input& in, Vec2 base, double current);
// A spacing from a total over n - 1 gaps (the whole total when n is 1), the total being a point's
// distance from `from` or typed text; Enter keeps the spacing.
Read<double> total(const Input& in, Vec2 from, std::uint64_t n, double spacing);
// A typed elevation (any finite distance up to 1e12 in size); Enter keeps the current value.
Read<double> elevation(const Input& in, double current);
// Typed text in the drawing's angle notation, as degrees; Enter keeps the current value.
Read<double> angle(const Input& in, double current, const AngleSettings& angles);
// At most 2000 shapes: the first 2000 objects' geometry placed by each transform in turn.
std::vector<brivok_doc::entity::EntityKind> preview_copies(const Session& session, std::span<const Handle> handles,
                                                          std::span<const brivok_geom::Mat3> mats);
// ARRAYASSOCIATIVITY: on unless it reads as the integer 0.
bool associativity(const Session& session);
// The union of the objects' boxes (model space and layouts).
brivok_geom::Bounds2 objects_box(const Session& session, std::span<const Handle> handles);

MachineResult rect_machine(Session& session);
MachineResult polar_machine(Session& session);
MachineResult array_machine(Session& session);
MachineResult path_machine(Session& session);
// The machines with their objects already chosen, defaults set and echoed (ARRAY hands over).
MachineResult rect_with(Session& session, std::vector<Handle> handles);
MachineResult polar_with(Session& session, std::vector<Handle> handles);
MachineResult path_with(Session& session, std::vector<Handle> handles);

namespace edit {
MachineResult edit_machine(Session& session);
MachineResult close_machine(Session& session);
}  // namespace edit

}  // namespace brivok_engine::cmd::array

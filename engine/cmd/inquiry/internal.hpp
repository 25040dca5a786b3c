// Helpers the inquiry commands share; not for other modules.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/kit/answers.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/doc_state.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::store {
class EntityStore;
}

namespace brivok_engine {
class Session;
class Input;
}  // namespace brivok_engine

namespace brivok_engine::cmd::inquiry::internal {

using brivok_geom::Vec2;

// The member under the key of object parameters; null when the parameters are not an object, the
// key is missing or its value is JSON null (all mean "not given").
const Json* member(const Json& params, std::string_view key);
// The entity store of the document's current space: its current layout's paper space (matched
// byte for byte), or model space when none is current; null when no layout has that name.
const brivok_doc::store::EntityStore* current_store(const DocState& doc);

// A distance in the active drawing's LUNITS and LUPREC (2 and 4 when missing or not integers, or
// without a document).
std::string fmt_d(const Session& session, double value);
// An area in the drawing's units: as fmt_d writes a number, except in feet and inches (LUNITS 3
// and 4), where a length text would read as a length: square inches then, and square feet beside
// them ("76670.00 sq in (532.4306 sq ft)").
std::string fmt_area(const Session& session, double value);
// A second moment of area (length to the fourth): in feet and inches a plain decimal of inches to
// the fourth, four decimals; otherwise as fmt_d writes it.
std::string fmt_moment(const Session& session, double value);
// A direction (radians, counter-clockwise from +X) in the drawing's AUNITS and AUPREC (0 and 0 by
// default), as the drawing reads a typed angle back: from ANGBASE in the ANGDIR sense, a
// surveyor's bearing as it names itself.
std::string fmt_dir(const Session& session, double radians);
// The direction from a to b as fmt_dir writes it; points that coincide point nowhere and show the
// angle 0, whatever the angle base.
std::string fmt_heading(const Session& session, Vec2 a, Vec2 b);

// The point a typed length gives at the end of a chain: along the last segment (along +X for a
// chain of one point or a last segment of no length). Input that is not typed text gives no point;
// text that is not a finite distance fails with "Requires a distance.", a point beyond the range
// of a drawing with the refusal of typed point text.
std::expected<std::optional<Vec2>, EngineError> length_input(const std::vector<Vec2>& points, const Input& in);
// Makes the chain's last point the session's last point, so that relative input goes on from
// where the chain now ends after Undo or a typed length (neither is a point input, so the
// session still holds the point given before). An empty chain leaves it.
void continue_from(Session& session, const std::vector<Vec2>& chain);

}  // namespace brivok_engine::cmd::inquiry::internal

// Helpers the modify and object-edit commands share; not for other families.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/cmd/kit/drawing_access.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"
#include "engine/json_fwd.hpp"
#include "engine/range.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {
class Session;
}  // namespace brivok_engine

namespace brivok_engine::cmd::modify::internal {

using brivok_geom::Vec2;

// ---- tolerances (drawing units, radians or plain factors) ----

// At most this is nothing: a length, a sweep, a bulge, the sine of an angle.
inline constexpr double kTiny = 1e-12;
// The same test where a value comes out of longer arithmetic (fillet and chamfer corners, offset
// curves), whose rounding the tighter one would take for a real size.
inline constexpr double kZero = 1e-9;

// ---- prompts of the select-then machines ----

// A point, or Enter for the default.
inline constexpr Accept kPointEnter{.point = true, .enter = true};
// The prompt with the base point its rubber band starts from, if any.
Prompt ask(std::string text, Accept accept, std::optional<Vec2> base = std::nullopt);

// A machine's own Undo: the drawing as it was before its last step, keeping the settings entered
// since (the header as it is now). Fails only without an active document.
std::expected<void, EngineError> take_back_to(Session& session, std::shared_ptr<const brivok_doc::Drawing> before);

// The write path and the locked-layer test of many objects (engine/cmd/kit/drawing_access.hpp).
using kit::DrawingAccess;
using kit::LockTest;

// ---- chains of pieces meeting end to end (JOIN) ----

// The handles in the given order without the curves (lines, arcs, ellipses, 2D polylines and
// splines) that lie in another space than the first curve listed: a join never pulls an object
// out of model space into a layout or back.
std::vector<Handle> in_first_space(const brivok_doc::Drawing& drawing, std::span<const Handle> handles);

// A piece's ends in its direction of travel.
struct Ends {
    Vec2 start;
    Vec2 end;
};
// A piece taken into a chain, travelled backwards when `reversed`.
struct Link {
    std::size_t piece = 0;
    bool reversed = false;
};
// The chain grown from piece 0, front to back. With S the chain's start and E its end, the next
// piece taken is the first in list order of those not yet taken whose start or end lies within
// `tol` of S or E; it is attached by the first rule that applies: its start at E (appended as
// it is), its end at E (appended reversed), its end at S (prepended as it is), else prepended
// reversed. Growth stops when no piece matches. Ends are found through a grid of cells of the
// tolerance's size, so a long polyline joins in time linear in its pieces.
std::vector<Link> grow_chain(std::span<const Ends> pieces, double tol);

// The largest displacement or offset distance STRETCH and OFFSET take (in each direction): the
// range of a drawing, beyond which the result has coordinates no picture can show.
inline constexpr double kMaxReach = range::kMaxCoordinate;
bool within_reach(double v);
bool within_reach(Vec2 d);

// The displacement of MOVE, COPY and STRETCH: "delta" when given, else "to" minus "from", each then
// required ("`from` ([x, y]) is required"); `to_required`: the schema declares "to" required.
std::expected<Vec2, EngineError> displacement(const kit::Params& p, bool to_required);

}  // namespace brivok_engine::cmd::modify::internal

// Helpers the modify and object-edit commands share; not for other families.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"
#include "engine/json_fwd.hpp"
#include "engine/range.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {
class Session;
class DocState;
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

// The active document's drawing, read as it stands and taken for writing (made unique,
// copy-on-write) only at the first change, so that a command that ends up changing nothing leaves
// the document's drawing the same shared value and records no undo step.
class DrawingAccess {
public:
    // "no active document" without one.
    static std::expected<DrawingAccess, EngineError> of(Session& session);

    const brivok_doc::Drawing& read() const;
    brivok_doc::Drawing& write();

private:
    explicit DrawingAccess(DocState& doc) : doc_(&doc) {}
    DocState* doc_;
    brivok_doc::Drawing* written_ = nullptr;
};

// Whether an entity's layer is locked (the first layer whose name matches, ASCII case ignored; a
// name the table lacks is not locked). Remembers the answers for the first names asked, since the
// entities of one call mostly share a few layers and the table is searched linearly.
class LockTest {
public:
    bool locked(const brivok_doc::Drawing& drawing, const std::string& layer);

private:
    std::vector<std::pair<std::string, bool>> known_;
};

// ---- chains of pieces meeting end to end (JOIN) ----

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

// The displacement of MOVE and COPY: "delta" when given, else "to" minus "from", each then
// required ("`from` ([x, y]) is required"); `to_required`: the schema declares "to" required.
std::expected<Vec2, EngineError> displacement(const kit::Params& p, bool to_required);
// The same over JSON for STRETCH, which takes "from" and "to" though its row names only "delta".
std::expected<Vec2, EngineError> displacement(std::string_view id, const Json& params);

}  // namespace brivok_engine::cmd::modify::internal

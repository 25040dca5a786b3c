// The tiled model viewports of the Model tab: the tiles in effect, splitting, joining, saved
// configurations, and the hand-over to the paper-space viewports when a layout is current.
//
// The arrangement in effect is the drawing's "*Active" configuration (kept only while there are
// two or more tiles, the current tile first); the document's tile record remembers each tile's
// view and the current tile between commands, but counts only while it matches that
// configuration exactly. The current tile always shows the document's model view.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doc/tables/view.hpp"
#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {
class DocState;
}

namespace brivok_engine::cmd::view::vports {

using brivok_doc::tables::VportTile;
using brivok_geom::Vec2;
// Lower-left and upper-right corners, in fractions of the drawing area.
using Rect = std::pair<Vec2, Vec2>;

struct LiveTiles {
    std::vector<VportTile> tiles;  // at least one
    std::size_t current = 0;
};

// The tiles in effect for a drawing window of this size in pixels.
LiveTiles live(const DocState& doc, double width, double height);
// Puts the tiles into effect, the one at `current` first and current.
std::expected<void, EngineError> apply(Session& session, std::vector<VportTile> tiles, std::size_t current);
// The rectangles of `count` tiles in the arrangement, or none when the count or the word is not
// one of the splits.
std::optional<std::vector<Rect>> split(const Rect& rect, int count, std::string_view arrangement);
// The rectangle two tiles make when they share a whole edge, else none.
std::optional<Rect> joined(const Rect& a, const Rect& b);
// {"tiles": [{center, current, height, index, max, min}]}.
std::expected<Json, EngineError> summary(Session& session);
// A tile number from 1 under `key` as an index; none when absent; out of range refused under `id`.
std::expected<std::optional<std::size_t>, EngineError> tile_param(const Json& params, std::string_view key,
                                                                   std::size_t count, std::string_view id);
// The same, of a value as given (none when null or absent).
std::expected<std::optional<std::size_t>, EngineError> tile_number(const Json* value, std::string_view key,
                                                                    std::size_t count, std::string_view id);
// Refuses a paper-space layout (also while its viewport is active).
std::expected<void, EngineError> model_only(const Session& session);
// The number of tiles the drawing's configuration in effect holds (1 without one).
std::size_t tile_count(const Session& session);

// `-vports` with the count as its option, for the layout commands on the Model tab.
std::expected<Json, EngineError> tile_model(Session& session, const Json& params, int count);
// The typed tiled viewports with a preset count (none: every option); none in a layout.
std::optional<MachineResult> model_vports(Session& session, std::optional<int> preset);
// The machine of typed -VPORTS: the tiled viewports, or MVIEW's machine in a layout.
MachineResult vports_factory(Session& session);

}  // namespace brivok_engine::cmd::view::vports

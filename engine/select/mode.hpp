// A selection mode typed at an object-selection prompt (window, crossing, fence, window polygon,
// crossing polygon, box, group) with the points given for it so far. The session keeps the
// pending mode, shows its prompt instead of the machine's, feeds it points and resolves it
// through the selection geometry (engine/select/select.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/interactive.hpp"

namespace brivok_engine::select {

class SelectMode {
public:
    enum class Kind : std::uint8_t { Window, Crossing, Fence, WPolygon, CPolygon, Box, Group };
    static constexpr std::size_t kMaxPoints = 10000;

    // The mode a typed word names (trimmed, ASCII case ignored): w/window, c/crossing, f/fence,
    // wp/wpolygon, cp/cpolygon, box, g/group; none for anything else.
    static std::optional<SelectMode> from_keyword(std::string_view typed);

    explicit SelectMode(Kind kind) : kind_(kind) {}

    Kind kind() const { return kind_; }
    const std::vector<Vec2>& points() const { return points_; }
    // Keeps a point with finite coordinates while fewer than 10000 are held (others are dropped
    // silently); true when the mode is complete (two corners of a window, crossing or box).
    bool push(Vec2 p);
    // Drops the last point ("Undo").
    void pop();
    Prompt prompt() const;
    // The handles the mode selects in that space of the drawing; none with fewer than two points,
    // for a polygon of two points, and for the group mode (resolved by name).
    std::optional<std::vector<Handle>> select(const brivok_doc::Drawing& drawing,
                                              const brivok_doc::Space& space) const;

private:
    Kind kind_;
    std::vector<Vec2> points_;
};

}  // namespace brivok_engine::select

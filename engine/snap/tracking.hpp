// Object snap tracking: the points (and directions and curves) acquired so far, at most seven,
// oldest first, and the alignment under the cursor that a typed distance follows. At the command
// line only temporary tracking points ("tt") are acquired; the session releases them when the
// command ends.
#pragma once

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "geom/vec.hpp"

namespace brivok_engine::snap::tracking {

using brivok_geom::Vec2;

// An acquired item.
struct ObjectPoint {
    enum class Kind : std::uint8_t { Endpoint, Midpoint, Center, Quadrant, Intersection };
    Kind kind = Kind::Endpoint;
    Vec2 point;  // by which it is compared
};
struct Direction {
    Vec2 base;
    Vec2 dir;  // the infinite line through base
};
struct CurveLine {
    Vec2 base;
    Vec2 dir;
};
struct CurveCircle {
    Vec2 center;
    double radius = 0;
};
struct Temporary {
    Vec2 point;
};
using Acquired = std::variant<ObjectPoint, Direction, CurveLine, CurveCircle, Temporary>;

// Whether two items stand for the same thing (within (x + 1)·1e-9 of the magnitudes involved);
// items of different kinds never do.
bool same(const Acquired& a, const Acquired& b);

// One alignment path and whether it starts at a point (then `origin` holds it).
struct Path {
    Acquired on;
    std::optional<Vec2> origin;
};

// The alignment under the cursor.
struct Track {
    std::vector<Path> paths;
    Vec2 cursor;
    std::optional<Vec2> crossing;  // where two alignments meet; a single alignment has none
    // (origin, unit direction) toward the cursor when there is exactly one path, from a point,
    // and no crossing; none when the direction is zero or not finite.
    std::optional<std::pair<Vec2, Vec2>> along() const;
};

class Tracker {
public:
    static constexpr std::size_t kMaxItems = 7;

    // Appends a temporary point unless a non-finite one or one already held; the oldest item
    // goes when there would be eight.
    void acquire_temporary(Vec2 p);
    // Removes every temporary point, keeping the other items in their order.
    void release_temporary();
    // Appends an item the same way (the oldest goes beyond seven).
    void acquire(Acquired item);

    const std::vector<Acquired>& items() const { return items_; }
    const std::optional<Track>& track() const { return track_; }
    void set_track(std::optional<Track> t) { track_ = std::move(t); }

private:
    std::vector<Acquired> items_;
    std::optional<Track> track_;
};

}  // namespace brivok_engine::snap::tracking

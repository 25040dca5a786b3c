// The words a user types at a point prompt to change how the next point is obtained: object snap
// overrides ("end", "_tan", "'mid", "none"), point filters (".x", ".yz") and the session's other
// modifiers (from, mid-between-two, tracking, angle override), kept on a stack of frames that the
// session applies to the next points (Session::typed and Session::modifier_point).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/interactive.hpp"

namespace brivok_engine::pointmod {

// At most this many modifiers wait at once.
inline constexpr std::size_t kMaxPending = 32;

// The token trimmed, then without every leading "_" and "'".
std::string_view bare(std::string_view token);
// The snap mode bit a word selects (0 for "none"): three letters or more of a word of the table,
// ASCII case ignored, after `bare`.
std::optional<std::uint32_t> parse_snap(std::string_view token);
// The mode's display name, "None" for anything that is not exactly one mode bit.
std::string_view snap_name(std::uint32_t bit);
// Whether modifiers apply at the prompt: it takes points, not objects, and does not ask to
// "Select".
bool accepts(const Prompt& prompt);

// A point filter: the flagged coordinates come from the first point given, the rest from a
// second one.
struct Axes {
    bool x = false;
    bool y = false;
    bool z = false;

    // ".x", ".y", ".z", ".xy", ".xz", ".yz" (ASCII case ignored); nothing else.
    static std::optional<Axes> parse(std::string_view token);
    // "." and the flagged axes in capitals (".XY").
    std::string name() const;
    // The unflagged axes in capitals ("Z" for .xy).
    std::string need() const;

    friend bool operator==(const Axes&, const Axes&) = default;
};

// One pending modifier.
struct Frame {
    enum class Kind : std::uint8_t {
        Snap,      // an object snap override for the next point
        Filter,    // a point filter waiting for its first, then its second point
        From,      // a base point, then the point itself (relative text measured from the base)
        Mid,       // the midpoint of the next two points
        TempTrack, // the next point becomes a temporary tracking point
        Tracking,  // points each aligned with the one before, until Enter
        Angle,     // the next point held on the ray from the prompt's base at an angle
    };
    Kind kind = Kind::Snap;
    std::uint32_t mode = 0;          // Snap
    Axes axes;                       // Filter
    double angle = 0;                // Angle, radians
    std::optional<Vec2> first;       // Filter, From, Mid: the point given first
    std::optional<Vec2> last;        // Tracking: the last tracking point
};

// The other modifier words: "fro"/"from", "m2p"/"mtp", "tt", "tk" or three to eight letters of
// "tracking", "<angle" (the angle text after "<"). None for any other token.
struct Word {
    Frame::Kind kind;
    std::string_view angle;  // Angle: the text after "<", trimmed
};
std::optional<Word> parse_word(std::string_view token);

}  // namespace brivok_engine::pointmod

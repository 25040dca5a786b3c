/*
 * Recognises the words that modify the next point and turns them into mode bits, axis flags or
 * frame kinds. The functions keep no state and only read the token. An unknown token gives an
 * empty optional, so a caller can try one parser after another.
 */
#include "engine/snap/pointmod.hpp"

#include <array>

#include "base/ascii.hpp"
#include "engine/snap/modes.hpp"

namespace brivok_engine::pointmod {

namespace ascii = brivok_base::ascii;

namespace {

// A bit of 0 is a valid entry, used for "none", and differs from finding no row.
struct SnapWord {
    std::uint32_t bit;
    std::string_view word;
};

// In table order: the first row a token abbreviates wins.
constexpr std::array<SnapWord, 18> kSnapWords = {{
    {snap::kEndpoint, "endpoint"},       {snap::kMidpoint, "midpoint"},
    {snap::kCenter, "center"},           {snap::kCenter, "centre"},
    {snap::kGeometricCenter, "gcenter"}, {snap::kGeometricCenter, "gcentre"},
    {snap::kNode, "node"},               {snap::kQuadrant, "quadrant"},
    {snap::kIntersection, "intersection"}, {snap::kApparent, "apparent"},
    {snap::kApparent, "appint"},         {snap::kExtension, "extension"},
    {snap::kInsertion, "insertion"},     {snap::kPerpendicular, "perpendicular"},
    {snap::kTangent, "tangent"},         {snap::kNearest, "nearest"},
    {snap::kParallel, "parallel"},       {0, "none"},
}};

}  // namespace

// The result is a view into the token's characters, so it must not outlive them.
std::string_view bare(std::string_view token) {
    std::string_view t = ascii::trim(token);
    while (!t.empty() && (t.front() == '_' || t.front() == '\'')) t.remove_prefix(1);
    return t;
}

std::optional<std::uint32_t> parse_snap(std::string_view token) {
    const std::string t = ascii::lower(bare(token));
    if (t.size() < 3) return std::nullopt;
    for (const SnapWord& w : kSnapWords) {
        // The token must be a prefix of the word. "cent" stops at "center", while "centr" fits
        // only "centre"; both give the same bit. "non" returns 0, not an empty result.
        if (t.size() <= w.word.size() && w.word.starts_with(t)) return w.bit;
    }
    return std::nullopt;
}

std::string_view snap_name(std::uint32_t bit) { return snap::mode_name(bit).value_or("None"); }

bool accepts(const Prompt& prompt) {
    return prompt.accept.point && !prompt.accept.select && !prompt.text.starts_with("Select");
}

// The token is compared whole, without bare, so "_.x" or a leading blank is not accepted.
std::optional<Axes> Axes::parse(std::string_view token) {
    const std::string t = ascii::lower(token);
    if (t == ".x") return Axes{true, false, false};
    if (t == ".y") return Axes{false, true, false};
    if (t == ".z") return Axes{false, false, true};
    if (t == ".xy") return Axes{true, true, false};
    if (t == ".xz") return Axes{true, false, true};
    if (t == ".yz") return Axes{false, true, true};
    return std::nullopt;
}

std::string Axes::name() const {
    std::string out = ".";
    if (x) out += 'X';
    if (y) out += 'Y';
    if (z) out += 'Z';
    return out;
}

std::string Axes::need() const {
    std::string out;
    if (!x) out += 'X';
    if (!y) out += 'Y';
    if (!z) out += 'Z';
    return out;
}

std::optional<Word> parse_word(std::string_view token) {
    const std::string_view b = bare(token);
    // "<45" yields the angle text "45". A lone "<" is no angle and ends as an unknown token. The
    // text is a view into the token, with its case kept.
    if (b.size() > 1 && b.front() == '<') return Word{Frame::Kind::Angle, ascii::trim(b.substr(1))};
    const std::string t = ascii::lower(b);
    if (t == "fro" || t == "from") return Word{Frame::Kind::From, {}};
    if (t == "m2p" || t == "mtp") return Word{Frame::Kind::Mid, {}};
    if (t == "tt") return Word{Frame::Kind::TempTrack, {}};
    // "tk" is not a prefix of "tracking" and needs its own test; "tra" passes, while "tr" is too
    // short.
    if (t == "tk" || (t.size() >= 3 && t.size() <= 8 && std::string_view("tracking").starts_with(t))) {
        return Word{Frame::Kind::Tracking, {}};
    }
    return std::nullopt;
}

}  // namespace brivok_engine::pointmod
